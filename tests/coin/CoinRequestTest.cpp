/*
 * Runs request texts through the parser and compares what comes out with one expected line per
 * case. Outcome flattens either result, the checked fields or a refusal, into such a line, so a
 * single string comparison covers field values, refusal messages and whether an identifier was
 * recovered. Play supplies the members that the play cases share. Filled has to be applied to both
 * the text and the expectation, since both carry the same placeholders.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>

#include "coin/CoinRequest.h"

namespace SorrelDesktop::Coin {
namespace {

// What the service goes on with: the checked fields, or the refusal it tells.
std::string Outcome(std::string_view text) {
    const CoinRequest::Parsed parsed = CoinRequest::Parse(text);
    if (const auto* refusal = std::get_if<CoinRequest::Refusal>(&parsed)) {
        // With no identifier recovered, nothing stands between the two spaces, so malformed JSON
        // is expected as "refused", two spaces and the message. A field refused after the
        // identifier was read shows "refused @id" instead.
        return "refused " + refusal->requestId + (refusal->online ? " online " : " ") +
               refusal->message;
    }
    const auto& request = std::get<CoinRequest>(parsed);
    // This order fixes how the expectations read: "7 2 0 normal 0  0" is revision,
    // pipelineVersion, value, level, tableId, an empty seatToken and afterEvent. An empty text
    // leaves two spaces side by side, so the double spaces in the cases matter.
    std::string out = request.kind + " " + request.requestId + " " + request.roundId + " " +
                      std::to_string(request.revision) + " " +
                      std::to_string(request.pipelineVersion) + " " +
                      std::to_string(request.value) + " " + ComputerLevels::Name(request.level) +
                      " " + std::to_string(request.tableId) + " " + request.seatToken + " " +
                      std::to_string(request.afterEvent) + " ";
    // Counts are joined without separators, which is unambiguous as long as each is a single
    // digit.
    const auto cards = [&out](const DoudizhuGame::Cards& set) {
        for (const int count : set) {
            out += std::to_string(count);
        }
    };
    cards(request.cards);
    // Without an action the line ends after the card digits. The online move ends with a second
    // group, the action's own cards, while its outer cards stay zero.
    if (request.action) {
        out += " " + request.action->kind + " " + std::to_string(request.action->value) + " ";
        cards(request.action->cards);
    }
    return out;
}

// Identifiers stand in the cases as @id, @round and @seat.
std::string Filled(std::string text) {
    const std::pair<std::string, std::string> names[] = {{"@id", std::string(32, 'a')},
                                                         {"@round", std::string(32, 'b')},
                                                         {"@seat", std::string(32, 'c')}};
    for (const auto& [name, value] : names) {
        // The search resumes where the value was put in. It comes to an end because no value
        // contains an @, so none can match a name again.
        for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at)) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

const std::string Cards = "[1,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";
const std::string NoCards = "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]";

std::string Play(const std::string& members) {
    // The caller's members go last, which lets a case repeat a key or pass malformed cards. The
    // result still holds placeholders and needs Filled.
    return R"({"kind":"play","rulesVersion":2,"pipelineVersion":2,"requestId":"@id",)"
           R"("roundId":"@round","value":0,)" +
           members + "}";
}

TEST(CoinRequestTest, RequestsAreReadAndRefusedAsJsonReadsThem) {
    // Errors of the whole text and of one field differ here. Cutting Play at 60 characters ends
    // inside the requestId key, so no identifier is told. 2147483648, one more than a signed
    // 32-bit integer holds, is valid JSON, so just revision is refused. The nineteen-digit number
    // would fit 64 bits and must be refused too, not narrowed.
    const struct {
        const char* why;
        std::string text;
        std::string outcome;
    } cases[] = {
        {"as the client writes it", Play(R"("revision":7,"cards":)" + Cards),
         "play @id @round 7 2 0 normal 0  0 100000000000000"},
        {"spaces between every part",
         " {\n\t\"kind\" : \"start\" , \"rulesVersion\":2,\"pipelineVersion\":0,\"requestId\":"
         "\"@id\",\"roundId\":\"\",\"revision\":0,\"value\":0,\"cards\":[ 0,0,0,0,0,0,0,0,0,0,0,0,"
         "0,0,0 ] ,\"level\":\"expert\"} \r\n",
         "start @id  0 0 0 expert 0  0 000000000000000"},
        {"an escaped key", Play(R"("\u0072evision":7,"cards":)" + Cards),
         "play @id @round 7 2 0 normal 0  0 100000000000000"},
        {"a key given twice counts the last time",
         Play(R"("revision":1,"cards":)" + Cards + R"(,"revision":9)"),
         "play @id @round 9 2 0 normal 0  0 100000000000000"},
        {"minus zero", Play(R"("revision":-0,"cards":)" + Cards),
         "play @id @round 0 2 0 normal 0  0 100000000000000"},
        {"a number with an exponent is no integer", Play(R"("revision":1e0,"cards":)" + Cards),
         "refused @id 请求字段revision无效。"},
        {"a leading zero is no number", Play(R"("revision":07,"cards":)" + Cards),
         "refused  请求格式无效。"},
        {"past 32 bits", Play(R"("revision":2147483648,"cards":)" + Cards),
         "refused @id 请求字段revision无效。"},
        {"past 64 bits", Play(R"("revision":18446744073709551616,"cards":)" + Cards),
         "refused @id 请求字段revision无效。"},
        {"nineteen digits", Play(R"("revision":1000000000000000000,"cards":)" + Cards),
         "refused @id 请求字段revision无效。"},
        {"a card count as text", Play(R"("revision":7,"cards":["1",0,0,0,0,0,0,0,0,0,0,0,0,0,0])"),
         "refused @id 请求字段cards无效。"},
        {"a Chinese round",
         R"({"kind":"pass","rulesVersion":2,"pipelineVersion":2,"requestId":"@id","roundId":"阿明","revision":1,"value":0,"cards":)" +
             NoCards + "}",
         "refused @id 请求字段roundId无效。"},
        {"text after the object", Play(R"("revision":7,"cards":)" + Cards) + "x",
         "refused  请求格式无效。"},
        {"cut short", Play(R"("revision":7,"cards":)" + Cards).substr(0, 60),
         "refused  请求格式无效。"},
        {"a control character in a text", "{\"kind\":\"pa\x01ss\"}", "refused  请求格式无效。"},
        {"an empty object", "{}", "refused  不支持的请求类型。"},
        {"a move at an online table",
         R"({"kind":"online.move","requestId":"@id","tableId":3,"seatToken":"@seat","roundId":"@round",)"
         R"("revision":4,"afterEvent":2,"action":{"kind":"play","value":0,"cards":)" +
             Cards + "}}",
         "online.move @id @round 4 0 0 normal 3 @seat 2 000000000000000 play 0 100000000000000"},
        {"a poll",
         R"({"kind":"online.poll","requestId":"@id","tableId":3,"seatToken":"","roundId":"","revision":0,"afterEvent":5})",
         "online.poll @id  0 0 0 normal 3  5 000000000000000"},
        {"a poll with an action",
         R"({"kind":"online.poll","requestId":"@id","tableId":3,"seatToken":"","roundId":"","revision":0,"afterEvent":5,"action":{}})",
         "refused @id online 请求字段action无效。"},
    };
    for (const auto& c : cases) {
        // Names the failing case, since they share one EXPECT_EQ.
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Outcome(Filled(c.text)), Filled(c.outcome));
    }
}

}  // namespace
}  // namespace SorrelDesktop::Coin
