#pragma once

#include <cstdint>
#include <set>

#include "platform/Key.h"

namespace SorrelDesktop::Platform::Headless {

// Key state set by whoever feeds the key events.
class HeadlessKeyboard : public Keyboard {
  public:
    bool IsHeld(std::int32_t key) const override { return held.count(key) != 0; }
    void Press(std::int32_t key) { held.insert(key); }
    void Release(std::int32_t key) { held.erase(key); }

  private:
    std::set<std::int32_t> held;
};

}  // namespace SorrelDesktop::Platform::Headless
