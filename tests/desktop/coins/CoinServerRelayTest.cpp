/*
 * Checks that a server address is accepted as the source of coins, then plays the start of a round
 * against a real coin server. The fixture supplies the server's port and a temporary directory;
 * the table runs behind a pipe, takes commands and returns lines of output. Those lines gather in
 * one list, which the test searches for the coin request, the reply and the spoken turn, in that
 * order. The files left in the data directory are looked at after the table has quit.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "coin/server/CoinServerFixture.h"
#include "desktop/ProgramOptions.h"
#include "support/SorrelPipe.h"

namespace SorrelDesktop::Desktop {
namespace {

using Coin::Testing::CoinServerTest;

TEST(CoinServerOptionTest, AServerAddressServesEveryFrontEnd) {
    for (const char* host : {"stdio", "terminal", "window"}) {
        SCOPED_TRACE(host);
        const ProgramOptions options =
            ParseOptions({"--host", host, "--coins", "https://coins.example.org:8470"});
        EXPECT_EQ(options.coinServer, "https://coins.example.org:8470");
        EXPECT_EQ(options.coins, CoinAnswers::Pipe);
    }
    // The last --coins wins: "embedded" also clears the address set before it.
    EXPECT_TRUE(
        ParseOptions({"--host", "stdio", "--coins", "http://127.0.0.1:8470", "--coins", "embedded"})
            .coinServer.empty());
    EXPECT_THROW(ParseOptions({"--host", "terminal", "--coins", "embedded"}),
                 std::invalid_argument);
    EXPECT_THROW(ParseOptions({"--coins", "ftp://coins.example.org"}), std::invalid_argument);
    EXPECT_THROW(ParseOptions({"--coins", "coins.example.org:8470"}), std::invalid_argument);
}

class CoinServerRelayTest : public CoinServerTest {};

// sorrel's own relay against a coin server in this process: the request goes
// over HTTP and the reply comes back to the table on a later frame.
TEST_F(CoinServerRelayTest, TheRelaysRoundIsDealtByTheCoinServer) {
    const std::filesystem::path data = dir / "data";
    Testing::SorrelPipe table({"--host", "stdio", "--data-dir", data.string(), "--coins",
                               "http://127.0.0.1:" + std::to_string(port), "--seed", "7",
                               "--audio-bundle", SORREL_AUDIO_ARCHIVE});
    std::vector<std::string> lines =
        table.Send({"host-authorized", "@advance 1", "resume", "confirm"});
    // Returns an index, or lines.size() when nothing matches, so a result below the size means
    // found.
    const auto find = [&lines](const std::string& prefix, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].starts_with(prefix)) {
                return i;
            }
        }
        return lines.size();
    };
    ASSERT_LT(find("requestTableCoins\t{\"kind\":\"start\""), lines.size());

    // The reply takes real time, while the table moves on only when told to. Each turn therefore
    // sleeps 20 ms and then advances the table a little, until the reply shows up or 20 seconds
    // have passed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (find("@coins\t") == lines.size() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (std::string& line : table.Send({"@advance 0.05"})) {
            lines.push_back(std::move(line));
        }
    }
    const std::size_t reply = find("@coins\t");
    ASSERT_LT(reply, lines.size()) << "no reply from the coin server";
    // The 7 skips "@coins" and its tab, leaving the JSON.
    const auto json = nlohmann::json::parse(lines[reply].substr(7));
    EXPECT_EQ(json.at("ok"), true) << lines[reply];
    EXPECT_EQ(json.at("coins"), 10000);

    for (std::string& line : table.Send({"host-authorized", "@advance 6"})) {
        lines.push_back(std::move(line));
    }
    // Searching from the reply onwards keeps speech from before it from counting.
    const std::size_t turn = find("speakTable\t", reply);
    ASSERT_LT(turn, lines.size());
    EXPECT_NE(lines[turn].find("轮到"), std::string::npos) << lines[turn];
    EXPECT_EQ(table.Quit(), 0);

    // The account there, kept for this user beside the settings; no local coins.
    struct stat info {};
    ASSERT_EQ(stat((data / "coin-account").c_str(), &info), 0);
    // The mask strips the file type bits from st_mode; what remains must be read and write for the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::filesystem::exists(data / "coins.sqlite"));
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
