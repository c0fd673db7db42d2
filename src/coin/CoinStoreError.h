#pragma once

#include <stdexcept>

namespace SorrelDesktop::Coin {

// The coin store could not be opened, read or written.
class CoinStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace SorrelDesktop::Coin
