#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "OtherPlayer.h"
#include "coin/CoinService.h"
#include "desktop/host/CoinLink.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "support/HeadlessFixture.h"
#include "support/HostLines.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

// The counter as a player works it out from the table state: every card of
// the deck that is neither in the own hand nor played, from the big joker down.
std::string CountOf(const CoinState& state) {
    static const std::array<const char*, 15> names = {
        "3", "4", "5", "6", "7", "8", "9", "10", "勾", "圈", "K", "尖", "2", "小王", "大王"};
    static const std::array<const char*, 5> numbers = {"", "一张", "两张", "三张", "四张"};
    std::string listed;
    for (int r = 14; r >= 0; --r) {
        const auto rank = static_cast<std::size_t>(r);
        const int out = (r >= 13 ? 1 : 4) - state.hand0[rank] - state.discarded[rank];
        if (out > 0) {
            listed += std::string(listed.empty() ? "" : "，") + names[rank] +
                      numbers[static_cast<std::size_t>(out)];
        }
    }
    return listed.empty() ? "其他玩家没有牌了。" : "还有：" + listed + "。";
}

std::string KindOf(const std::string& request) {
    const std::string key = "{\"kind\":\"";
    if (!request.starts_with(key)) {
        return "";
    }
    return request.substr(key.size(), request.find('"', key.size()) - key.size());
}

// The plays listed in one seat's part of "played": one more than its commas.
int Entries(const std::string& part) {
    int commas = 0;
    for (std::size_t at = part.find("，"); at != std::string::npos; at = part.find("，", at + 1)) {
        ++commas;
    }
    return commas + 1;
}

bool Has(const std::vector<std::string>& said, const std::string& part) {
    return std::any_of(said.begin(), said.end(),
                       [&part](const std::string& s) { return s.find(part) != std::string::npos; });
}

// The test is the host of `sorrel --host stdio`: it relays the coin requests
// to a coin service of its own, on a clock it moves by hand, and keeps what
// the table said and noted and the states it was sent.
class AidsEndToEndTest : public ::testing::Test {
  protected:
    AidsEndToEndTest()
        : service(Coin::CoinServiceOptions{(directory.Path() / "coins.db").string(),
                                           {"local", ""},
                                           3,
                                           [] { return std::int64_t{1798000000}; },
                                           [] { return std::uint32_t{424242}; }}),
          table({"--host", "stdio", "--seed", "11", "--data-dir",
                 (directory.Path() / "data").string(), "--audio-bundle", SORREL_AUDIO_ARCHIVE}) {}

    std::vector<std::string> Say(const std::vector<std::string>& lines) {
        std::vector<std::string> spoken;
        for (const std::string& line : table.Send(lines)) {
            if (const std::string request = Argument(line, "requestTableCoins"); !request.empty()) {
                requests.push_back({KindOf(request), now});
                const std::string reply = service.Handle(me, request, now);
                Keep(CoinReplyReader::Read(reply));
                const std::vector<std::string> more = Say({Desktop::CoinLink::Command(reply)});
                spoken.insert(spoken.end(), more.begin(), more.end());
            }
            if (const std::string sentence = Argument(line, "speakTable"); !sentence.empty()) {
                spoken.push_back(sentence);
                heard.push_back(sentence);
            }
            if (const std::string note = Argument(line, "noteTable"); !note.empty()) {
                notes.push_back(note);
            }
        }
        return spoken;
    }

    // The last sentence a word was answered with.
    std::string Answer(const std::string& word) {
        const std::vector<std::string> said = Say({word});
        return said.empty() ? std::string() : said.back();
    }

    std::vector<std::string> Advance(double seconds) {
        now += seconds;
        service.Tick(now);
        return Say({"host-authorized", "@advance " + std::to_string(seconds)});
    }

    // The states in the order they came, and every play of a computer seat.
    void Keep(const CoinReply& reply) {
        const auto take = [this](const CoinReceipt& receipt) {
            if (receipt.game) {
                state = receipt.game;
            }
            if (receipt.event && receipt.event->kind == "play" && receipt.event->player > 0) {
                ++plays[static_cast<std::size_t>(receipt.event->player)];
            }
        };
        take(reply);
        if (reply.computerSteps) {
            for (const auto& step : *reply.computerSteps) {
                take(*step);
            }
        }
    }

    std::size_t Requests(const std::string& kind, double since) const {
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(),
                          [&](const auto& r) { return r.first == kind && r.second >= since; }));
    }

    // Advances until the player is to act; the sentence that said so.
    std::string UntilMyTurn(int steps = 400) {
        for (int step = 0; step < steps; ++step) {
            for (const std::string& sentence : Advance(0.25)) {
                if (sentence.find("轮到你") != std::string::npos ||
                    sentence.starts_with("你赢了") || sentence.starts_with("你输了")) {
                    turnAt = static_cast<std::size_t>(
                        std::find(heard.rbegin(), heard.rend(), sentence).base() - heard.begin());
                    turnTime = now;
                    return sentence;
                }
            }
        }
        return "";
    }

    TemporaryDirectory directory;
    Coin::CoinService service;
    SorrelPipe table;
    Coin::CoinCaller me{"local", ""};
    double now = 0;
    std::vector<std::pair<std::string, double>> requests;
    std::vector<std::string> heard;
    // Where in `heard` and when the last turn of the player's was told.
    std::size_t turnAt = 0;
    double turnTime = 0;
    std::vector<std::string> notes;
    std::optional<CoinState> state;
    std::array<int, 3> plays{};
};

TEST_F(AidsEndToEndTest, CountPlayedAndHintThroughAComputerRound) {
    Advance(1);
    Say({"resume", "confirm"});  // 人机对战
    bool countedAtStart = false;
    bool countedWithBottom = false;
    bool countedAfterEverySeat = false;
    int hintedPlays = 0;
    int nothingBeats = 0;
    std::string result;
    for (int turn = 0; turn < 80 && result.empty(); ++turn) {
        const std::string said = UntilMyTurn();
        ASSERT_FALSE(said.empty()) << "the round stopped";
        ASSERT_TRUE(state);
        if (said.starts_with("你赢了") || said.starts_with("你输了")) {
            result = said;
            break;
        }
        if (said.find("叫地主") != std::string::npos || said.find("加倍") != std::string::npos) {
            if (!countedAtStart) {
                // Nothing is played yet; the bottom is not known.
                EXPECT_EQ(Answer("count"), CountOf(*state));
                EXPECT_EQ(Answer("hint"), "叫分阶段没有提示。");
                EXPECT_EQ(Answer("played"), "叫分阶段还没有人出牌。");
                countedAtStart = true;
            }
            Say({"confirm"});  // no bid, no double
            continue;
        }
        if (!countedWithBottom && state->landlord >= 0) {
            EXPECT_EQ(Answer("count"), CountOf(*state));
            countedWithBottom = true;
        }
        if (!countedAfterEverySeat &&
            std::all_of(state->playCounts.begin(), state->playCounts.end(),
                        [](int n) { return n > 0; })) {
            EXPECT_EQ(Answer("count"), CountOf(*state));
            // Each seat's plays, as many as the service reported, in turn order.
            const std::string told = Answer("played");
            const std::size_t split = told.find("；");
            ASSERT_NE(split, std::string::npos) << told;
            EXPECT_TRUE(told.starts_with("下家出过：")) << told;
            EXPECT_EQ(told.compare(split, std::string("；上家出过：").size(), "；上家出过："), 0)
                << told;
            EXPECT_EQ(Entries(told.substr(0, split)), plays[1]) << told;
            EXPECT_EQ(Entries(told.substr(split)), plays[2]) << told;
            EXPECT_TRUE(told.ends_with("。")) << told;
            countedAfterEverySeat = true;
        }

        // The hint goes through its suggestions and comes back to the first.
        const std::string first = Answer("hint");
        if (first == "要不起。") {
            ++nothingBeats;
            EXPECT_EQ(Answer("confirm"), "选牌无效或不能压过上一手，请重新选牌。");
            Say({"pass"});
            continue;
        }
        ASSERT_TRUE(first.starts_with("提示：")) << first;
        std::vector<std::string> cycle{first};
        for (int i = 0; i < 300; ++i) {
            const std::string next = Answer("hint");
            if (next == first) {
                break;
            }
            ASSERT_TRUE(next.starts_with("提示：")) << next;
            EXPECT_EQ(std::count(cycle.begin(), cycle.end(), next), 0) << next;
            cycle.push_back(next);
        }
        // Back on the first suggestion, which is played as any lifted cards are.
        const std::size_t noted = notes.size();
        Say({"confirm"});
        Advance(0.25);
        const std::string played = "你打出" + first.substr(std::string("提示：").size());
        EXPECT_TRUE(std::find(notes.begin() + static_cast<long>(noted), notes.end(), played) !=
                    notes.end())
            << played;
        ++hintedPlays;
    }
    ASSERT_FALSE(result.empty());
    EXPECT_TRUE(countedAtStart);
    EXPECT_TRUE(countedWithBottom);
    EXPECT_TRUE(countedAfterEverySeat);
    EXPECT_GT(hintedPlays, 0);
    EXPECT_GT(nothingBeats, 0);
}

// At 高手 the hint's first suggestion comes from the search player, in a
// later frame; it is a play the table takes, through a whole round.
TEST_F(AidsEndToEndTest, AtTheExpertLevelTheHintSuggestsTheSearchPlayersChoice) {
    Advance(1);
    Say({"resume", "level", "confirm"});
    ASSERT_EQ(Requests("start", 0), 1u);
    int hinted = 0;
    std::string result;
    for (int turn = 0; turn < 80 && result.empty(); ++turn) {
        const std::string said = UntilMyTurn();
        ASSERT_FALSE(said.empty()) << "the round stopped";
        if (said.starts_with("你赢了") || said.starts_with("你输了")) {
            result = said;
            break;
        }
        if (said.find("叫地主") != std::string::npos || said.find("加倍") != std::string::npos) {
            Say({"confirm"});
            continue;
        }
        const std::vector<std::string> asked = Say({"hint"});
        if (!asked.empty() && asked.back() == "要不起。") {
            Say({"pass"});
            continue;
        }
        EXPECT_TRUE(asked.empty()) << asked.back();
        const std::vector<std::string> later = Advance(0.05);
        ASSERT_FALSE(later.empty());
        const std::string hint = later.back();
        ASSERT_TRUE(hint.starts_with("提示：")) << hint;
        const std::size_t noted = notes.size();
        Say({"confirm"});
        Advance(0.25);
        const std::string played = "你打出" + hint.substr(std::string("提示：").size());
        EXPECT_TRUE(std::find(notes.begin() + static_cast<long>(noted), notes.end(), played) !=
                    notes.end())
            << played;
        ++hinted;
    }
    EXPECT_FALSE(result.empty());
    EXPECT_GT(hinted, 0);
}

TEST_F(AidsEndToEndTest, NothingBeatsTheTableThePlayerIsPassedForUnlessActingFirst) {
    Advance(1);
    Say({"resume"});
    EXPECT_EQ(Answer("autopass"), "要不起自动过已开启");
    Say({"confirm"});
    int passedForThePlayer = 0;
    int actedFirst = 0;
    for (int turn = 0; turn < 80; ++turn) {
        const std::string said = UntilMyTurn();
        ASSERT_FALSE(said.empty()) << "the round stopped";
        if (said.starts_with("你赢了") || said.starts_with("你输了")) {
            break;
        }
        if (said.find("叫地主") != std::string::npos || said.find("加倍") != std::string::npos) {
            Say({"confirm"});
            continue;
        }
        // What the table says next, with the sounds of the last move heard out.
        double saidAt = -1;
        for (int step = 0; step < 12 && saidAt < 0; ++step) {
            if (std::find(heard.begin() + static_cast<long>(turnAt), heard.end(), "要不起。") !=
                heard.end()) {
                saidAt = step == 0 ? turnTime : now;
            } else {
                Advance(0.25);
            }
        }
        if (saidAt < 0) {
            // Something beats the table: the player plays the first suggestion.
            const std::string hint = Answer("hint");
            ASSERT_TRUE(hint.starts_with("提示：")) << "turn " << turn << ": " << hint;
            Say({"confirm"});
            continue;
        }
        if (passedForThePlayer == 0) {
            Advance(0.5);
            EXPECT_EQ(Requests("pass", saidAt), 0u);
            Advance(0.75);
            EXPECT_EQ(Requests("pass", saidAt), 1u);
            ++passedForThePlayer;
        } else {
            // The player acts first: the turn stays until the player passes.
            Say({"left"});
            Advance(2);
            EXPECT_EQ(Requests("pass", saidAt), 0u);
            Say({"pass"});
            EXPECT_EQ(Requests("pass", saidAt), 1u);
            ++actedFirst;
        }
    }
    EXPECT_GT(passedForThePlayer, 0);
    EXPECT_GT(actedFirst, 0);
}

TEST_F(AidsEndToEndTest, AutoPlayPlaysTheRoundToTheResultAndAKeyTakesItBack) {
    Advance(1);
    Say({"resume", "confirm"});
    EXPECT_EQ(Answer("autoplay"), "已托管。");
    const std::size_t asked = requests.size();
    std::string result;
    for (int step = 0; step < 4000 && result.empty(); ++step) {
        for (const std::string& sentence : Advance(0.25)) {
            if (sentence.starts_with("你赢了") || sentence.starts_with("你输了")) {
                result = sentence;
            }
        }
    }
    ASSERT_FALSE(result.empty()) << "no result";
    Advance(1);
    EXPECT_EQ(heard.back(), "已取消托管。");
    // Every move of the player's was sent without a word from the player.
    EXPECT_GT(Requests("play", 0), 0u);
    EXPECT_TRUE(std::none_of(notes.begin(), notes.end(), [](const std::string& n) {
        return n.find("选牌无效") != std::string::npos;
    }));
    EXPECT_GT(requests.size(), asked);

    // The next round: a browsing key ends auto-play first and the turn waits.
    Advance(3);
    Say({"confirm"});
    EXPECT_EQ(Answer("autoplay"), "已托管。");
    const std::vector<std::string> back = Say({"left"});
    ASSERT_GE(back.size(), 2u);
    EXPECT_EQ(back[0], "已取消托管。");
    const std::string turn = UntilMyTurn();
    ASSERT_NE(turn.find("轮到你"), std::string::npos) << turn;
    const double since = now;
    Advance(3);
    EXPECT_EQ(Requests("bid", since) + Requests("double", since) + Requests("play", since) +
                  Requests("pass", since),
              0u);
}

TEST_F(AidsEndToEndTest, OnlineTheListNamesSlowTablesTheTurnIsWarnedAndTwoTimeoutsAutoPlay) {
    me = {"me", "小林"};
    OtherPlayer host{{"host", "阿明"}, "", "", 0};
    OtherPlayer guest{{"guest", "小雨"}, "", "", 0};
    ASSERT_TRUE(host.Send(service, "online.sit", now).ok);
    ASSERT_TRUE(guest.Send(service, "online.sit", now).ok);

    Advance(1);
    Say({"resume", "right", "confirm"});  // 联网对战: the list
    Advance(1);
    // Table 3 is a slow table; table 1, where the others sit, is not.
    EXPECT_EQ(Answer("right"), "第二桌无人。");
    EXPECT_EQ(Answer("right"), "第三桌无人，慢速桌，每步60秒。");
    EXPECT_EQ(Answer("confirm"), "第3桌，慢速桌，每步60秒。坐下。");
    Say({"back", "left", "left"});
    Say({"confirm", "confirm"});  // table 1, 坐下
    Advance(1);
    ASSERT_TRUE(host.Send(service, "online.start", now).ok);

    bool counted = false;
    std::string taken;
    for (int step = 0; step < 4000 && taken.empty(); ++step) {
        host.Act(service, now);
        guest.Act(service, now);
        for (const std::string& sentence : Advance(0.25)) {
            if (sentence.find("你连续两次超时") != std::string::npos) {
                taken = sentence;
            } else if (!counted && sentence.find("轮到你") != std::string::npos && state) {
                // The counter works from the state the table was shown.
                EXPECT_EQ(Answer("count"), CountOf(*state));
                counted = true;
            }
        }
    }
    ASSERT_FALSE(taken.empty()) << "the service never took the seat";
    EXPECT_TRUE(taken.ends_with("你连续两次超时，已由系统托管，任意操作即可取消。")) << taken;
    EXPECT_TRUE(counted);
    // Each of the two turns that ran out was warned once, ten seconds before.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "还剩10秒。"), 2);

    const double since = now;
    Say({"left"});
    EXPECT_EQ(Requests("online.attend", since), 1u);
    EXPECT_TRUE(Has(heard, "已取消托管。"));
}

}  // namespace
}  // namespace SorrelDesktop::Testing
