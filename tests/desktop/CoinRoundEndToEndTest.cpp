#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "base/Base64.h"
#include "coin/CoinService.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/table/TableLayout.h"
#include "support/HeadlessFixture.h"
#include "support/HostLines.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

// The test is the host: it relays the table's coin requests to a real coin
// service and plays seat 0 with the simplest legal policy.
class CoinRoundEndToEndTest : public ::testing::Test {
  protected:
    CoinRoundEndToEndTest()
        : service(ServiceOptions(directory)),
          table({"--host", "stdio", "--seed", "11", "--data-dir",
                 (directory.Path() / "data").string(), "--audio-bundle", SORREL_AUDIO_ARCHIVE}) {}

    static Coin::CoinServiceOptions ServiceOptions(const TemporaryDirectory& directory) {
        Coin::CoinServiceOptions options{(directory.Path() / "coins.db").string(),
                                         {"local", ""},
                                         2,
                                         [] { return std::int64_t{1798000000}; },
                                         [] { return std::uint32_t{424242}; }};
        // Expert seats that think briefly and repeat their choices.
        options.expertSearch.playouts = 40;
        options.expertSearch.budgetMs = 60'000;
        return options;
    }

    // Plays seat 0 to the round's result: no bid, no double, the lowest card
    // lifted and played, else a pass. The result sentence, or "" if none came.
    std::string PlayToResult() {
        std::string result;
        std::string lastTurn;
        const auto hear = [&](const std::vector<std::string>& sentences) {
            for (const auto& sentence : sentences) {
                if (sentence.starts_with("你赢了。") || sentence.starts_with("你输了。")) {
                    result = sentence;
                }
                if (sentence.find("轮到你") != std::string::npos) {
                    lastTurn = sentence;
                }
            }
        };
        for (int step = 0; step < 600 && result.empty(); ++step) {
            hear(Advance(0.5));
            if (lastTurn.ends_with("轮到你叫地主，不叫地主。") ||
                lastTurn.ends_with("轮到你选择加倍，不加倍。")) {
                lastTurn.clear();
                hear(Say({"confirm"}));  // the first option: no bid, no double
            } else if (lastTurn.ends_with("轮到你出牌。")) {
                // Lift the lowest card by an upward stroke and play it; when it
                // cannot beat the table, pass.
                lastTurn.clear();
                hear(Say({"clear"}));
                hear(Stroke(TableLayout(1280, 720).VisualCard(0, false), 40));
                hear(Say({"confirm", "pass"}));
            }
        }
        return result;
    }

    // Sends the lines and relays every coin request they cause, as the host
    // would; returns the sentences spoken meanwhile, in order.
    std::vector<std::string> Say(const std::vector<std::string>& lines) {
        std::vector<std::string> spoken;
        for (const auto& line : table.Send(lines)) {
            if (const auto request = Argument(line, "requestTableCoins"); !request.empty()) {
                lastRequest = request;
                lastReply = service.Handle(request, now);
                const auto more = Say({"coins:" + Base64::Encode(lastReply)});
                spoken.insert(spoken.end(), more.begin(), more.end());
            }
            if (const auto sentence = Argument(line, "speakTable"); !sentence.empty()) {
                spoken.push_back(sentence);
            }
        }
        return spoken;
    }

    std::vector<std::string> Advance(double seconds) {
        now += seconds;
        return Say({"host-authorized", "@advance " + std::to_string(seconds)});
    }

    // A mouse click at the centre of an area of the default 1280 x 720 screen.
    std::vector<std::string> Click(const TableArea& area) { return Stroke(area, 0); }

    // Presses the centre of the area and releases `rise` layout units higher.
    std::vector<std::string> Stroke(const TableArea& area, float rise) {
        const TableLayout layout(1280, 720);
        const auto at = [](float position, float size) {
            return std::to_string(static_cast<int>(position / size * 10000.0f + 0.5f));
        };
        const float x = area.X() + area.Width() / 2;
        const float y = area.Y() + area.Height() / 2;
        const std::string px = at(x, layout.Width());
        return Say({"pointer:down:mouse:" + px + ":" + at(y, layout.Height()),
                    "pointer:move:mouse:" + px + ":" + at(y - rise, layout.Height()),
                    "pointer:up:mouse:" + px + ":" + at(y - rise, layout.Height())});
    }

    TemporaryDirectory directory;
    Coin::CoinService service;
    SorrelPipe table;
    double now = 0;
    std::string lastRequest;
    std::string lastReply;
};

TEST_F(CoinRoundEndToEndTest, ARoundAgainstTheComputerFromTheModeScreenToTheResult) {
    Advance(1);  // the audio archive loads
    auto spoken = Say({"resume"});
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(),
              "欢迎来到斗地主。按Esc可以打开菜单查看操作说明。请选择对战方式。人机对战。");

    // The card view, so that cards can be lifted by strokes; then 人机对战.
    spoken = Say({"visual", "confirm"});
    ASSERT_TRUE(lastRequest.starts_with("{\"kind\":\"start\"")) << lastRequest;
    // The deal sounds play first: the turn is announced only after them.
    for (const auto& sentence : spoken) {
        EXPECT_EQ(sentence.find("轮到"), std::string::npos) << sentence;
    }

    EXPECT_FALSE(nlohmann::json::parse(lastRequest).contains("level")) << lastRequest;
    const std::string result = PlayToResult();
    ASSERT_FALSE(result.empty()) << "no result within the steps";

    std::smatch parts;
    ASSERT_TRUE(std::regex_match(
        result, parts,
        std::regex("你(赢了|输了)。(扣除|获得)(\\d+)金币，余额(\\d+)金币。点击再来一局按钮。")))
        << result;
    const int delta = std::stoi(parts[3]) * (parts[2] == "扣除" ? -1 : 1);
    EXPECT_EQ(parts[1] == "赢了", delta > 0) << result;
    EXPECT_EQ(std::stoi(parts[4]), 10000 + delta);
    EXPECT_EQ(table.Quit(), 0);
}

// At 高手 the start asks the service for its expert seats, and every
// computer move the table is told is one its round took.
TEST_F(CoinRoundEndToEndTest, AnExpertRoundIsAskedForAndPlaysToItsResult) {
    Advance(1);
    Say({"resume"});
    auto spoken = Say({"level"});
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(), "电脑水平改为高手。");
    Say({"visual", "confirm"});
    const auto start = nlohmann::json::parse(lastRequest);
    EXPECT_EQ(start.at("kind"), "start");
    EXPECT_EQ(start.at("level"), "expert");
    EXPECT_TRUE(nlohmann::json::parse(lastReply).at("ok").get<bool>()) << lastReply;

    const std::string result = PlayToResult();
    EXPECT_TRUE(result.starts_with("你赢了。") || result.starts_with("你输了。")) << result;
    EXPECT_EQ(table.Quit(), 0);
}

TEST_F(CoinRoundEndToEndTest, ClicksChooseTheModeAndReadTheCardUnderThePointer) {
    Advance(1);
    Say({"resume"});

    const TableLayout layout(1280, 720);
    Click(layout.LobbyChoice(0));
    EXPECT_TRUE(lastRequest.starts_with("{\"kind\":\"start\"")) << lastRequest;
    Say({"visual"});
    Advance(3);

    const auto hand = nlohmann::json::parse(lastReply).at("game").at("hand0");
    int lowest = 0;
    while (hand.at(lowest).get<int>() == 0) {
        ++lowest;
    }
    // The press focuses the lowest group; while bidding, the release reads it again
    // instead of lifting.
    const std::string group = DoudizhuGame::group(lowest, hand.at(lowest).get<int>());
    EXPECT_EQ(Click(layout.VisualCard(0, false)), (std::vector<std::string>{group, group}));
}

}  // namespace
}  // namespace SorrelDesktop::Testing
