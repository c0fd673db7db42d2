#pragma once

#include <string>
#include <string_view>

namespace SorrelDesktop::Platform {

// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding). Line breaks and
// other characters outside the alphabet, wrong padding or a dangling last
// character throw std::invalid_argument.
std::string DecodeBase64(std::string_view text);

bool IsValidUtf8(std::string_view bytes);

// Bytes read as UTF-8: each malformed sequence (overlong forms, surrogates,
// values past U+10FFFF, cut-off sequences) becomes U+FFFD, so the result is
// always valid UTF-8.
std::string DecodeUtf8(std::string_view bytes);

}  // namespace SorrelDesktop::Platform
