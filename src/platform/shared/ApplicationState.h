#pragma once

#include "platform/Application.h"

namespace SorrelDesktop::Platform::Shared {

// The application's state as the tables set it: kept, acted on by whoever
// runs the frames.
class ApplicationState : public Application {
  public:
    explicit ApplicationState(bool touchPlatform) : touch(touchPlatform) {}

    int TargetFrameRate() const override { return targetFrameRate; }
    void SetTargetFrameRate(int framesPerSecond) override { targetFrameRate = framesPerSecond; }
    bool RunInBackground() const override { return runInBackground; }
    void SetRunInBackground(bool enabled) override { runInBackground = enabled; }
    bool TouchesAsMouse() const override { return touchesAsMouse; }
    void SetTouchesAsMouse(bool enabled) override { touchesAsMouse = enabled; }
    bool IsAndroid() const override { return touch; }

  private:
    bool touch;
    int targetFrameRate = 60;
    bool runInBackground = false;
    bool touchesAsMouse = true;
};

}  // namespace SorrelDesktop::Platform::Shared
