/*
 * Hands out fonts that carry only a name and a size, either through the task queue or at once.
 */
#include "platform/headless/HeadlessFonts.h"

#include <stdexcept>

namespace SorrelDesktop::Platform::Headless {

Task<std::shared_ptr<Font>> HeadlessFonts::LoadResource(const std::string& name) {
    // Looked up before posting, so the worker thread never reads the resource set. An unknown name
    // finishes with a null font, not an error.
    const bool known = resources.count(name) != 0;
    return tasks.Run([name, known]() -> std::shared_ptr<Font> {
        if (!known) {
            return nullptr;
        }
        return std::make_shared<NamedFont>(name, 0);
    });
}

std::shared_ptr<Font> HeadlessFonts::CreateDynamic(const std::vector<std::string>& families,
                                                   int size) {
    if (families.empty()) {
        throw std::invalid_argument("a dynamic font needs a family");
    }
    return std::make_shared<NamedFont>(families.front(), size);
}

}  // namespace SorrelDesktop::Platform::Headless
