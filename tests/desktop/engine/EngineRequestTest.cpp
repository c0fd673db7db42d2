/*
 * Checks the reading of move requests, whose fields are separated by colons: ticket, level, an
 * optional starting position, and moves separated by single spaces. Parse wants the whole text to
 * be well formed, while ReadTicket needs only a valid ticket and the colon after it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/engine/EngineRequest.h"

namespace SorrelDesktop::Desktop {
namespace {

TEST(EngineRequest, ReadsTicketLevelAndMoves) {
    const auto request = EngineRequest::Parse("7:2:h2e2 h9g7");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Ticket, "7");
    EXPECT_EQ(request->Level, 2);
    EXPECT_EQ(request->Moves, (std::vector<std::string>{"h2e2", "h9g7"}));

    // The ticket stays text and may exceed 32 bits. Nothing after the last colon means no moves
    // yet.
    const auto opening = EngineRequest::Parse("18446744073709551:0:");
    ASSERT_TRUE(opening);
    EXPECT_EQ(opening->Ticket, "18446744073709551");
    EXPECT_TRUE(opening->Moves.empty());
}

TEST(EngineRequest, AGameFromAPositionNamesItBeforeItsMoves) {
    const auto request = EngineRequest::Parse("7:2:3k5/9/9/9/9/9/9/9/4R4/4K4 w:e1d1 d9e9");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Position, "3k5/9/9/9/9/9/9/9/4R4/4K4 w");
    EXPECT_EQ(request->Moves, (std::vector<std::string>{"e1d1", "d9e9"}));
    const auto first = EngineRequest::Parse("7:2:3k5/9/9/9/9/9/9/9/4R4/4K4 w:");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->Moves.empty());
    // With three fields the last one is the moves, and the position stays empty.
    EXPECT_EQ(EngineRequest::Parse("7:2:h2e2")->Position, "");
}

TEST(EngineRequest, MalformedRequestsDoNotParse) {
    for (const char* text :
         {"7:0", "7::", "7:x:", "7:+1:", "7:0:h2e2 ", "7:0: h2e2", "7:0:h2e2  h9g7", "7:0:h2e",
          "7:0:H2E2", "7:0:h2e2:h9g7", "7:0:j2e2", "7:0::h2e2", "7:0:4k4/9 w:h2e2:h9g7"}) {
        EXPECT_FALSE(EngineRequest::Parse(text)) << text;
        // The ticket can still be read from a broken request, so an error can be addressed to it.
        EXPECT_EQ(EngineRequest::ReadTicket(text), std::optional<std::string>("7")) << text;
    }
}

TEST(EngineRequest, TicketMustBeA64BitIntegerBeforeAColon) {
    EXPECT_EQ(EngineRequest::ReadTicket("0:"), std::optional<std::string>("0"));
    EXPECT_EQ(EngineRequest::ReadTicket("-3:0:"), std::optional<std::string>("-3"));
    // The last text is all digits but too large for 64 bits.
    for (const char* text : {"", "7", ":0:", "x:0:", " 7:0:", "+7:0:", "99999999999999999999:0:"}) {
        EXPECT_EQ(EngineRequest::ReadTicket(text), std::nullopt) << text;
        EXPECT_FALSE(EngineRequest::Parse(text)) << text;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
