#pragma once

#include <functional>
#include <utility>

#include "platform/Component.h"

namespace SorrelDesktop::Desktop {

// The host's own work of each frame (engine answers, coin replies, the login
// keep-alive), run by the scene like a component. Put on an object made
// before the tables, it runs ahead of them in every frame.
class HostPump : public Platform::Component {
  public:
    static constexpr const char* ObjectName = "SorrelHost";

    HostPump(Platform::SceneObject& owner, std::function<void()> frameWork)
        : Component(owner), work(std::move(frameWork)) {}

    void OnUpdate() override { work(); }

  private:
    std::function<void()> work;
};

}  // namespace SorrelDesktop::Desktop
