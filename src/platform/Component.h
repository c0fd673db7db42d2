#pragma once

#include <list>

#include "platform/Key.h"
#include "platform/Routine.h"

namespace SorrelDesktop::Platform {

class Scene;
class SceneObject;
struct Services;

// A piece of behaviour on a scene object. The scene calls the hooks on the
// main thread: creation once when added, the frame update and (when drawing)
// the GUI pass once per frame, the notices as they come, destruction once.
class Component {
  public:
    explicit Component(SceneObject& owner) : sceneObject(owner) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& Object() const { return sceneObject; }
    Scene& OwnerScene() const;
    Platform::Services& Services() const;
    bool Destroyed() const { return destroyed; }

    // Runs the routine up to its first wait, then once per frame until it
    // ends or the component is destroyed. An error raised before the first
    // wait is thrown here; later ones go to the platform log.
    void StartRoutine(Routine routine);

    virtual void OnCreate() {}
    virtual void OnUpdate() {}
    virtual void OnGui() {}
    virtual void OnFocus(bool /*focused*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnKeyDown(const KeyPress& /*press*/) {}
    virtual void OnKeyUp(std::int32_t /*key*/) {}
    virtual void OnDestroy() {}

  private:
    friend class Scene;
    void StepRoutines();

    SceneObject& sceneObject;
    std::list<Routine> routines;
    bool destroyed = false;
};

}  // namespace SorrelDesktop::Platform
