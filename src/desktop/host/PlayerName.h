#pragma once

#include <string>
#include <string_view>

#include "platform/Settings.h"

namespace SorrelDesktop::Desktop {

// The name this player shows at online tables: the stored one (set by
// --nickname or the voice menu), else the login name, else the name of the
// system account. A name that is blank once cleaned is never used, so none
// is sent and the coin service reads the player as "玩家".
class PlayerName {
  public:
    static constexpr const char* Setting = "sorrel.online.nickname";

    explicit PlayerName(Platform::Settings& settings);

    const std::string& Current() const { return current; }
    // Takes and stores a new name; false, with nothing changed, for a blank
    // one. The name holds even when saving throws.
    bool Set(const std::string& name);

    // The online name's own rule (OnlineName::Clean), and no spaces at
    // either end, so that a name of spaces is blank.
    static std::string Clean(std::string_view name);
    // LOGNAME, then USER, then the account's entry in the user database.
    static std::string LoginName();

  private:
    Platform::Settings& settings;
    std::string current;
};

}  // namespace SorrelDesktop::Desktop
