#pragma once

#include "platform/Color.h"
#include "platform/Component.h"

namespace SorrelDesktop::Platform {

// The view the GUI pass draws over; it clears the screen to one colour.
class Camera : public Component {
  public:
    Camera(SceneObject& owner, Color clearColor) : Component(owner), ClearColor(clearColor) {}

    Color ClearColor;
};

}  // namespace SorrelDesktop::Platform
