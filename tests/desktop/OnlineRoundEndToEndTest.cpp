/*
 * Plays a full online round between the table program, run as a separate process, and two
 * simulated players who talk straight to a coin service inside the test. The fixture stands in for
 * the host: Say carries the table's coin requests to the service and the replies back, and Advance
 * moves the service's clock and the table's together. The test bids and plays by reacting to the
 * sentences it hears, then opens the leave dialog and lets the round finish behind it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "OtherPlayer.h"
#include "coin/CoinService.h"
#include "desktop/host/CoinLink.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "support/HeadlessFixture.h"
#include "support/HostLines.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

class OnlineRoundEndToEndTest : public ::testing::Test {
  protected:
    OnlineRoundEndToEndTest()
        : service(Coin::CoinServiceOptions{(directory.Path() / "coins.db").string(),
                                           {"local", ""},
                                           1,
                                           [] { return std::int64_t{1798000000}; },
                                           [] { return std::uint32_t{99}; }}),
          table({"--host", "stdio", "--seed", "3", "--data-dir",
                 (directory.Path() / "data").string(), "--audio-bundle", SORREL_AUDIO_ARCHIVE}) {}

    // Sends the lines, answers the coin requests they cause as the host would,
    // and returns what was spoken meanwhile.
    std::vector<std::string> Say(const std::vector<std::string>& lines) {
        std::vector<std::string> spoken;
        for (const std::string& line : table.Send(lines)) {
            // Argument gives an empty string for a line that is not this command, so other output
            // falls through both checks.
            if (const std::string request = Argument(line, "requestTableCoins"); !request.empty()) {
                requests.push_back(request);
                const std::string reply = service.Handle(me, request, now);
                // The reply goes back through Say itself, so a request that it causes is answered
                // too. Speech from the reply is put where the request stood in the output.
                const std::vector<std::string> more = Say({Desktop::CoinLink::Command(reply)});
                spoken.insert(spoken.end(), more.begin(), more.end());
            }
            if (const std::string sentence = Argument(line, "speakTable"); !sentence.empty()) {
                spoken.push_back(sentence);
            }
        }
        return spoken;
    }

    // The service's clock moves first, so requests the table makes during the step are handled at
    // the new time. The authorization is renewed with each step.
    std::vector<std::string> Advance(double seconds) {
        now += seconds;
        service.Tick(now);
        return Say({"host-authorized", "@advance " + std::to_string(seconds)});
    }

    // Declared before the service and the table because both are given paths inside it while they
    // are constructed, and it must outlive them.
    TemporaryDirectory directory;
    Coin::CoinService service;
    SorrelPipe table;
    Coin::CoinCaller me{"me", "小林"};
    std::vector<std::string> requests;
    double now = 0;
};

TEST_F(OnlineRoundEndToEndTest, TheResultIsToldWithEffectsOnAndTheLeaveDialogNeverArmsItself) {
    OtherPlayer host{{"host", "阿明"}, "", "", 0};
    OtherPlayer guest{{"guest", "小雨"}, "", "", 0};
    // The first to sit becomes the room's owner, which is why this player can start the game
    // further down.
    ASSERT_TRUE(host.Send(service, "online.sit", now).ok);
    ASSERT_TRUE(guest.Send(service, "online.sit", now).ok);

    Advance(1);                           // the archive loads
    Say({"resume", "right", "confirm"});  // 联网对战: the list
    Say({"confirm", "confirm"});          // table 1, 坐下
    // Told once the seat's sound has played.
    const std::vector<std::string> seated = Advance(1);
    ASSERT_FALSE(seated.empty());
    EXPECT_TRUE(seated.back().ends_with("小林坐下。等待房主开始游戏。")) << seated.back();
    ASSERT_TRUE(host.Send(service, "online.start", now).ok);

    std::vector<std::string> heard;
    bool leaving = false;
    std::string result;
    // 4000 steps of a quarter second allow 1000 seconds of virtual time before the round is given
    // up as having no result.
    for (int step = 0; step < 4000 && result.empty(); ++step) {
        // The others poll before time moves on, so a turn that passed to them in the last step is
        // played at once.
        host.Act(service, now);
        guest.Act(service, now);
        for (const std::string& sentence : Advance(0.25)) {
            heard.push_back(sentence);
            if (sentence.find("你赢了。") != std::string::npos ||
                sentence.find("你输了。") != std::string::npos) {
                result = sentence;
            } else if (leaving) {
                // Behind the dialog the table plays on by itself.
            } else if (sentence.find("轮到你叫地主") != std::string::npos) {
                // Left from the first option wraps to the last one, so no count of the options is
                // needed.
                Say({"left", "confirm"});  // round to the last option: 3
            } else if (sentence.find("轮到你选择加倍") != std::string::npos) {
                Say({"confirm"});
            } else if (sentence.find("轮到你出牌") != std::string::npos) {
                // Counts the exact sentence, including the one just heard, so the player leads
                // seven times and opens the dialog at the eighth.
                if (std::count(heard.begin(), heard.end(), "轮到你出牌。") >= 8) {
                    // Near the end, the leave dialog is opened and left open.
                    const std::vector<std::string> asked = Say({"exit"});
                    ASSERT_FALSE(asked.empty());
                    EXPECT_EQ(asked.back(), "离席将按认输结算，是否离席？。取消离席。");
                    leaving = true;
                } else {
                    Say({"home", "up", "confirm"});
                }
            }
        }
    }
    // Without this check a round that ended before the dialog was opened would prove nothing about
    // it.
    ASSERT_TRUE(leaving);
    ASSERT_FALSE(result.empty()) << "no result";
    // The landlord, who bid 3, leads every card while the others pass.
    EXPECT_NE(result.find("你赢了。获得"), std::string::npos) << result;
    EXPECT_TRUE(result.ends_with("金币。回到本桌等待房主开始下一局。")) << result;
    // Nothing is sent for the player once the dialog is open, so the remaining cards can only be
    // played after the turn times out.
    EXPECT_TRUE(std::any_of(heard.begin(), heard.end(), [](const std::string& s) {
        return s.find("你超时托管。") != std::string::npos;
    }));

    // The dialog's cursor stayed on 取消离席: Enter keeps the seat.
    const std::size_t sent = requests.size();
    // Had the cursor moved to the leaving option meanwhile, this confirm would give up the seat.
    const std::vector<std::string> stayed = Say({"confirm"});
    ASSERT_FALSE(stayed.empty());
    EXPECT_EQ(stayed.back().find("离开"), std::string::npos) << stayed.back();
    // Only requests added after the confirm are searched, so earlier traffic cannot affect the
    // result.
    EXPECT_TRUE(std::none_of(
        requests.begin() + static_cast<long>(sent), requests.end(),
        [](const std::string& r) { return r.find("\"online.leave\"") != std::string::npos; }));
}

}  // namespace
}  // namespace SorrelDesktop::Testing
