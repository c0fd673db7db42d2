/*
 * Settles which online name the player has and keeps it between runs. Construction tries the
 * stored text first and falls back on the login name. Both pass through the same cleaning, as does
 * a name set later, so the current name is either clean or empty.
 */
#include "desktop/host/PlayerName.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "base/OnlineName.h"

namespace SorrelDesktop::Desktop {

namespace {

// The spaces a name may be typed with: ASCII, ideographic and no-break.
constexpr std::array<std::string_view, 3> Spaces = {" ", "\u3000", "\u00a0"};

// The result points into the caller's text, so it has to be copied while that text still lives, as
// Clean does within one expression.
std::string_view Trimmed(std::string_view text) {
    // Goes round until a pass removes nothing, since taking off one kind of space may bare
    // another: with an ideographic and then an ASCII space before a name, the first pass takes the
    // ideographic one and the second the ASCII one.
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const std::string_view space : Spaces) {
            if (text.starts_with(space)) {
                text.remove_prefix(space.size());
                trimmed = true;
            }
            if (text.ends_with(space)) {
                text.remove_suffix(space.size());
                trimmed = true;
            }
        }
    }
    return text;
}

}  // namespace

PlayerName::PlayerName(Platform::Settings& store) : settings(store) {
    current = Clean(settings.GetText(Setting, ""));
    if (current.empty()) {
        current = Clean(LoginName());
    }
}

bool PlayerName::Set(const std::string& name) {
    const std::string cleaned = Clean(name);
    if (cleaned.empty()) {
        return false;
    }
    current = cleaned;
    settings.SetText(Setting, cleaned);
    settings.Save();
    return true;
}

std::string PlayerName::Clean(std::string_view name) {
    // Trimmed before and after: the rule's cut may leave a space at the end.
    return std::string(Trimmed(OnlineName::Clean(Trimmed(name))));
}

std::string PlayerName::LoginName() {
    for (const char* variable : {"LOGNAME", "USER"}) {
        if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
            return value;
        }
    }
    if (const passwd* account = getpwuid(getuid()); account != nullptr && account->pw_name) {
        return account->pw_name;
    }
    return "";
}

}  // namespace SorrelDesktop::Desktop
