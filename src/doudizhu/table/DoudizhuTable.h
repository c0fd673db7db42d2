#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "doudizhu/table/TableKey.h"

namespace SorrelDesktop {

// The card table's scene component.
class DoudizhuTable {
  public:
    // The command word of a desktop key press (a `TableKey` code and the
    // modifiers held), or none for keys the card table does not use.
    static std::optional<std::string> KeyCommand(std::int32_t key, bool control, bool shift,
                                                 bool alt);
};

}  // namespace SorrelDesktop
