/*
 * Owns the scene objects and passes frame, input and focus events to their components. Events go
 * through EachComponent, which takes a snapshot and runs each hook under Guarded, so one failing
 * hook does not stop the others. Destruction has two stages: Destroy marks and notifies at once,
 * while Collect frees the memory later.
 */
#include "platform/Scene.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/CommandTarget.h"
#include "platform/Services.h"

namespace SorrelDesktop::Platform {

Scene::~Scene() {
    // Both stages run in the destructor's body, while the scene's own members still exist for
    // hooks and component destructors to use.
    DestroyAll();
    Collect();
}

SceneObject& Scene::CreateObject(std::string name) {
    // Each object has its own allocation, so the returned reference stays valid as the list grows,
    // until Collect frees the object.
    objects.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    return *objects.back();
}

SceneObject* Scene::FindObject(std::string_view name) const {
    for (const auto& object : objects) {
        if (!object->Destroyed() && object->Name() == name) {
            return object.get();
        }
    }
    return nullptr;
}

template <class F>
void Scene::Guarded(F&& hook) {
    try {
        hook();
    } catch (const std::exception& error) {
        // The error ends here as a log entry, and the caller carries on as if the hook had
        // returned.
        services.Log.Error(error.what());
    } catch (...) {
        services.Log.Error("unknown error");
    }
}

template <class F>
void Scene::EachComponent(F&& hook) {
    // Objects and components added by a hook join from the next call on;
    // one destroyed by a hook gets no further hooks.
    std::vector<Component*> current;
    // The snapshot holds raw pointers, so Collect must not run from inside a hook: it would free
    // components still waiting their turn.
    for (const auto& object : objects) {
        if (object->Destroyed()) {
            continue;
        }
        for (const auto& component : object->components) {
            current.push_back(component.get());
        }
    }
    for (Component* component : current) {
        if (!component->Destroyed() && !component->Object().Destroyed()) {
            Guarded([&] { hook(*component); });
        }
    }
}

void Scene::Destroy(SceneObject& object) {
    if (object.destroyed) {
        return;
    }
    // Marked before the hooks run, so a hook that destroys its own object again returns at once,
    // and FindObject no longer finds it.
    object.destroyed = true;
    for (const auto& component : object.components) {
        // A component destroyed earlier on its own has no second OnDestroy.
        if (component->destroyed) {
            continue;
        }
        component->destroyed = true;
        Guarded([&] { component->OnDestroy(); });
    }
}

void Scene::DestroyAll() {
    // Destruction hooks may create objects; those are destroyed too.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Indexing with a fresh size check each round copes with `objects` growing during a hook,
        // which could invalidate iterators.
        Destroy(*objects[i]);
    }
}

bool Scene::SendCommand(std::string_view objectName, const std::string& command) {
    SceneObject* object = FindObject(objectName);
    if (object == nullptr) {
        return false;
    }
    auto* target = object->Get<CommandTarget>();
    if (target == nullptr) {
        return false;
    }
    // True means a target was found; a command that throws is logged and still counts as
    // delivered.
    Guarded([&] { target->Command(command); });
    return true;
}

void Scene::Update() {
    // Every update hook runs before any routine is stepped, so routines see the frame's updated
    // state, and a component destroyed in the first pass is not stepped in the second.
    EachComponent([](Component& component) { component.OnUpdate(); });
    EachComponent([](Component& component) { component.StepRoutines(); });
}

void Scene::Gui() {
    EachComponent([](Component& component) { component.OnGui(); });
}

void Scene::Focus(bool focused) {
    EachComponent([focused](Component& component) { component.OnFocus(focused); });
}

void Scene::ApplicationPause(bool paused) {
    EachComponent([paused](Component& component) { component.OnApplicationPause(paused); });
}

void Scene::KeyDown(const KeyPress& press) {
    EachComponent([&press](Component& component) { component.OnKeyDown(press); });
}

void Scene::KeyUp(std::int32_t key) {
    EachComponent([key](Component& component) { component.OnKeyUp(key); });
}

void Scene::Collect() {
    // Destroyed components are removed from living objects too; after that the destroyed objects
    // go, with whatever they still own.
    for (const auto& object : objects) {
        auto& components = object->components;
        components.erase(std::remove_if(components.begin(), components.end(),
                                        [](const auto& component) { return component->destroyed; }),
                         components.end());
    }
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const auto& object) { return object->Destroyed(); }),
                  objects.end());
}

}  // namespace SorrelDesktop::Platform
