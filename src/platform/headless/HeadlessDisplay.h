/*
 * Keeps a screen's size and orientation in memory and returns them as last set. The two are
 * independent: asking for another orientation does not swap width and height, and sizes are taken
 * without a range check.
 */
#pragma once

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

}  // namespace SorrelDesktop::Platform::Headless
