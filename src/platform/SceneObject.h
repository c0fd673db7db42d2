#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Component.h"

namespace SorrelDesktop::Platform {

// A named object of the scene holding components.
class SceneObject {
  public:
    SceneObject(Scene& owner, std::string objectName) : scene(owner), name(std::move(objectName)) {}
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name; }
    Scene& OwnerScene() const { return scene; }
    bool Destroyed() const { return destroyed; }

    // Constructs T(*this, args...) and runs its creation hook. The component
    // stays on the object even when its creation throws.
    template <class T, class... Args>
    T& Add(Args&&... args) {
        auto component = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& added = *component;
        components.push_back(std::move(component));
        added.OnCreate();
        return added;
    }

    template <class T>
    T* Get() const {
        for (const auto& component : components) {
            if (component->Destroyed()) {
                continue;
            }
            if (auto* found = dynamic_cast<T*>(component.get())) {
                return found;
            }
        }
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

  private:
    friend class Scene;

    Scene& scene;
    std::string name;
    std::vector<std::unique_ptr<Component>> components;
    bool destroyed = false;
};

}  // namespace SorrelDesktop::Platform
