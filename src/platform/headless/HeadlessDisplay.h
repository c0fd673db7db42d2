#pragma once

#include "platform/Application.h"
#include "platform/Screen.h"

namespace SorrelDesktop::Platform::Headless {

// A screen of a given pixel size that nothing is drawn on.
class HeadlessScreen : public Screen {
  public:
    HeadlessScreen(int pixelWidth, int pixelHeight) : width(pixelWidth), height(pixelHeight) {}

    int Width() const override { return width; }
    int Height() const override { return height; }
    Orientation CurrentOrientation() const override { return orientation; }
    void SetOrientation(Orientation value) override { orientation = value; }

    void Resize(int newWidth, int newHeight) {
        width = newWidth;
        height = newHeight;
    }

  private:
    int width;
    int height;
    Orientation orientation = Orientation::Automatic;
};

class HeadlessApplication : public Application {
  public:
    explicit HeadlessApplication(bool touchPlatform) : touch(touchPlatform) {}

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

}  // namespace SorrelDesktop::Platform::Headless
