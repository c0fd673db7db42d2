#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Key.h"
#include "platform/SceneObject.h"

namespace SorrelDesktop::Platform {

struct Services;

// The scene: its objects and the per-frame calls into their components.
// A hook that throws is reported to the platform log and the others still
// run, so one failing component cannot stop the frame.
class Scene {
  public:
    explicit Scene(Platform::Services& platformServices) : services(platformServices) {}
    // Destroys what is left, running the destruction hooks.
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Platform::Services& Services() const { return services; }

    SceneObject& CreateObject(std::string name);
    SceneObject* FindObject(std::string_view name) const;

    // The first live component of type T anywhere in the scene.
    template <class T>
    T* Find() const {
        for (const auto& object : objects) {
            if (object->Destroyed()) {
                continue;
            }
            if (T* found = object->Get<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    // Runs the destruction hooks now; the object is freed at the end of the frame.
    void Destroy(SceneObject& object);
    void DestroyAll();

    // Hands a command string to the command-taking component of the named
    // object; false when there is none.
    bool SendCommand(std::string_view objectName, const std::string& command);

    // Run by the platform's frame loop.
    void Update();
    void Gui();
    void Focus(bool focused);
    void ApplicationPause(bool paused);
    void KeyDown(const KeyPress& press);
    void KeyUp(std::int32_t key);
    // Frees destroyed objects and components.
    void Collect();

  private:
    template <class F>
    void EachComponent(F&& hook);
    template <class F>
    void Guarded(F&& hook);

    Platform::Services& services;
    std::vector<std::unique_ptr<SceneObject>> objects;
};

}  // namespace SorrelDesktop::Platform
