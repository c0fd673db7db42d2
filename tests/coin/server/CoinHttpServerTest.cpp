/*
 * Drives a running coin server over HTTP and compares what comes back with what the service itself
 * says. Most tests register players, send request texts with their bearer credentials through
 * Coins, and read the replies with CoinReplyReader. Calling Handle on the same service, or sending
 * one text twice, shows whether a request reached the service and under which account, because a
 * repeated round start is marked as replayed. Refusals made by the HTTP layer show as status
 * codes, while those of the service arrive with status 200 and ok false.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "coin/CoinWire.h"
#include "coin/SecureToken.h"
#include "coin/server/AccessToken.h"
#include "coin/server/CoinServerFixture.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/controller/CoinRequestWriter.h"

namespace SorrelDesktop::Coin::Testing {
namespace {

using Json = nlohmann::json;

// Asks for the lobby, with no table, seat or round named. The identifier is new on each call, so a
// test that compares replies must keep the text and reuse it.
std::string ListRequest() {
    return CoinRequestWriter::Online("online.list", CoinRequestWriter::NewRequestId(), 0, "", "", 0,
                                     0, "");
}

// A new identifier on each call means a new round; a test of resending keeps the string instead of
// calling this again.
std::string StartRequest() {
    return CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(), "", 0, 0, {});
}

TEST_F(CoinServerTest, ARegisteredPlayerIsAnsweredAsTheServiceAnswersThatAccount) {
    const Player alice = Register("阿明");
    const Player bob = Register("小雨");
    EXPECT_TRUE(SecureToken::IsHex(alice.account));
    EXPECT_TRUE(AccessToken::WellFormed(alice.token));
    EXPECT_NE(alice.account, bob.account);
    EXPECT_NE(alice.token, bob.token);

    // A reply without chance in it: a twin service over its own file gives the same text.
    CoinService twin(ServiceOptions(dir / "twin.sqlite"));
    // One text for both services, so that a difference in the replies cannot come from the
    // request.
    const std::string list = ListRequest();
    httplib::Result result = Coins(alice.Bearer(), list);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(result->body, twin.Handle({alice.account, "阿明"}, list, now));

    // A dealt round: the reply sent is the one the service keeps for that account.
    const std::string start = StartRequest();
    result = Coins(alice.Bearer(), start);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    const CoinReply dealt = CoinReplyReader::Read(result->body);
    EXPECT_TRUE(dealt.ok) << dealt.message;
    EXPECT_EQ(dealt.coins, 10000);
    // The service has already answered this text over HTTP, so asking it directly gives the kept
    // reply, marked as replayed. A different account or nickname passed on by the server would
    // show here.
    EXPECT_EQ(service->Handle({alice.account, "阿明"}, start, now),
              CoinWire::Replayed(result->body));

    // The same text from another player is that player's own request.
    result = Coins(bob.Bearer(), start);
    ASSERT_TRUE(result);
    const CoinReply other = CoinReplyReader::Read(result->body);
    EXPECT_TRUE(other.ok);
    // The identifier is the one Alice used, so identifiers count per account and not across the
    // server.
    EXPECT_FALSE(other.replayed);
    EXPECT_NE(other.roundId, dealt.roundId);
}

// Computer seats that search take their time on a thread of their own; the
// replies are the same as any round's.
TEST_F(CoinServerTest, ARoundAtTheExpertLevelIsPlayedThroughTheServer) {
    const Player alice = Register("阿明");
    httplib::Result result =
        Coins(alice.Bearer(), CoinRequestWriter::Round("start", CoinRequestWriter::NewRequestId(),
                                                       "", 0, 0, {}, "expert"));
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    const CoinReply dealt = CoinReplyReader::Read(result->body);
    ASSERT_TRUE(dealt.ok) << dealt.message;

    // Asks for the round again by its identifier and revision, under a new request identifier, so
    // the answer is worked out and not replayed.
    result =
        Coins(alice.Bearer(), CoinRequestWriter::Round("sync", CoinRequestWriter::NewRequestId(),
                                                       dealt.roundId, dealt.revision, 0, {}));
    ASSERT_TRUE(result);
    const CoinReply synced = CoinReplyReader::Read(result->body);
    EXPECT_TRUE(synced.ok) << synced.message;
    EXPECT_EQ(synced.roundId, dealt.roundId);
    // The lobby, answered on the event loop, is answered as before.
    result = Coins(alice.Bearer(), ListRequest());
    ASSERT_TRUE(result);
    EXPECT_TRUE(CoinReplyReader::Read(result->body).ok);
}

TEST_F(CoinServerTest, RequestsWithoutAValidCredentialGet401AndNeverReachTheService) {
    const Player alice = Register("阿明");
    const Player bob = Register("小雨");
    std::string changed = alice.token;
    // Swaps one digit for another hex digit, so the token keeps its form and fails only because it
    // is not Alice's.
    changed[10] = changed[10] == '0' ? '1' : '0';
    std::string upper = alice.token;
    for (char& c : upper) {
        // Raises the letters a to f alone: 'c' becomes 'C' and digits stay. The value read as hex
        // is the same, yet the credential must be refused.
        c = c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Each row spoils the credential in one way. Some break its form; others are well formed but
    // pair an account with a token that is not its own.
    const struct {
        const char* why;
        std::string authorization;
    } cases[] = {
        {"no credential", ""},
        {"another scheme", "Basic " + alice.account + "." + alice.token},
        {"no account", "Bearer " + alice.token},
        {"one digit changed", "Bearer " + alice.account + "." + changed},
        {"another player's token", "Bearer " + alice.account + "." + bob.token},
        {"an unknown account", "Bearer " + SecureToken::NewHex() + "." + alice.token},
        {"upper case", "Bearer " + alice.account + "." + upper},
        {"cut short", "Bearer " + alice.account + "." + alice.token.substr(0, 63)},
        {"one digit more", "Bearer " + alice.account + "." + alice.token + "0"},
        {"the account alone", "Bearer " + alice.account},
    };
    // The same start goes with every bad credential and later with the good one, which is what
    // makes the replay check at the end possible.
    const std::string start = StartRequest();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const httplib::Result result = Coins(c.authorization, start);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 401);
        // rfind from position 0 finds the text only at the very start, so this checks the prefix.
        EXPECT_EQ(result->get_header_value("WWW-Authenticate").rfind("Bearer", 0), 0u);
        // Refusals carry a JSON body too, so a client can read ok whatever the status.
        EXPECT_FALSE(Json::parse(result->body).at("ok").get<bool>());
    }

    // Had any of them reached the service as alice, this would be a replay.
    const httplib::Result first = Coins(alice.Bearer(), start);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const CoinReply reply = CoinReplyReader::Read(first->body);
    EXPECT_TRUE(reply.ok);
    EXPECT_FALSE(reply.replayed);

    // The scheme's name is not case-sensitive.
    const httplib::Result lower = Coins("bearer " + alice.account + "." + alice.token, start);
    ASSERT_TRUE(lower);
    EXPECT_EQ(lower->status, 200);
}

TEST_F(CoinServerTest, ManyPlayersAtOnceOnOneServingThreadEachGetTheirOwnReplies) {
    // The server of SetUp is replaced by one with a single serving thread, where a mix-up between
    // waiting clients would show. The registration limit is set to the number of players, as they
    // all come from one loopback address.
    StopServer();
    constexpr int Players = 12;
    constexpr int Polls = 8;
    CoinHttpSettings settings;
    settings.threads = 1;
    settings.registrationsPerHour = Players;
    StartServer(settings);
    std::vector<Player> players;
    for (int i = 0; i < Players; ++i) {
        players.push_back(Register("玩家" + std::to_string(i)));
    }
    const std::string list = ListRequest();
    // Sized before the threads start: each client then writes only to its own element, and no lock
    // is needed.
    std::vector<std::vector<std::string>> polled(Players);
    std::vector<std::string> dealt(Players);
    std::vector<std::string> replayed(Players);
    std::vector<int> refused(Players);
    std::vector<std::thread> clients;
    for (int i = 0; i < Players; ++i) {
        clients.emplace_back([&, i] {
            const Player& player = players[static_cast<std::size_t>(i)];
            const std::string start = StartRequest();
            // Turns a lost or refused answer into a text that equals no expected reply, so the
            // checks after the join report it.
            const auto body = [](const httplib::Result& result) {
                return result && result->status == 200 ? result->body : std::string("failed");
            };
            dealt[i] = CoinReplyReader::Read(body(Coins(player.Bearer(), start))).roundId;
            for (int poll = 0; poll < Polls; ++poll) {
                polled[i].push_back(body(Coins(player.Bearer(), list)));
                // Few enough that the address's refusals stay under their limit.
                if (poll % 4 != 0) {
                    continue;
                }
                // A valid account with the next player's valid token, the last player taking the
                // first one's. It must be refused even while that other player is being served.
                const httplib::Result wrong = Coins(
                    "Bearer " + player.account + "." + players[(i + 1) % Players].token, list);
                refused[i] += wrong && wrong->status == 401 ? 1 : 0;
            }
            // Sent after all the polls, so the kept reply has to survive the traffic of the other
            // clients.
            const CoinReply again = CoinReplyReader::Read(body(Coins(player.Bearer(), start)));
            replayed[i] = again.replayed ? again.roundId : "not replayed";
        });
    }
    // The results are read only once every client has finished writing them.
    for (std::thread& client : clients) {
        client.join();
    }
    for (int i = 0; i < Players; ++i) {
        SCOPED_TRACE(i);
        const Player& player = players[static_cast<std::size_t>(i)];
        EXPECT_FALSE(dealt[i].empty());
        EXPECT_EQ(replayed[i], dealt[i]);
        // Polls 0 and 4 of the eight also sent a wrong credential, which makes 2 refusals each and
        // 24 in all.
        EXPECT_EQ(refused[i], Polls / 4);
        // List replies carry no mark of a replay, so eight sends of one text and this direct call
        // must all give the same body.
        const std::string expected = service->Handle({player.account, player.nickname}, list, now);
        EXPECT_EQ(polled[i], std::vector<std::string>(Polls, expected));
    }
}

TEST_F(CoinServerTest, BodiesOverTheLimitAreRefusedBeforeTheService) {
    const Player alice = Register("阿明");
    // Spaces have the right size but are no request, so the answer tells who refused: the service
    // at the limit, the HTTP layer one byte above it.
    const std::string atLimit(CoinHttpServer::MaxBodyBytes, ' ');
    const std::string over(CoinHttpServer::MaxBodyBytes + 1, ' ');

    // At the limit the service reads it, and refuses it in its own words.
    httplib::Result result = Coins(alice.Bearer(), atLimit);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(CoinReplyReader::Read(result->body).ok);

    result = Coins(alice.Bearer(), over);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);
    EXPECT_FALSE(Json::parse(result->body).at("ok").get<bool>());

    // The limit holds for registration too, where no credential is asked for.
    result = Client()->Post("/v1/register", over, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 413);

    // Bodies whose size is not known up front are not read at all.
    httplib::Headers headers{{"Authorization", alice.Bearer()}};
    const std::string chunk(1024, ' ');
    // A content provider without a length makes the client send the body in chunks, with no
    // Content-Length to check.
    result = Client()->Post(
        "/v1/coins", headers,
        [&chunk, sent = 0](size_t, httplib::DataSink& sink) mutable {
            // Writes eight chunks, 8192 bytes in all, and ends the body on the ninth call.
            if (sent++ < 8) {
                return sink.write(chunk.data(), chunk.size());
            }
            sink.done();
            return true;
        },
        "application/json");
    // The refusal may be lost when the server hangs up on the rest of the body.
    EXPECT_TRUE(!result || result->status == 411);
    // The length is known this time and the credential is still in the headers, so what is left to
    // refuse is the encoding.
    headers.emplace("Content-Encoding", "gzip");
    result = Client()->Post("/v1/coins", headers, "\x1f\x8b", "application/json");
    EXPECT_TRUE(!result || result->status == 415);
}

TEST_F(CoinServerTest, ARequestSentAgainIsAnsweredAgainAndAppliedOnce) {
    const Player alice = Register("阿明");
    const std::string start = StartRequest();
    const httplib::Result first = Coins(alice.Bearer(), start);
    // The same text and so the same identifier, as when a client has lost the first answer.
    const httplib::Result again = Coins(alice.Bearer(), start);
    ASSERT_TRUE(first);
    ASSERT_TRUE(again);
    // Apart from the mark of a replay, the second answer must be the first one byte for byte.
    EXPECT_EQ(again->body, CoinWire::Replayed(first->body));
    const CoinReply dealt = CoinReplyReader::Read(first->body);
    ASSERT_TRUE(dealt.ok);
    EXPECT_TRUE(CoinReplyReader::Read(again->body).replayed);

    // Still the first round: a second start would have dealt another.
    const httplib::Result sync =
        Coins(alice.Bearer(), CoinRequestWriter::Round("sync", CoinRequestWriter::NewRequestId(),
                                                       dealt.roundId, dealt.revision, 0, {}));
    ASSERT_TRUE(sync);
    const CoinReply synced = CoinReplyReader::Read(sync->body);
    EXPECT_TRUE(synced.ok) << synced.message;
    EXPECT_EQ(synced.roundId, dealt.roundId);
    ASSERT_TRUE(synced.game && dealt.game);
    // The fixture's seed moves on with every deal, so an equal hand means that no second deal took
    // its place.
    EXPECT_EQ(synced.game->hand0, dealt.game->hand0);
}

TEST_F(CoinServerTest, RegistrationTakesANicknameOfBoundedLength) {
    // The bound is inclusive, 64 bytes passing and 65 not. A missing body or field is accepted,
    // but a body that is present must be a JSON object and its nickname a text.
    const struct {
        const char* why;
        std::string body;
        int status;
    } cases[] = {
        {"a nickname", R"({"nickname":"阿明"})", 201},
        {"no body: the default name", "", 201},
        {"no nickname field", "{}", 201},
        {"64 bytes", Json{{"nickname", std::string(64, 'a')}}.dump(), 201},
        {"65 bytes", Json{{"nickname", std::string(65, 'a')}}.dump(), 400},
        {"not JSON", "nickname=阿明", 400},
        {"not an object", R"(["阿明"])", 400},
        {"not a text", R"({"nickname":7})", 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const httplib::Result result = Client()->Post("/v1/register", c.body, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        const Json body = Json::parse(result->body);
        EXPECT_EQ(body.at("ok").get<bool>(), c.status == 201);
        // A credential is handed out on success and at no other time.
        EXPECT_EQ(body.contains("token"), c.status == 201);
    }
    // The path exists for POST; another method on it is answered as not found.
    const httplib::Result other = Client()->Get("/v1/coins");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 404);
}

TEST_F(CoinServerTest, AccountsOutliveTheServerAndOnlyTheTokensDigestIsStored) {
    const Player alice = Register("阿明");
    // The stores are closed before their contents are read, so nothing is still waiting to be
    // written.
    StopServer();

    std::string stored;
    if (testDatabase) {
        // Joins all columns of all rows into one text, so a token kept in any column would be
        // found.
        const PgRows rows =
            PgConnection(testDatabase->Conninfo())
                .Run("SELECT string_agg(row_to_json(players)::text, ' ') FROM players");
        stored = rows.Text(0, 0);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // Matching the start of the name also takes in the files SQLite may keep beside the
        // database, such as its journal.
        if (entry.path().filename().string().rfind("players.sqlite", 0) == 0) {
            std::ifstream in(entry.path(), std::ios::binary);
            stored.append(std::istreambuf_iterator<char>(in), {});
        }
    }
    // Finding the account and the digest shows that the search looks in the right place; without
    // them, not finding the token would prove nothing.
    EXPECT_NE(stored.find(alice.account), std::string::npos);
    EXPECT_NE(stored.find(AccessToken::Hash(alice.token)), std::string::npos);
    EXPECT_EQ(stored.find(alice.token), std::string::npos);

    // New objects open the same data, and the old token must still be good.
    StartServer();
    const httplib::Result result = Coins(alice.Bearer(), ListRequest());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    // The request carries no nickname, so this one was read back from the store.
    EXPECT_EQ(CoinReplyReader::Read(result->body).nickname, "阿明");
}

TEST_F(CoinServerTest, StoppingEndsServingAndMayBeRepeated) {
    EXPECT_TRUE(server->Serving());
    server->Stop();
    EXPECT_FALSE(server->Serving());
    // A result without a response converts to false: nothing answers on the port any more.
    EXPECT_FALSE(Client()->Post("/v1/register", "", "application/json"));
    server->Stop();
}

}  // namespace
}  // namespace SorrelDesktop::Coin::Testing
