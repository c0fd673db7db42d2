/*
 * Filters key repeats through a set of held keys: insertion succeeds only for a first press, and a
 * release or Reconcile removes the key again.
 */
#include "tablekit/TableKeyInput.h"

namespace SorrelDesktop {

bool TableKeyInput::Down(std::int32_t key, const std::string& command) {
    const bool fresh = held.insert(key).second;
    return fresh || command == "left" || command == "right";
}

void TableKeyInput::Up(std::int32_t key) {
    held.erase(key);
}

void TableKeyInput::Reconcile(const std::function<bool(std::int32_t)>& isHeld) {
    std::erase_if(held, [&](std::int32_t key) { return !isHeld(key); });
}

}  // namespace SorrelDesktop
