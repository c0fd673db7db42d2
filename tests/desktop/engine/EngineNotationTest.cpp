/*
 * Checks the translation of moves between the table's ranks 0-9 and the engine's 1-10, in both
 * directions, and that malformed engine moves give no result.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/engine/EngineNotation.h"

namespace SorrelDesktop::Desktop {
namespace {

struct Translation {
    const char* Table;
    const char* Engine;
};

// Ranks 0-9 here are 1-10 there; the tenth rank takes two digits.
constexpr Translation Translations[] = {
    {"h2e2", "h3e3"},  {"b9c7", "b10c8"}, {"c7b9", "c8b10"},
    {"a9a8", "a10a9"}, {"i0i9", "i1i10"}, {"e8e9", "e9e10"},
};

TEST(EngineNotation, TranslatesRanksBothWays) {
    for (const auto& [table, engine] : Translations) {
        EXPECT_EQ(EngineNotation::ToEngine(table), engine) << table;
        EXPECT_EQ(EngineNotation::FromEngine(engine), std::optional<std::string>(table)) << engine;
    }
}

TEST(EngineNotation, RejectsWhatIsNotAnEngineMove) {
    // Near misses of a real move: rank 0 or 11, a file past i, capitals, trailing characters, and
    // leading zeros as in "b010c8".
    for (const char* text : {"", "(none)", "h3", "h3e", "h0e3", "h3e0", "h11e3", "h3e11", "j3e3",
                             "H3E3", "h3e3+", "h3 e3", "b010c8", "b10c80", "h03e3"}) {
        EXPECT_EQ(EngineNotation::FromEngine(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
