#pragma once

#include <functional>

namespace SorrelDesktop::Coin {

// Waits for a descriptor without holding up the calling thread: `ready` runs
// later on that thread's own event loop, once the descriptor can be read (or
// written, when `writable`), and also when the wait itself failed, so that
// the caller always learns what became of the descriptor by using it.
using DescriptorWait =
    std::function<void(int descriptor, bool writable, std::function<void()> ready)>;

}  // namespace SorrelDesktop::Coin
