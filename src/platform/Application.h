#pragma once

namespace SorrelDesktop::Platform {

// Application-wide switches a table sets at creation and while pausing.
class Application {
  public:
    virtual ~Application() = default;
    virtual int TargetFrameRate() const = 0;
    virtual void SetTargetFrameRate(int framesPerSecond) = 0;
    virtual bool RunInBackground() const = 0;
    virtual void SetRunInBackground(bool enabled) = 0;
    // Whether touches also arrive as simulated mouse events.
    virtual bool TouchesAsMouse() const = 0;
    virtual void SetTouchesAsMouse(bool enabled) = 0;
    // The touch platform: the tables use the touch wording and read no keys.
    virtual bool IsAndroid() const = 0;
};

}  // namespace SorrelDesktop::Platform
