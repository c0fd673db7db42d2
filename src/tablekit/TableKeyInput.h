#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace SorrelDesktop {

// Lets each key press act once while the key is held, except the left and
// right arrows, whose repeats step through the hand.
class TableKeyInput {
  public:
    // Records the key as held; false when the press is a repeat of a held key
    // and must not be delivered.
    bool Down(std::int32_t key, const std::string& command);
    void Up(std::int32_t key);
    // Forgets the keys whose release was missed, for example while the window
    // lacked focus.
    void Reconcile(const std::function<bool(std::int32_t)>& isHeld);

    const std::set<std::int32_t>& Held() const { return held; }

  private:
    std::set<std::int32_t> held;
};

}  // namespace SorrelDesktop
