#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SorrelDesktop::Platform {

// Reading the pieces of prefixed command words such as "pointer:down:mouse:5000:5000".

// An optional minus sign and decimal digits within 32 bits; nothing else.
std::optional<std::int32_t> ParseInt32(std::string_view text);

// Every piece between colons, empty pieces included.
std::vector<std::string> SplitColons(const std::string& line);

}  // namespace SorrelDesktop::Platform
