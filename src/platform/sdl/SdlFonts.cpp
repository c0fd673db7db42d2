/*
 * Checks through fontconfig which fonts can be had and returns them by name and size, leaving the
 * face to be looked up when a label is drawn.
 */
#include "platform/sdl/SdlFonts.h"

#include "platform/sdl/FontLibrary.h"

namespace SorrelDesktop::Platform::Sdl {

Task<std::shared_ptr<Font>> SdlFonts::LoadResource(const std::string& name) {
    return tasks.Run([name]() -> std::shared_ptr<Font> {
        if (!FontLibrary::Chinese(false)) {
            return nullptr;
        }
        // Size 0 leaves the pixel size to the label that uses the font.
        return std::make_shared<NamedFont>(name, 0);
    });
}

std::shared_ptr<Font> SdlFonts::CreateDynamic(const std::vector<std::string>& families, int size) {
    for (const std::string& family : families) {
        if (FontLibrary::Family(family, false)) {
            return std::make_shared<NamedFont>(family, size);
        }
    }
    return std::make_shared<NamedFont>("sans-serif", size);
}

}  // namespace SorrelDesktop::Platform::Sdl
