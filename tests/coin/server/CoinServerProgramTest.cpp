/*
 * Starts the coin server binary as a child process and judges it from outside, by the lines it
 * prints, its exit status and its HTTP replies. A test reads the first line of a server to know
 * that it is up or refused, takes the port from it where it needs one, and only then sends
 * requests or starts a rival. Servers within one test can share a data directory, so a later one
 * meets what an earlier one stored or still holds.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "coin/server/ServerProcess.h"

namespace SorrelDesktop::Coin {
namespace {

using Testing::ServerProcess;

class CoinServerProgramTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device random;
        // Only the name is made here. The server has to create the directory itself, which lets
        // the tests check its permissions, or that a refused start left nothing behind.
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-server-program-" + std::to_string(random()) + std::to_string(random()));
    }
    void TearDown() override {
        // With the error_code overload a failed removal does not throw out of TearDown and fail
        // the test.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    static int Port(const std::string& line) { return ServerProcess::Port(line); }

    std::filesystem::path dir;
};

TEST_F(CoinServerProgramTest, ServesUntilSignalledAndThenStopsCleanly) {
    // Both passes use the same directory, so the SIGINT server starts only if the SIGTERM one gave
    // up its hold on the store.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        ServerProcess server({"--port", "0", "--data-dir", dir.string(), "--tables", "3"});
        const std::optional<std::string> serving = server.Line();
        ASSERT_TRUE(serving);
        ASSERT_NE(serving->find("serving http://127.0.0.1:"), std::string::npos) << *serving;
        EXPECT_NE(serving->find("with 3 tables"), std::string::npos);

        httplib::ClientImpl client("127.0.0.1", Port(*serving));
        const httplib::Result made = client.Post("/v1/register", "", "application/json");
        ASSERT_TRUE(made);
        EXPECT_EQ(made->status, 201);

        server.Signal(signal);
        // Both output streams arrive in one pipe, so anything printed between the serving line and
        // this one would fail here.
        EXPECT_EQ(server.Line(), "sorrel-coin-server: stopped");
        EXPECT_EQ(server.Wait(), 0);
    }
    // Exactly 0700: a single permission bit for group or others breaks the equality.
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(CoinServerProgramTest, OneServerPerDataDirectory) {
    ServerProcess first({"--port", "0", "--data-dir", dir.string()});
    // Waiting for this line fixes the order: the first server is already up when the second one
    // tries the directory.
    ASSERT_TRUE(first.Line());
    ServerProcess second({"--port", "0", "--data-dir", dir.string()});
    const std::optional<std::string> refused = second.Line();
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("coin store"), std::string::npos) << *refused;
    EXPECT_EQ(second.Wait(), 1);
}

TEST_F(CoinServerProgramTest, RefusesPlainHttpOffLoopbackBeforeListening) {
    ServerProcess server({"--listen", "0.0.0.0", "--port", "0", "--data-dir", dir.string()});
    const std::optional<std::string> refused = server.Line();
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("--insecure-http"), std::string::npos) << *refused;
    // Status 2 marks a refused option; a busy directory or port gives 1 in the tests around this
    // one.
    EXPECT_EQ(server.Wait(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(CoinServerProgramTest, APortInUseIsRefusedAtStart) {
    // Separate directories leave the port as the only thing the two servers can clash over.
    ServerProcess first({"--port", "0", "--data-dir", (dir / "first").string()});
    const std::optional<std::string> serving = first.Line();
    ASSERT_TRUE(serving);
    const std::string port = std::to_string(Port(*serving));
    ServerProcess second({"--port", port, "--data-dir", (dir / "second").string()});
    const std::optional<std::string> refused = second.Line();
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->find("address already in use"), std::string::npos) << *refused;
    EXPECT_EQ(second.Wait(), 1);
    // The first still answers.
    httplib::ClientImpl client("127.0.0.1", Port(*serving));
    const httplib::Result made = client.Post("/v1/register", "", "application/json");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->status, 201);
}

TEST_F(CoinServerProgramTest, InvitationsComeFromTheCommandLine) {
    std::vector<std::string> codes;
    for (int i = 0; i < 2; ++i) {
        // Each run prints one code and exits. The server started below knows the codes only
        // through the shared data directory.
        ServerProcess invite({"--new-invite", "--data-dir", dir.string()});
        const std::optional<std::string> code = invite.Line();
        ASSERT_TRUE(code);
        EXPECT_EQ(code->size(), 32u);
        EXPECT_EQ(invite.Wait(), 0);
        codes.push_back(*code);
    }
    EXPECT_NE(codes[0], codes[1]);
    ServerProcess server({"--port", "0", "--data-dir", dir.string(), "--registration", "invite"});
    const std::optional<std::string> serving = server.Line();
    ASSERT_TRUE(serving);
    httplib::ClientImpl client("127.0.0.1", Port(*serving));
    const auto status = [&](const std::string& body) {
        const httplib::Result result = client.Post("/v1/register", body, "application/json");
        // No reply becomes -1, which matches no expected status, so a lost connection fails the
        // check instead of reading an empty result.
        return result ? result->status : -1;
    };
    EXPECT_EQ(status("{}"), 403);
    EXPECT_EQ(status(R"({"invitation":")" + codes[1] + "\"}"), 201);
    // A code is spent by its first use: 201, then 403. The other code stays good, and the two need
    // not be used in the order they were made.
    EXPECT_EQ(status(R"({"invitation":")" + codes[1] + "\"}"), 403);
    EXPECT_EQ(status(R"({"invitation":")" + codes[0] + "\"}"), 201);
}

}  // namespace
}  // namespace SorrelDesktop::Coin
