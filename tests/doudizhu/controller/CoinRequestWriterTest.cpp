/*
 * Pins down the JSON text CoinRequestWriter produces for round and online requests, and the form
 * of its request ids. Ordinary values are compared as whole strings, so a changed key order or an
 * added space fails. Awkward strings are checked twice, once in their escaped form and once by
 * parsing the text back.
 */
#include "doudizhu/controller/CoinRequestWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "support/CardText.h"

namespace SorrelDesktop {
namespace {

// What an empty hand looks like in a request: fifteen counts, one for each rank from 3 up to the
// two jokers.
constexpr const char* Zeros = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

TEST(CoinRequestWriter, WritesRoundRequestsInKeyOrderWithoutWhitespace) {
    EXPECT_EQ(CoinRequestWriter::Round("start", "0123456789abcdef0123456789abcdef", "", 0, 0,
                                       DoudizhuGame::Cards{}),
              std::string("{\"kind\":\"start\",\"rulesVersion\":2,\"pipelineVersion\":2,"
                          "\"requestId\":\"0123456789abcdef0123456789abcdef\",\"roundId\":\"\","
                          "\"revision\":0,\"value\":0,\"cards\":") +
                  Zeros + "}");
    // Cards travel as counts by rank, so "33xX" becomes 2 at index 0 and 1 at indexes 13 and 14.
    EXPECT_EQ(CoinRequestWriter::Round("bid", "id", "r9", 12, 3, Testing::Cards("33xX")),
              "{\"kind\":\"bid\",\"rulesVersion\":2,\"pipelineVersion\":2,\"requestId\":\"id\","
              "\"roundId\":\"r9\",\"revision\":12,\"value\":3,"
              "\"cards\":[2,0,0,0,0,0,0,0,0,0,0,0,0,1,1]}");
    EXPECT_EQ(CoinRequestWriter::Round("pass", "id", "r", -1, -2, DoudizhuGame::Cards{}),
              std::string("{\"kind\":\"pass\",\"rulesVersion\":2,\"pipelineVersion\":2,"
                          "\"requestId\":\"id\",\"roundId\":\"r\",\"revision\":-1,\"value\":-2,"
                          "\"cards\":") +
                  Zeros + "}");
    // The optional last argument adds a "level" key after the cards; the calls above leave it out
    // and get no such key.
    EXPECT_EQ(CoinRequestWriter::Round("start", "id", "", 0, 0, DoudizhuGame::Cards{}, "expert"),
              std::string("{\"kind\":\"start\",\"rulesVersion\":2,\"pipelineVersion\":2,"
                          "\"requestId\":\"id\",\"roundId\":\"\",\"revision\":0,\"value\":0,"
                          "\"cards\":") +
                  Zeros + ",\"level\":\"expert\"}");
}

TEST(CoinRequestWriter, WritesOnlineRequestsWithTheActionOnlyWhenGiven) {
    EXPECT_EQ(CoinRequestWriter::Online("online.poll", "id", 3, "tok", "r", 7, 42, ""),
              "{\"kind\":\"online.poll\",\"requestId\":\"id\",\"tableId\":3,"
              "\"seatToken\":\"tok\",\"roundId\":\"r\",\"revision\":7,\"afterEvent\":42}");
    const std::string action = CoinRequestWriter::OnlineAction("play", 0, Testing::Cards("55"));
    EXPECT_EQ(action, "{\"kind\":\"play\",\"value\":0,\"cards\":[0,0,2,0,0,0,0,0,0,0,0,0,0,0,0]}");
    // The action goes in as a nested object, without quotes or escaping, so it must already be
    // valid JSON.
    EXPECT_EQ(CoinRequestWriter::Online("online.move", "id", 0, "", "", 0, 0, action),
              "{\"kind\":\"online.move\",\"requestId\":\"id\",\"tableId\":0,\"seatToken\":\"\","
              "\"roundId\":\"\",\"revision\":0,\"afterEvent\":0,\"action\":" +
                  action + "}");
}

TEST(CoinRequestWriter, ValuesFromTheServiceCannotChangeTheShapeOfARequest) {
    // Holds a quote, a backslash, a newline, a control character and a multi-byte character.
    const std::string hostile = "r\",\"kind\":\"start\\\n\x01牌";
    const std::string text =
        CoinRequestWriter::Round("play", "id", hostile, 1, 0, DoudizhuGame::Cards{});
    EXPECT_NE(text.find("\"roundId\":\"r\\\",\\\"kind\\\":\\\"start\\\\\\u000a\\u0001牌\""),
              std::string::npos)
        << text;

    const nlohmann::json parsed = nlohmann::json::parse(text);
    // A repeated key would collapse while parsing and leave the count at 8, so the value of "kind"
    // is checked as well.
    EXPECT_EQ(parsed.size(), 8u);
    EXPECT_EQ(parsed["kind"], "play");
    EXPECT_EQ(parsed["roundId"], hostile);

    const nlohmann::json online = nlohmann::json::parse(
        CoinRequestWriter::Online("online.sit", "id", 1, "t\"}", hostile, 0, 0, ""));
    EXPECT_EQ(online.size(), 7u);
    EXPECT_EQ(online["seatToken"], "t\"}");
    EXPECT_EQ(online["roundId"], hostile);
}

TEST(CoinRequestWriter, RequestIdsAre32LowercaseHexDigitsThatDoNotRepeat) {
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = CoinRequestWriter::NewRequestId();
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        seen.insert(id);
    }
    // The set drops duplicates, so 64 entries mean that no id came twice.
    EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace SorrelDesktop
