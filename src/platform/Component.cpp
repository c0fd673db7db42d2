/*
 * Gives a component its scene's services through its owner object, and keeps its unfinished
 * routines, stepping each in turn until it is done or the component is destroyed.
 */
#include "platform/Component.h"

#include "platform/Scene.h"
#include "platform/SceneObject.h"

namespace SorrelDesktop::Platform {

Scene& Component::OwnerScene() const {
    return sceneObject.OwnerScene();
}

Services& Component::Services() const {
    return sceneObject.OwnerScene().Services();
}

void Component::StartRoutine(Routine routine) {
    routine.RethrowError();
    if (!routine.Done() && !destroyed) {
        routines.push_back(std::move(routine));
    }
}

void Component::StepRoutines() {
    // A routine may start another one, which joins the list behind it.
    for (auto it = routines.begin(); it != routines.end() && !destroyed;) {
        try {
            it->Step();
        } catch (...) {
            // Erased before the rethrow, so a failed routine is not stepped again; those behind it
            // wait for the next call.
            it = routines.erase(it);
            throw;
        }
        it = it->Done() ? routines.erase(it) : std::next(it);
    }
}

}  // namespace SorrelDesktop::Platform
