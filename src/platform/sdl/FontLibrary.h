#pragma once

#include <optional>
#include <string>

namespace SorrelDesktop::Platform::Sdl {

// One face of an installed font file (a collection may hold several).
struct FontFace {
    std::string Path;
    int Index = 0;
    std::string Family;
};

// The installed fonts, found through fontconfig. Safe to call from
// background tasks.
class FontLibrary {
  public:
    // What every built-in font resource is: the distribution's CJK
    // sans-serif face (Noto Sans CJK SC where fonts-noto-cjk is installed);
    // none when no installed face covers Chinese texts.
    static std::optional<FontFace> Chinese(bool bold);
    // The family when it is installed under that name; the generic families
    // ("sans-serif", "serif", "monospace") are always found.
    static std::optional<FontFace> Family(const std::string& family, bool bold);
    // The face that draws a font of that name: the installed family, else
    // (a resource) the Chinese face, else the system's default sans-serif for
    // Chinese text.
    static std::optional<FontFace> ForName(const std::string& name, bool bold);
};

}  // namespace SorrelDesktop::Platform::Sdl
