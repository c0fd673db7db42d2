#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "support/HeadlessFixture.h"
#include "support/HostLines.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Testing {
namespace {

// One host call of the table, at the virtual time it was printed.
struct Heard {
    double at;
    std::string call;  // "speakTable", "noteTable", "requestTableCoins", "@coins", …
    std::string text;
};

bool IsSeatAction(const std::string& note) {
    return (note.starts_with("下家") || note.starts_with("上家")) &&
           note.find("是地主，底牌：") == std::string::npos &&
           note.find("只剩") == std::string::npos;
}

// Said by no clip: the landlord with the bottom cards, a redeal, a multiplier.
bool Unvoiced(const std::string& note) {
    return note.find("是地主，底牌：") != std::string::npos ||
           note.find("重新发牌") != std::string::npos || note.find("倍率") != std::string::npos ||
           note.find("，本局") != std::string::npos;
}

// The built program against two computer seats of its own coin service. The
// test plays seat 0 as a listener would: it acts on the turn line it hears.
class ComputerRound {
  public:
    explicit ComputerRound(std::vector<std::string> extra) : pipe(Arguments(std::move(extra))) {}

    // Plays one round to its result; false when none came in time.
    bool Play(const std::vector<std::string>& first = {}) {
        Advance(1);  // the archive, if any, loads
        Say(std::vector<std::string>{"resume"});
        Say(first);
        Say({"confirm"});  // 人机对战
        std::size_t listened = 0;
        for (int step = 0; step < 6000; ++step) {
            const std::size_t before = listened;
            listened = heard.size();
            for (std::size_t i = before; i < listened; ++i) {
                if (heard[i].call != "speakTable") {
                    continue;
                }
                const std::string sentence = heard[i].text;
                if (sentence.starts_with("你赢了。") || sentence.starts_with("你输了。")) {
                    result = sentence;
                    return true;
                }
                if (sentence.find("轮到你叫地主") != std::string::npos ||
                    sentence.find("轮到你选择加倍") != std::string::npos) {
                    Say({"confirm"});  // the option under the cursor
                } else if (sentence.find("轮到你出牌") != std::string::npos) {
                    // The lowest card, or a pass when it cannot beat the table.
                    Say({"down", "home", "up", "confirm", "pass"});
                }
            }
            Advance(0.05);
        }
        return false;
    }

    std::vector<std::string> Texts(const std::string& call) const {
        std::vector<std::string> texts;
        for (const Heard& line : heard) {
            if (line.call == call) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }

    // Events of the computer seats in the coin service's replies, in order.
    int ComputerEvents() const {
        int events = 0;
        const auto count = [&events](const nlohmann::json& receipt) {
            if (receipt.contains("event") && receipt.at("event").is_object() &&
                receipt.at("event").value("player", 0) != 0) {
                ++events;
            }
        };
        for (const Heard& line : heard) {
            if (line.call != "@coins") {
                continue;
            }
            const nlohmann::json reply = nlohmann::json::parse(line.text);
            count(reply);
            if (reply.contains("computerSteps") && reply.at("computerSteps").is_array()) {
                for (const nlohmann::json& step : reply.at("computerSteps")) {
                    count(step);
                }
            }
        }
        return events;
    }

    std::vector<Heard> heard;
    std::string result;

  private:
    static std::vector<std::string> Arguments(std::vector<std::string> extra) {
        std::vector<std::string> arguments{"--host", "stdio",   "--seed",
                                           "17",     "--coins", "embedded"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    void Say(const std::vector<std::string>& lines) {
        if (lines.empty()) {
            return;
        }
        for (const std::string& line : pipe.Send(lines)) {
            const std::size_t tab = line.find('\t');
            const std::string call = line.substr(0, tab);
            const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
            // The relay's own lines are not escaped.
            heard.push_back({now, call, call.starts_with("@") ? rest : Unescape(rest)});
        }
    }

    void Advance(double seconds) {
        now += seconds;
        Say({"host-authorized", "@advance " + std::to_string(seconds)});
    }

    SorrelPipe pipe;
    double now = 0;
};

class ActionsToldEndToEndTest : public ::testing::Test {
  protected:
    std::vector<std::string> Files(const std::string& archive) const {
        return {"--data-dir", (directory.Path() / "data").string(), "--audio-bundle", archive};
    }

    // The result, the opponents' names and the landlord with the bottom cards
    // are spoken in every case; each seat's action is in the transcript.
    static void ExpectEveryRoundTold(const ComputerRound& round) {
        EXPECT_TRUE(std::regex_match(
            round.result,
            std::regex("你(赢了|输了)。(扣除|获得)\\d+金币，余额\\d+金币。回车再来一局。")))
            << round.result;
        const std::vector<std::string> spoken = round.Texts("speakTable");
        const std::vector<std::string> notes = round.Texts("noteTable");
        EXPECT_TRUE(std::any_of(spoken.begin(), spoken.end(), [](const std::string& s) {
            return std::regex_search(s, std::regex("^下家.+，上家.+。轮到"));
        }));
        const auto landlord = std::find_if(spoken.begin(), spoken.end(), [](const std::string& s) {
            return std::regex_match(s, std::regex("(你|下家.+|上家.+)是地主，底牌：.+。"));
        });
        ASSERT_NE(landlord, spoken.end());
        EXPECT_NE(std::find(notes.begin(), notes.end(), *landlord), notes.end());
        // One sentence for every move of the computer seats, naming the seat.
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(), IsSeatAction), round.ComputerEvents());
        EXPECT_GT(round.ComputerEvents(), 3);
        // The doubling choice starts on 不加倍, so a plain Enter never doubles.
        int doubles = 0;
        for (const std::string& request : round.Texts("requestTableCoins")) {
            const nlohmann::json sent = nlohmann::json::parse(request);
            if (sent.at("kind") == "double") {
                ++doubles;
                EXPECT_EQ(sent.at("value"), 0);
            }
        }
        EXPECT_GT(doubles, 0);
    }

    // Without clips that are heard every action is spoken after its note:
    // at once when nothing sounds, else once the sounds before it end.
    static void ExpectEveryActionSpoken(const ComputerRound& round, bool atOnce) {
        for (std::size_t i = 0; i < round.heard.size(); ++i) {
            const Heard& note = round.heard[i];
            if (note.call != "noteTable") {
                continue;
            }
            const auto spoken = std::find_if(
                round.heard.begin() + static_cast<long>(i), round.heard.end(),
                [&note](const Heard& h) { return h.call == "speakTable" && h.text == note.text; });
            ASSERT_NE(spoken, round.heard.end()) << note.text;
            if (atOnce) {
                EXPECT_EQ(spoken->at, note.at) << note.text;
            }
        }
    }

    TemporaryDirectory directory;
};

TEST_F(ActionsToldEndToEndTest, WithTheGeneratedSoundsTheClipsTellTheMovesAndNothingIsLost) {
    ComputerRound round(Files(SORREL_AUDIO_ARCHIVE));
    ASSERT_TRUE(round.Play()) << "no result";
    ExpectEveryRoundTold(round);

    // What the clips say is noted but not spoken; the rest is spoken too.
    const std::vector<std::string> spoken = round.Texts("speakTable");
    for (const std::string& note : round.Texts("noteTable")) {
        const bool said = std::find(spoken.begin(), spoken.end(), note) != spoken.end();
        if (Unvoiced(note)) {
            EXPECT_TRUE(said) << note;
        } else if (IsSeatAction(note)) {
            EXPECT_FALSE(said) << note;
        }
    }

    // A computer seat waits for its clips, and moves 0.8 s after the last
    // waiting sentence was spoken.
    double lastSpoken = -1;
    double lastNote = -1;
    int waited = 0;
    for (const Heard& line : round.heard) {
        if (line.call == "speakTable") {
            lastSpoken = line.at;
        } else if (line.call == "noteTable" && IsSeatAction(line.text) && line.at != lastNote) {
            lastNote = line.at;
            EXPECT_GE(line.at - lastSpoken, 0.8 - 0.05 - 1e-9) << line.text << " at " << line.at;
            ++waited;
        }
    }
    EXPECT_GT(waited, 3);
}

TEST_F(ActionsToldEndToEndTest, WithTheEffectsOffEveryActionIsSpoken) {
    ComputerRound round(Files(SORREL_AUDIO_ARCHIVE));
    ASSERT_TRUE(round.Play({"effects"})) << "no result";
    ExpectEveryRoundTold(round);
    ExpectEveryActionSpoken(round, true);
}

TEST_F(ActionsToldEndToEndTest, WithoutTheArchiveTheTableStillTellsEverything) {
    ComputerRound round(Files((directory.Path() / "missing.zip").string()));
    ASSERT_TRUE(round.Play()) << "no result";
    const std::vector<std::string> spoken = round.Texts("speakTable");
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "斗地主资源不可用，请返回后重试下载。"), 1);
    ExpectEveryRoundTold(round);
    ExpectEveryActionSpoken(round, true);
}

// A copy of the generated archive in which the clip `name` no longer decodes.
std::filesystem::path BreakClip(const std::filesystem::path& into, const std::string& name) {
    std::ifstream in(SORREL_AUDIO_ARCHIVE, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // In a stored archive the clip's bytes follow its name in the local header.
    const std::size_t entry = bytes.find(name);
    const std::size_t wave = bytes.find("RIFF", entry);
    EXPECT_NE(entry, std::string::npos);
    EXPECT_NE(wave, std::string::npos);
    bytes.replace(wave, 12, "not a wave!!");
    std::ofstream(into, std::ios::binary) << bytes;
    return into;
}

TEST_F(ActionsToldEndToEndTest, OneBrokenClipIsToldOnceAndTheTableKeepsTalking) {
    const auto archive = BreakClip(directory.Path() / "broken.zip", "voices/male/noorder");
    ComputerRound round(Files(archive.string()));
    ASSERT_TRUE(round.Play()) << "no result";
    const std::vector<std::string> spoken = round.Texts("speakTable");
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "个人音频载入失败：voices/male/noorder"), 1);
    EXPECT_TRUE(std::none_of(spoken.begin(), spoken.end(), [](const std::string& s) {
        return s.find("不可用") != std::string::npos;
    }));
    ExpectEveryRoundTold(round);
    ExpectEveryActionSpoken(round, false);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
