#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "doudizhu/controller/CoinRecords.h"

namespace SorrelDesktop {

// A reply text that is not JSON, or whose values have the wrong JSON type.
class CoinReplyError : public std::invalid_argument {
  public:
    using std::invalid_argument::invalid_argument;
};

// Reads the coin service's reply text into the plain records. Keys map to the
// fields of the same name; absent keys, null values and unknown keys leave the
// defaults. Whether the values make sense is for the validation rules to say.
class CoinReplyReader {
  public:
    // Throws CoinReplyError naming the offending key.
    static CoinReply Read(std::string_view json);
};

}  // namespace SorrelDesktop
