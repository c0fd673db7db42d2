#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Tasks.h"

namespace SorrelDesktop::Platform {

class Font {
  public:
    virtual ~Font() = default;
    virtual const std::string& Name() const = 0;
    // Pixel size of a dynamic font; 0 for a resource font, sized per label.
    virtual int Size() const = 0;
};

// A font known by the name it is drawn with: a resource name or an
// installed family; both backends hand these out.
class NamedFont : public Font {
  public:
    NamedFont(std::string fontName, int pixelSize) : name(std::move(fontName)), size(pixelSize) {}
    const std::string& Name() const override { return name; }
    int Size() const override { return size; }

  private:
    std::string name;
    int size;
};

class Fonts {
  public:
    virtual ~Fonts() = default;
    // Loads a built-in font resource; the result is empty when there is no
    // font resource by that name.
    virtual Task<std::shared_ptr<Font>> LoadResource(const std::string& name) = 0;
    // A font from the installed system fonts: the first family found wins.
    virtual std::shared_ptr<Font> CreateDynamic(const std::vector<std::string>& families,
                                                int size) = 0;
};

}  // namespace SorrelDesktop::Platform
