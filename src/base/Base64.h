#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop::Base64 {

// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding).
std::string Encode(std::string_view bytes);

// Line breaks and other characters outside the alphabet, wrong padding or a
// dangling last character throw std::invalid_argument.
std::string Decode(std::string_view text);

}  // namespace SorrelDesktop::Base64
