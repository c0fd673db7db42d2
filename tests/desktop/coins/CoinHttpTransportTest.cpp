/*
 * Drives the desktop coin transport over loopback sockets, from building a request to reading the
 * reply. Send queues a request, the work goes on in the background, and the callback given to the
 * transport files each reply under its player once the test polls. Most tests talk to the coin
 * server of the base fixture and can look into its accounts; the others put a scripted HTTP
 * server, a mute socket or a byte-passing proxy in its place. The account file ties the requests
 * together, since the first request registers an account and later ones, even from a new
 * transport, must reuse it. Refusals and broken connections are expected back as ordinary replies
 * carrying the identifier of the request, a sentence for the player and a retry flag.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "coin/server/CoinServerFixture.h"
#include "desktop/coins/CoinAccountFile.h"
#include "desktop/coins/CoinHttpTransport.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinReplyRules.h"
#include "doudizhu/controller/CoinRequestWriter.h"
#include "doudizhu/controller/TableController.h"
#include "support/TestCertificate.h"

namespace SorrelDesktop::Desktop {
namespace {

using Coin::Testing::CoinServerTest;
using SorrelDesktop::Testing::TestCertificate;

// Takes a new identifier on every call, so a test that later compares identifiers has to keep the
// returned string; calling again with the same arguments makes a different request.
std::string Online(const std::string& kind, int table = 0, const std::string& seatToken = "",
                   int afterEvent = 0) {
    return CoinRequestWriter::Online(kind, CoinRequestWriter::NewRequestId(), table, seatToken, "",
                                     0, afterEvent, "");
}

// Throws if the text is not JSON or has no requestId, so it is meant for requests the tests built
// themselves.
std::string RequestId(const std::string& request) {
    return nlohmann::json::parse(request).at("requestId");
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty text also
// shows that the file is there. Binary mode keeps the bytes exactly as written.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CoinHttpTransportTest : public CoinServerTest {
  public:
    // As in sorrel: a write to a connection the peer closed fails instead of
    // ending the program, whichever test's connection it is.
    CoinHttpTransportTest() { ::signal(SIGPIPE, SIG_IGN); }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Each player gets a directory of their own, which lets several transports in one process act
    // as separate machines with separate accounts.
    std::filesystem::path AccountFile(const std::string& player) const {
        return dir / ("config-" + player) / "coin-account";
    }

    // Fills in the fixture's own server only when the test names no address, while the account
    // file and nickname are set here whatever the settings held. The callback writes to the
    // fixture's containers without a lock, which holds up only because replies are delivered
    // inside Poll on the test's thread. It also keeps a pointer to the fixture, so a transport
    // must not outlive the test body.
    std::unique_ptr<CoinHttpTransport> Transport(const std::string& player,
                                                 CoinHttpTransportSettings settings = {}) {
        if (settings.url.empty()) {
            settings.url = Url();
        }
        settings.accountFile = AccountFile(player);
        settings.nickname = player;
        return std::make_unique<CoinHttpTransport>(settings, [this, player](const std::string& r) {
            replies[player].push_back(r);
            deliveredOn.push_back(std::this_thread::get_id());
        });
    }

    // Polls as a frame loop would until the player's next reply is there.
    std::optional<std::string> Await(CoinHttpTransport& transport, const std::string& player) {
        // A bound on the wait turns a lost reply into a failed test instead of a hang. A steady
        // clock keeps that bound when the system time is changed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // When a reply is already queued this does not poll at all. One Poll may deliver several
        // replies, and those left over wait here for the next call.
        while (replies[player].empty() && std::chrono::steady_clock::now() < deadline) {
            transport.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (replies[player].empty()) {
            return std::nullopt;
        }
        std::string reply = replies[player].front();
        replies[player].pop_front();
        return reply;
    }

    // Takes the oldest queued reply for the player, so any earlier reply must have been collected
    // first or it would be mistaken for this one. A timeout marks the test as failed but does not
    // stop it; the reader is then given an empty string.
    CoinReply Exchange(CoinHttpTransport& transport, const std::string& player,
                       const std::string& request) {
        transport.Send(request);
        const std::optional<std::string> reply = Await(transport, player);
        EXPECT_TRUE(reply) << "no reply to " << request;
        return CoinReplyReader::Read(reply.value_or(""));
    }

    // Looking up a player creates an empty queue for them, so replies.empty() says that nothing
    // was delivered only as long as Await has not yet been called.
    std::map<std::string, std::deque<std::string>> replies;
    // One entry for each delivered reply, whichever player it was for.
    std::vector<std::thread::id> deliveredOn;
};

// Sends two requests before any poll, then checks that the replies come back in sending order and
// on the polling thread.
TEST_F(CoinHttpTransportTest, RepliesArriveInOrderOnlyThroughPoll) {
    const auto transport = Transport("阿明");
    const std::string list = Online("online.list");
    const std::string start =
        CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {});
    transport->Send(list);
    transport->Send(start);
    EXPECT_TRUE(replies.empty());

    // However long the answers have been in, nothing comes without a poll.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The account file appears once the transport has registered, which shows that it works in the
    // background without being polled. The pause after the loop leaves time for both answers to
    // come in as well.
    while (!std::filesystem::exists(AccountFile("阿明")) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(replies.empty());

    const CoinReply listed = CoinReplyReader::Read(Await(*transport, "阿明").value_or(""));
    const CoinReply dealt = CoinReplyReader::Read(Await(*transport, "阿明").value_or(""));
    // Matching identifiers prove the order: the list was sent first, so its reply must be the
    // first one out, with the round's reply behind it.
    EXPECT_EQ(listed.requestId, RequestId(list));
    EXPECT_TRUE(listed.ok) << listed.message;
    EXPECT_EQ(listed.coins, 10000);
    EXPECT_EQ(dealt.requestId, RequestId(start));
    EXPECT_TRUE(dealt.ok) << dealt.message;
    for (const std::thread::id thread : deliveredOn) {
        EXPECT_EQ(thread, std::this_thread::get_id());
    }
}

// Checks the stored account from three sides: the permissions of its file, whether the server
// accepts its token, and whether a second transport leaves the file untouched.
TEST_F(CoinHttpTransportTest, TheAccountIsRegisteredOnceAndKeptForTheUserAlone) {
    {
        // The inner scope destroys this transport, so the one made further down has to learn the
        // account from the file and not from memory shared with it.
        const auto first = Transport("阿明");
        EXPECT_TRUE(Exchange(*first, "阿明", Online("online.list")).ok);
    }
    const std::filesystem::path file = AccountFile("阿明");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What is left must be read and write for the
    // owner and nothing for group or others, because the file holds the account's token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string kept = ReadFile(file);

    const std::optional<CoinAccountFile::Account> account =
        CoinAccountFile(file).Find(CoinServerAddress::Parse(Url()).Key());
    ASSERT_TRUE(account);
    // Asks the server's account store directly, so a token that was saved wrongly would show up
    // here even though the first request had succeeded.
    const std::optional<Coin::CoinCaller> caller =
        accounts->Authenticate(account->account, account->token);
    ASSERT_TRUE(caller);
    EXPECT_EQ(caller->nickname, "阿明");

    // A later start uses the same account: no second registration.
    CoinHttpTransportSettings settings;
    // The slash at the end must lead to the same key as the address without it. Otherwise the
    // account would not be found, a second one would be registered and the file would change.
    settings.url = Url() + "/";
    const auto again = Transport("阿明", settings);
    const CoinReply reply = Exchange(*again, "阿明", Online("online.list"));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.nickname, "阿明");
    EXPECT_EQ(ReadFile(file), kept);
}

// The name has 14 characters and the server must hold the first 12. At three UTF-8 bytes each that
// is 36 of 42 bytes, so the cut is counted in characters and falls between two of them.
TEST_F(CoinHttpTransportTest, TheNameRegisteredIsTheOneTheTablesShow) {
    const std::string player = "一二三四五六七八九十一二三四";
    const auto transport = Transport(player);
    EXPECT_TRUE(Exchange(*transport, player, Online("online.list")).ok);
    const std::optional<CoinAccountFile::Account> account =
        CoinAccountFile(AccountFile(player)).Find(CoinServerAddress::Parse(Url()).Key());
    ASSERT_TRUE(account);
    const std::optional<Coin::CoinCaller> caller =
        accounts->Authenticate(account->account, account->token);
    ASSERT_TRUE(caller);
    EXPECT_EQ(caller->nickname, "一二三四五六七八九十一二");
}

// Joins the transport to a real table controller, so that the failure reply is tested together
// with what the player hears and with the retry it leads to.
TEST_F(CoinHttpTransportTest, ADeadServerGivesAFailureTheTableOffersToRetry) {
    StopServer();
    // The transport's address is fixed when it is built, so the server started later must be given
    // this same port for the retry to reach it.
    const int deadPort = port;

    DoudizhuGame game{7};
    TableController table(game, false, false, nullptr);
    std::vector<std::string> sent;
    std::vector<std::string> spoken;
    const auto transport = Transport("阿明");
    // Keeps a copy of each request before passing it on, so the first try and the retry can be
    // compared afterwards.
    table.CoinTransport = [&](const std::string& request) {
        sent.push_back(request);
        transport->Send(request);
    };
    table.Speak = [&](const std::string& text) { spoken.push_back(text); };
    table.EnableModeSelection();
    table.Command("resume", 1);
    table.LobbyIndex = 0;
    table.Command("confirm", 1);
    ASSERT_EQ(sent.size(), 1u);

    const CoinReply failed = CoinReplyReader::Read(Await(*transport, "阿明").value_or(""));
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.retry);
    // The request was a round and not an online one, so the failure must not be marked online. The
    // refusals of an online.poll in a later test expect the opposite.
    EXPECT_FALSE(failed.online);
    EXPECT_EQ(failed.requestId, RequestId(sent[0]));
    // The reply goes to the controller by hand, as nothing else connects the transport's callback
    // to the table here.
    table.AcceptCoins(failed, 2);
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(), "无法连接金币服务，请检查网络。确认重试或返回。");
    EXPECT_TRUE(table.CoinRetry);

    // Once the server is up, the same request goes again and the round begins.
    Coin::CoinHttpSettings settings;
    settings.port = deadPort;
    StartServer(settings);
    table.Command("confirm", 3);
    ASSERT_EQ(sent.size(), 2u);
    // Equal text means an equal identifier too: confirming after a failure repeats the old request
    // and does not start another.
    EXPECT_EQ(sent[1], sent[0]);
    const CoinReply dealt = CoinReplyReader::Read(Await(*transport, "阿明").value_or(""));
    EXPECT_TRUE(dealt.ok) << dealt.message;
    table.AcceptCoins(dealt, 4);
    EXPECT_FALSE(table.CoinRetry);
    EXPECT_FALSE(table.CoinBusy);
    EXPECT_EQ(table.CoinBalance, 10000);
    // A deal gives each of the three players 17 of the 54 cards and leaves 3 over, so this count
    // shows that the round has really begun.
    EXPECT_EQ(DoudizhuGame::count(game.hands[0]), 17);
}

TEST_F(CoinHttpTransportTest, RefusalsBecomeFailuresOfTheRequest) {
    // The key has to match the fixture's server. Under another key the unknown account in the
    // first case would not be found, and the transport would register a new one instead of being
    // refused.
    const std::string key = CoinServerAddress::Parse(Url()).Key();
    const struct {
        const char* why;
        std::string accountFile;
        std::string message;
        bool retry;
    } cases[] = {
        {"an account the server does not know",
         nlohmann::json{
             {"servers",
              {{key, {{"account", std::string(32, 'a')}, {"token", std::string(64, 'b')}}}}}}
             .dump(),
         "金币服务不认可本机账号", false},
        {"a damaged account file", "{\"servers\":{", "本机金币账号文件无法读取", false},
        {"an account file of another shape", R"({"servers":{"x":{"account":"1"}}})",
         "本机金币账号文件无法读取", false},
    };
    // The file is written before each transport is built. Every case expects no retry, since
    // sending again would meet the same unchanged file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::filesystem::create_directories(AccountFile("阿明").parent_path());
        // The temporary stream is closed at the end of this statement, so the whole content is on
        // disk before the transport looks at it.
        std::ofstream(AccountFile("阿明")) << c.accountFile;
        const auto transport = Transport("阿明");
        const std::string poll = Online("online.poll", 2, std::string(32, 'c'));
        const CoinReply reply = Exchange(*transport, "阿明", poll);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.retry, c.retry);
        // The reply must be marked online like the poll it answers, although it tells of a
        // failure.
        EXPECT_TRUE(reply.online);
        EXPECT_EQ(reply.requestId, RequestId(poll));
        EXPECT_EQ(reply.message, c.message);
        // What it could not read it leaves as it was.
        EXPECT_EQ(ReadFile(AccountFile("阿明")), c.accountFile);
    }
}

// A stand-in for a broken or overloaded server: fixed answers to both endpoints.
TEST_F(CoinHttpTransportTest, AnswersTheTableCouldNotTakeBecomeFailuresOfTheRequest) {
    // The one registration body here that is complete. The check on the account file at the end of
    // the loop compares against it to tell whether an account should have been kept.
    const std::string registered = nlohmann::json{
        {"ok", true},
        {"account", std::string(32, 'a')},
        {"token",
         std::string(64, 'b')}}.dump();
    // Each row scripts both endpoints. Where registration fails, the coin answer is only a filler,
    // because without an account there is nothing to send the request with.
    const struct {
        const char* why;
        int registerStatus;
        std::string registerBody;
        int coinsStatus;
        std::string coinsBody;
        std::string message;
        bool retry;
    } cases[] = {
        {"a page that is not JSON", 201, registered, 200, "<html>proxy</html>",
         "金币服务的答复无效", true},
        {"a reply to another request", 201, registered, 200,
         R"({"ok":true,"requestId":"ffffffffffffffffffffffffffffffff"})", "金币服务的答复无效",
         true},
        {"an overloaded server", 201, registered, 503, "", "金币服务暂时不可用，请稍后", true},
        {"a refusal", 201, registered, 403, "", "金币服务拒绝了请求", false},
        {"a body too long", 201, registered, 413, "", "金币请求过长", false},
        {"registration while overloaded", 503, "", 200, "", "金币服务暂时不可用，请稍后", true},
        {"registration refused", 400, "", 200, "", "金币服务拒绝注册本机账号", false},
        {"a registration without a token", 201, R"({"ok":true,"account":"a"})", 200, "",
         "金币服务的注册答复无效", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        httplib::Server fake;
        fake.Post("/v1/register", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.registerStatus;
            response.set_content(c.registerBody, "application/json");
        });
        fake.Post("/v1/coins", [&](const httplib::Request&, httplib::Response& response) {
            response.status = c.coinsStatus;
            response.set_content(c.coinsBody, "application/json");
        });
        // Binding on this thread makes the port known before the serving thread starts, so the
        // address can be built without waiting for it.
        const int fakePort = fake.bind_to_any_port("127.0.0.1");
        std::thread serving([&fake] { fake.listen_after_bind(); });

        // Removes the account of the previous case; with it in place the transport would skip
        // registration and the registration rows would test nothing.
        std::filesystem::remove_all(AccountFile("阿明").parent_path());
        CoinHttpTransportSettings settings;
        settings.url = "http://127.0.0.1:" + std::to_string(fakePort);
        auto transport = Transport("阿明", settings);
        const std::string list = Online("online.list");
        const CoinReply reply = Exchange(*transport, "阿明", list);
        // Dropping the transport first closes its connection, so the server is not left holding a
        // client when it is stopped and joined.
        transport.reset();
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.retry, c.retry);
        EXPECT_EQ(reply.requestId, RequestId(list));
        EXPECT_EQ(reply.message, c.message);
        // An account is kept when registration worked, even if the coin request then failed. The
        // 403 row therefore leaves a file, while the row without a token leaves none.
        EXPECT_EQ(std::filesystem::exists(AccountFile("阿明")),
                  c.registerStatus == 201 && c.registerBody == registered);
        fake.stop();
        serving.join();
    }
}

// A coin server on loopback that registers every caller and answers each
// coin request with `answer`, given the request's identifier.
class FakeCoinServer {
  public:
    // Sets up both routes and binds the port before the thread starts, so Url() is usable as soon
    // as the constructor returns. The answer runs on the server's threads, so whatever it captures
    // must outlive this object and cope with being used from there.
    explicit FakeCoinServer(
        std::function<void(const std::string& requestId, httplib::Response&)> answerCoins)
        : answer(std::move(answerCoins)) {
        server.Post("/v1/register", [this](const httplib::Request&, httplib::Response& response) {
            ++registrations;
            response.status = 201;
            response.set_content(nlohmann::json{{"ok", true},
                                                {"account", std::string(32, 'a')},
                                                {"token", std::string(64, 'b')}}
                                     .dump(),
                                 "application/json");
        });
        server.Post("/v1/coins",
                    [this](const httplib::Request& request, httplib::Response& response) {
                        answer(RequestId(request.body), response);
                    });
        port = server.bind_to_any_port("127.0.0.1");
        serving = std::thread([this] { server.listen_after_bind(); });
    }
    // The thread must be joined before the members go, because its handlers reach them through
    // `this`. The same pointer is why copying is ruled out.
    ~FakeCoinServer() {
        server.stop();
        serving.join();
    }
    FakeCoinServer(const FakeCoinServer&) = delete;
    FakeCoinServer& operator=(const FakeCoinServer&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Counted on the server's threads and read by the test, hence atomic. Every caller is given
    // the same account, so this count is what reveals a second registration.
    std::atomic<int> registrations{0};

  private:
    std::function<void(const std::string&, httplib::Response&)> answer;
    httplib::Server server;
    int port = 0;
    std::thread serving;
};

// A carried-out reply to the request, padded with spaces to `size` bytes.
std::string Answered(const std::string& requestId, std::size_t size) {
    // JSON allows spaces after the value, so padding changes the length but not the meaning.
    // Taking the larger size keeps a small one from cutting the reply; a size of 0 gives it
    // unpadded.
    std::string reply = nlohmann::json{{"ok", true}, {"requestId", requestId}}.dump();
    reply.resize(std::max(size, reply.size()), ' ');
    return reply;
}

// Fixes the limit to the byte: 1,048,576 bytes are taken and 1,048,577 are not. The endless reply
// shows that reading stops at the limit and does not wait for the end.
TEST_F(CoinHttpTransportTest, AReplyPastOneMebibyteIsInvalidAndNotReadToItsEnd) {
    constexpr std::size_t mebibyte = 1024 * 1024;
    const struct {
        const char* why;
        std::function<void(const std::string&, httplib::Response&)> oversized;
        bool taken;
    } cases[] = {
        {"exactly one mebibyte",
         [](const std::string& id, httplib::Response& response) {
             response.set_content(Answered(id, mebibyte), "application/json");
         },
         true},
        {"one byte more",
         [](const std::string& id, httplib::Response& response) {
             response.set_content(Answered(id, mebibyte + 1), "application/json");
         },
         false},
        {"a reply without end",
         [](const std::string& id, httplib::Response& response) {
             response.set_chunked_content_provider(
                 "application/json", [id](std::size_t offset, httplib::DataSink& sink) {
                     // The first piece is already a full reply, so the endless padding is all that
                     // can make it invalid. After it, 16 pieces of 65,536 spaces make a mebibyte
                     // by themselves, which puts the total past the limit. The provider never says
                     // it is done, so the response ends when the client hangs up and the write
                     // fails.
                     const std::string piece =
                         offset == 0 ? Answered(id, 0) : std::string(65536, ' ');
                     return sink.write(piece.data(), piece.size());
                 });
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::atomic<int> asked{0};
        FakeCoinServer fake([&](const std::string& id, httplib::Response& response) {
            // Only the first coin request gets the answer under test. The next gets a normal one,
            // to show that the transport recovers.
            if (asked++ == 0) {
                c.oversized(id, response);
            } else {
                response.set_content(Answered(id, 0), "application/json");
            }
        });
        std::filesystem::remove_all(AccountFile("阿明").parent_path());
        CoinHttpTransportSettings settings;
        settings.url = fake.Url();
        auto transport = Transport("阿明", settings);

        const std::string list = Online("online.list");
        const CoinReply reply = Exchange(*transport, "阿明", list);
        EXPECT_EQ(reply.requestId, RequestId(list));
        EXPECT_EQ(reply.ok, c.taken);
        if (!c.taken) {
            EXPECT_TRUE(reply.retry);
            EXPECT_EQ(reply.message, "金币服务的答复无效");
        }
        // The same transport goes on with the next request.
        const std::string again = Online("online.list");
        EXPECT_TRUE(Exchange(*transport, "阿明", again).ok);
        transport.reset();
        // An invalid coin reply must not cost the player their account, so the second request has
        // to go out under the first registration.
        EXPECT_EQ(fake.registrations, 1);
    }
}

// Files this process writes stop at `bytes`, as on a full disk.
class FullDisk {
  public:
    // Going over the size limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored, the write fails with an error instead. Only the soft limit is lowered, since a
    // process may raise that again up to the hard limit. The limit covers every thread, including
    // the transport's.
    explicit FullDisk(rlim_t bytes) : handler(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() { Free(); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // Lifts the limit before restoring the handler, so there is no moment when a long write could
    // end the process. A second call, as from the destructor after an explicit one, sets the same
    // values again.
    void Free() {
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, handler);
    }

  private:
    void (*handler)(int);
    rlimit saved{};
};

TEST_F(CoinHttpTransportTest, AnAccountThatCannotBeSavedIsSaidAndNeverRegisteredTwice) {
    FakeCoinServer fake([](const std::string& id, httplib::Response& response) {
        response.set_content(Answered(id, 0), "application/json");
    });
    CoinHttpTransportSettings settings;
    settings.url = fake.Url();
    auto transport = Transport("阿明", settings);

    // The account and token alone are 32 and 64 characters, so 16 bytes cannot hold them and every
    // save fails. The guard is declared after the transport and is therefore lifted before the
    // transport is destroyed.
    FullDisk disk(16);
    // Each round is a new request, yet the account the server already gave must be held in memory
    // and only the saving tried again. Registering on every try would leave the count below at
    // more than 1.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const std::string list = Online("online.list");
        const CoinReply reply = Exchange(*transport, "阿明", list);
        EXPECT_EQ(reply.requestId, RequestId(list));
        EXPECT_FALSE(reply.ok);
        EXPECT_TRUE(reply.retry);
        EXPECT_EQ(reply.message, "无法保存本机金币账号");
    }
    disk.Free();
    EXPECT_TRUE(Exchange(*transport, "阿明", Online("online.list")).ok);
    EXPECT_EQ(fake.registrations, 1);
    const std::optional<CoinAccountFile::Account> kept =
        CoinAccountFile(AccountFile("阿明")).Find(CoinServerAddress::Parse(fake.Url()).Key());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->account, std::string(32, 'a'));
}

// Two transports with separate accounts share one server. Alice follows Bob's coming and going
// through polls that return the events since her last reply.
TEST_F(CoinHttpTransportTest, TwoMachinesMeetAtOneOnlineTable) {
    const auto alice = Transport("阿明");
    const auto bob = Transport("小雨");

    CoinReply a = Exchange(*alice, "阿明", Online("online.sit", 1));
    ASSERT_TRUE(a.ok) << a.message;
    ASSERT_TRUE(CoinReplyRules::ValidLobby(a));
    EXPECT_EQ(a.seat, 0);
    EXPECT_TRUE(a.host);
    CoinReply b = Exchange(*bob, "小雨", Online("online.sit", 1));
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_TRUE(CoinReplyRules::ValidLobby(b));
    EXPECT_EQ(b.seat, 1);
    EXPECT_FALSE(b.host);
    EXPECT_NE(b.seatToken, a.seatToken);

    // Passes on the last event number she has seen, so the reply holds just what came after it:
    // Bob sitting down, and not her own arrival.
    a = Exchange(*alice, "阿明", Online("online.poll", 1, a.seatToken, a.eventSeq));
    ASSERT_TRUE(a.ok) << a.message;
    ASSERT_TRUE(CoinReplyRules::ValidLobby(a));
    // Refers into the reply held by `a`, so it must not be used after `a` takes the next reply
    // further down.
    const LobbyTable& table = *a.tables[0];
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.seats[0]->nickname, "阿明");
    EXPECT_EQ(table.seats[1]->nickname, "小雨");
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0]->kind, "sat");
    EXPECT_EQ(a.events[0]->nickname, "小雨");

    b = Exchange(*bob, "小雨", Online("online.leave", 1, b.seatToken));
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(b.tableId, 0);
    // The seat token and event number now come from the previous poll's reply, as `a` was
    // overwritten by it. That is why this poll shows one event, the leaving, and not the earlier
    // sitting down again.
    a = Exchange(*alice, "阿明", Online("online.poll", 1, a.seatToken, a.eventSeq));
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0]->kind, "left");
    EXPECT_EQ(a.events[0]->nickname, "小雨");
    EXPECT_EQ(a.tables[0]->count, 1);
}

// Three clients meet the same self-made certificate: one is given it in its settings, one has only
// the system's store, and one has that store pointed at it through the environment.
TEST_F(CoinHttpTransportTest, HttpsTrustsTheGivenCertificatesAndNoOthers) {
    StopServer();
    const TestCertificate certificate = TestCertificate::Make(dir);
    Coin::CoinHttpSettings tls;
    tls.tlsCertificate = certificate.certificate.string();
    tls.tlsKey = certificate.key.string();
    StartServer(tls);
    const std::string url = "https://127.0.0.1:" + std::to_string(port);

    CoinHttpTransportSettings trusting;
    trusting.url = url;
    trusting.caCertificates = certificate.certificate.string();
    const auto alice = Transport("阿明", trusting);
    EXPECT_TRUE(Exchange(*alice, "阿明", Online("online.list")).ok);

    CoinHttpTransportSettings system;
    system.url = url;
    const auto bob = Transport("小雨", system);
    const CoinReply refused = Exchange(*bob, "小雨", Online("online.list"));
    EXPECT_FALSE(refused.ok);
    // Trying again would meet the same certificate, so the player is not offered a retry.
    EXPECT_FALSE(refused.retry);
    EXPECT_EQ(refused.message, "金币服务的证书无法验证");
    // The certificate is refused before anything is sent, so no account can have been registered
    // and no file written.
    EXPECT_FALSE(std::filesystem::exists(AccountFile("小雨")));

    // The system's trust store may be pointed elsewhere, as for any OpenSSL program.
    const char* saved = std::getenv("SSL_CERT_FILE");
    // Copied, because the pointer from getenv may no longer hold the old value once setenv has
    // changed the variable.
    const std::string before = saved != nullptr ? saved : "";
    // Set before the transport is built and put back only after the exchange, so it applies
    // whenever the store is loaded in between.
    setenv("SSL_CERT_FILE", certificate.certificate.c_str(), 1);
    const auto carol = Transport("小芳", system);
    const CoinReply trusted = Exchange(*carol, "小芳", Online("online.list"));
    // A variable that was unset is removed again and not left empty, so that later tests find the
    // environment as it was.
    if (saved != nullptr) {
        setenv("SSL_CERT_FILE", before.c_str(), 1);
    } else {
        unsetenv("SSL_CERT_FILE");
    }
    EXPECT_TRUE(trusted.ok) << trusted.message;
}

TEST_F(CoinHttpTransportTest, ClosingCutsARequestThatGetsNoAnswer) {
    // A server that takes the connection and never says a word.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname reads it back
    // below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(silent, 4), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);

    CoinHttpTransportSettings settings;
    settings.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    // Twice the 60 seconds allowed for closing below, so a pass means that closing cut the wait
    // short and not that the timeout ran out.
    settings.replyTimeoutSeconds = 120;
    auto transport = Transport("阿明", settings);
    transport->Send(Online("online.list"));
    pollfd waiting{silent, POLLIN, 0};
    // Waits for the connection to arrive, so the transport is closed in the middle of a request
    // and not before it began.
    ASSERT_EQ(poll(&waiting, 1, 20000), 1);
    const int connection = accept(silent, nullptr, nullptr);

    const auto closing = std::chrono::steady_clock::now();
    transport.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(60));
    // The cut request must not be delivered as a late reply while the transport is being
    // destroyed.
    EXPECT_TRUE(replies.empty());
    close(connection);
    close(silent);
}

// Passes bytes between clients and a server, and on request hangs up on the
// next thing a client sends over a connection it already used: a kept-alive
// connection the server closed just as the request went out.
class DroppingProxy {
  public:
    // The port is chosen by the system and stored before the thread starts. The pipe exists so
    // that the destructor can wake the thread out of poll at once instead of waiting up to a
    // second.
    explicit DroppingProxy(int serverPort) : target(serverPort) {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(listener, 16);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        pipe(wake);
        worker = std::thread([this] { Run(); });
    }
    // The flag is set before the wake-up byte, so the woken thread sees it. The links belong to
    // the thread while it runs, so they are closed only after the join.
    ~DroppingProxy() {
        stopping = true;
        write(wake[1], "x", 1);
        worker.join();
        for (const auto& link : links) {
            close(link.client);
            close(link.server);
        }
        close(listener);
        close(wake[0]);
        close(wake[1]);
    }

    int port = 0;
    // Set by the test and cleared by the proxy as it hangs up, so finding it false afterwards
    // proves that the drop took place.
    std::atomic<bool> dropNext{false};
    std::atomic<int> connections{0};

  private:
    struct Link {
        int client = -1;
        int server = -1;
        // Becomes true once the server's side has become readable and been passed on. Until then
        // the link is new and dropNext leaves it alone.
        bool used = false;
    };

    // Watches the listener, the pipe and both ends of every link, and builds that list afresh on
    // each pass. Link i has its client at 2 + 2i and its server at 3 + 2i, so link 1 is found at 4
    // and 5. These places match only while the links stay unchanged during the pass.
    void Run() {
        while (!stopping) {
            std::vector<pollfd> watched{{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
            for (const Link& link : links) {
                watched.push_back({link.client, POLLIN, 0});
                watched.push_back({link.server, POLLIN, 0});
            }
            if (poll(watched.data(), watched.size(), 1000) <= 0) {
                continue;
            }
            if (watched[0].revents & POLLIN) {
                Link link{accept(listener, nullptr, nullptr), socket(AF_INET, SOCK_STREAM, 0)};
                sockaddr_in server{};
                server.sin_family = AF_INET;
                server.sin_port = htons(static_cast<std::uint16_t>(target));
                server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                connect(link.server, reinterpret_cast<sockaddr*>(&server), sizeof server);
                links.push_back(link);
                connections += 1;
                // The new link has no entry in this pass's list, so going on would read past its
                // end. Data waiting on other links is reported again by the next poll.
                continue;
            }
            for (std::size_t i = 0; i < links.size(); ++i) {
                Link& link = links[i];
                const bool fromClient = watched[2 + 2 * i].revents & (POLLIN | POLLHUP);
                const bool fromServer = watched[3 + 2 * i].revents & (POLLIN | POLLHUP);
                // The order of the conditions matters: the flag is taken only when a used link has
                // something from its client, so a new connection cannot use it up. A drop also
                // skips the forwarding, which means the server never sees those bytes.
                if ((fromClient && link.used && dropNext.exchange(false)) ||
                    (fromClient && !Forward(link.client, link.server)) ||
                    (fromServer && !Forward(link.server, link.client))) {
                    close(link.client);
                    close(link.server);
                    links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
                    // Erasing shifts the later links away from their places in the list, so the
                    // pass ends here and the next poll starts with a matching one.
                    break;
                }
                if (fromServer) {
                    link.used = true;
                }
            }
        }
    }

    // Reads once for each readiness, so it does not block waiting for more. The end of the stream,
    // an error or a short send all return false, on which the caller closes the link. The bytes
    // pass unread, so TLS runs between client and server and the server's certificate still
    // reaches the client. MSG_NOSIGNAL turns a closed peer into an error instead of a signal.
    static bool Forward(int from, int to) {
        char chunk[16384];
        const ssize_t n = read(from, chunk, sizeof chunk);
        return n > 0 && send(to, chunk, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
    }

    int target;
    int listener = -1;
    int wake[2] = {-1, -1};
    std::atomic<bool> stopping{false};
    std::vector<Link> links;
    std::thread worker;
};

TEST_F(CoinHttpTransportTest, AKeptAliveConnectionFoundClosedIsTriedOnceMoreWithTheSameRequest) {
    StopServer();
    const TestCertificate certificate = TestCertificate::Make(dir);
    Coin::CoinHttpSettings tls;
    tls.tlsCertificate = certificate.certificate.string();
    tls.tlsKey = certificate.key.string();
    StartServer(tls);
    DroppingProxy proxy(port);
    CoinHttpTransportSettings settings;
    settings.url = "https://127.0.0.1:" + std::to_string(proxy.port);
    settings.caCertificates = certificate.certificate.string();
    const auto alice = Transport("阿明", settings);
    // A whole exchange first, so that the transport holds a connection the proxy counts as used;
    // the drop needs one.
    const CoinReply dealt = Exchange(
        *alice, "阿明",
        CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {}));
    ASSERT_TRUE(dealt.ok) << dealt.message;
    const int before = proxy.connections;

    proxy.dropNext = true;
    const CoinReply again = Exchange(*alice, "阿明", Online("online.list"));
    EXPECT_TRUE(again.ok) << again.message;
    EXPECT_FALSE(proxy.dropNext);
    // One connection more means that the second try opened a fresh one and that there was no
    // third.
    EXPECT_EQ(proxy.connections, before + 1);

    // Both tries gone: the player hears that the service cannot be reached.
    StopServer();
    // The proxy still accepts clients, but its own connect to the stopped server fails, so a new
    // link has nowhere to forward to and is closed as well.
    proxy.dropNext = true;
    const CoinReply lost = Exchange(*alice, "阿明", Online("online.list"));
    EXPECT_FALSE(lost.ok);
    EXPECT_EQ(lost.message, "无法连接金币服务，请检查网络");
}

// Starts a server with its own limits for each row and looks at the sentence of the first refusal,
// whichever request meets it.
TEST_F(CoinHttpTransportTest, LimitsAndInvitationsAreToldInSentences) {
    const struct {
        const char* why;
        bool invitationOnly;
        bool invited;
        int registrationsPerHour;
        double requestsPerSecond;
        std::string message;
        bool retry;
    } cases[] = {
        {"requests beyond the account's limit", false, false, 5, 0.1,
         "金币请求过于频繁，请稍后重试", true},
        {"no invitation where one is needed", true, false, 5, 10,
         "金币服务只接受受邀玩家注册，请向服务器管理员索取邀请码", false},
        {"registrations beyond the address's limit", false, false, 1, 10,
         "本机地址注册账号过于频繁，请过一小时再试", false},
        {"an invited player", true, true, 5, 10, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        StopServer();
        Coin::CoinHttpSettings limited;
        limited.invitationOnly = c.invitationOnly;
        limited.registrationsPerHour = c.registrationsPerHour;
        limited.accountRequestsPerSecond = c.requestsPerSecond;
        StartServer(limited);
        // Without their old account files both players have to register with this row's server,
        // which is what the invitation and address limits act on.
        std::filesystem::remove_all(dir / "config-阿明");
        std::filesystem::remove_all(dir / "config-小雨");
        CoinHttpTransportSettings settings;
        if (c.invited) {
            // Made after StartServer, so that the invitation comes from the accounts in use for
            // this row.
            settings.invitation = accounts->NewInvitation(utc);
        }
        const auto alice = Transport("阿明", settings);
        const CoinReply first = Exchange(*alice, "阿明", Online("online.list"));
        // Starts as a copy of the first reply, so a row refused at once, like the one without an
        // invitation, goes through the same checks below.
        CoinReply second = first;
        if (first.ok) {
            // A second player from the same address, or a second request of the first.
            const auto bob = Transport("小雨", settings);
            // With one registration an hour, Bob is the second to register from the loopback
            // address and is refused. In the other rows he sends nothing and Alice asks again
            // under the account she has.
            second = c.registrationsPerHour == 1 ? Exchange(*bob, "小雨", Online("online.list"))
                                                 : Exchange(*alice, "阿明", Online("online.list"));
        }
        // An empty message marks the row that should succeed, so one column gives both the outcome
        // and the sentence.
        EXPECT_EQ(second.ok, c.message.empty()) << second.message;
        EXPECT_EQ(second.message, c.message);
        EXPECT_EQ(second.retry, c.retry);
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
