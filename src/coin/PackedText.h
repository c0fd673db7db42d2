#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop::Coin {

// A text made smaller for keeping: its length, then the text deflated. The
// kept replies of settled rounds are a few kilobytes of JSON that a store
// writes and syncs for every round but rarely reads again.
class PackedText {
  public:
    static std::string Pack(std::string_view text);
    // The text Pack was given; raises CoinStoreError for anything else.
    static std::string Unpack(std::string_view packed);
};

}  // namespace SorrelDesktop::Coin
