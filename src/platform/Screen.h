#pragma once

namespace SorrelDesktop::Platform {

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, Automatic };

// The drawing surface: its size in pixels and the orientation asked for.
class Screen {
  public:
    virtual ~Screen() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual Orientation CurrentOrientation() const = 0;
    virtual void SetOrientation(Orientation orientation) = 0;
};

}  // namespace SorrelDesktop::Platform
