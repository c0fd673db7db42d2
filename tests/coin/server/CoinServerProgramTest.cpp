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

namespace SorrelDesktop::Coin {
namespace {

// sorrel-coin-server as a child process, its output read line by line.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& arguments) {
        int out[2];
        if (pipe(out) != 0) {
            throw std::runtime_error("no pipe");
        }
        std::vector<std::string> words{SORREL_COIN_SERVER};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(out[0]);
            close(out[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        output = out[0];
    }

    ~ServerProcess() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            Wait();
        }
        close(output);
    }

    // The next line printed, or nothing once the output ends or 20 s pass.
    std::optional<std::string> Line() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            if (const auto end = buffer.find('\n'); end != std::string::npos) {
                std::string line = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{output, POLLIN, 0};
            if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t n = read(output, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // The exit status, or -1 when it did not exit by itself.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Signal(int signal) const { kill(pid, signal); }

  private:
    pid_t pid = -1;
    int output = -1;
    std::string buffer;
};

class CoinServerProgramTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-server-program-" + std::to_string(random()) + std::to_string(random()));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    // The port from "… serving http://127.0.0.1:PORT with …".
    static int Port(const std::string& line) {
        const auto colon = line.rfind(':', line.find(" with "));
        return std::stoi(line.substr(colon + 1));
    }

    std::filesystem::path dir;
};

TEST_F(CoinServerProgramTest, ServesUntilSignalledAndThenStopsCleanly) {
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
        EXPECT_EQ(server.Line(), "sorrel-coin-server: stopped");
        EXPECT_EQ(server.Wait(), 0);
    }
    EXPECT_EQ(std::filesystem::status(dir).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(CoinServerProgramTest, OneServerPerDataDirectory) {
    ServerProcess first({"--port", "0", "--data-dir", dir.string()});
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
    EXPECT_EQ(server.Wait(), 2);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(CoinServerProgramTest, APortInUseIsRefusedAtStart) {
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
        return result ? result->status : -1;
    };
    EXPECT_EQ(status("{}"), 403);
    EXPECT_EQ(status(R"({"invitation":")" + codes[1] + "\"}"), 201);
    EXPECT_EQ(status(R"({"invitation":")" + codes[1] + "\"}"), 403);
    EXPECT_EQ(status(R"({"invitation":")" + codes[0] + "\"}"), 201);
}

}  // namespace
}  // namespace SorrelDesktop::Coin
