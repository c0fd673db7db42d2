/*
 * Turns a key name into its code: single letters and digits directly, other names by an exact,
 * case-sensitive search of kNamedKeys.
 */
#include "platform/Key.h"

namespace SorrelDesktop::Platform {

std::optional<std::int32_t> KeyFromName(std::string_view name) {
    if (name.size() == 1) {
        const char c = name[0];
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
            return c;
        }
        if (c >= 'A' && c <= 'Z') {
            // "A" gives 97, the same code as "a".
            return c - 'A' + 'a';
        }
    }
    for (const NamedKey& key : kNamedKeys) {
        if (key.name == name) {
            return key.code;
        }
    }
    return std::nullopt;
}

}  // namespace SorrelDesktop::Platform
