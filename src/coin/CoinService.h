#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "coin/ReplyCache.h"
#include "doudizhu/search/SearchPlayer.h"

namespace SorrelDesktop::Coin {

// Who sends a request: the account whose coins it uses (for the program's own
// player the local account; for a network server the authenticated peer) and
// the name shown at online tables (blank reads "玩家").
struct CoinCaller {
    std::string account;
    std::string nickname;
};

class CoinStore;

struct CoinServiceOptions {
    // The SQLite file; empty means SqliteCoinStore::DefaultPath() (XDG data dir).
    std::string databasePath;
    // Whose requests Handle(request, now) answers.
    CoinCaller localPlayer{"local", ""};
    // Online tables, numbered 1 to tableCount (1 to 100).
    int tableCount = 20;
    // UTC wall clock in seconds since 1970 (the daily grant); default: the system clock.
    std::function<std::int64_t()> utcSeconds;
    // Seeds of the dealing generator; default: the operating system's generator.
    std::function<std::uint32_t()> dealSeed;
    // For a server that calls from many threads: settlements share syncs.
    bool groupCommit = false;
    // Seconds per turn of the online tables in turn: table n takes entry
    // (n − 1) mod size, so by default every third table is a slow one.
    std::vector<int> turnSeconds{30, 30, 60};
    // Another store instead of that file (a database several servers share);
    // called again after it raised CoinStoreError.
    std::function<std::unique_ptr<CoinStore>()> openStore = nullptr;
    // How the computer seats of a round started at "expert" search; the seed
    // is the round's own.
    SearchSettings expertSearch{};
};

class CoinAccounts;
class CoinRequest;
class ComputerRounds;
class OnlineLobby;
class SharedRequests;

// The coin service: answers a request text of the coin protocol with a reply
// text, keeps balances and settlements in a CoinStore, runs rounds against the
// computer and the online tables. `now` is the caller's clock in seconds; it
// only needs to grow. Safe to call from several threads: requests of one
// account take turns, those of different accounts run side by side.
class CoinService {
  public:
    explicit CoinService(CoinServiceOptions options = {});
    ~CoinService();
    CoinService(const CoinService&) = delete;
    CoinService& operator=(const CoinService&) = delete;

    // Takes the reply text: at once, or from the thread that put a
    // settlement on disk.
    using Answer = std::function<void(std::string)>;

    std::string Handle(const std::string& request, double now);
    std::string Handle(const CoinCaller& caller, const std::string& request, double now);
    // Answers without holding the calling thread while a settlement of the
    // reply waits for the disk (with group commit).
    void Handle(const CoinCaller& caller, const std::string& request, double now,
                const Answer& answer);

    // Online tables: ends card previews and acts for players whose time ran
    // out. Call it regularly (every frame is fine); requests also catch up.
    void Tick(double now);

    // Whether answering this request of the account may make computer seats
    // search (a round at the expert level), so that a server gives it a
    // thread that may wait rather than one serving many connections. Cheap,
    // and only a guess: a wrong answer costs time, never a reply.
    bool MaySearch(const std::string& account, const std::string& request);
    // Whether answering this request only reads (a lobby list), so that a
    // server may wait for its credential without holding its thread; the
    // rest run their transactions on that thread anyway. Cheap, and only a
    // guess: a wrong answer costs time, never a reply.
    static bool OnlyReads(const std::string& request);
    // Whether this request plays a round against the computer, whose
    // credential a shared store may read in the request's own transaction.
    // Cheap, and only a guess: a wrong answer costs time, never a reply.
    static bool AgainstTheComputer(const std::string& request);

  private:
    struct Parts;

    // Opens the store on first use, and again after it could not be opened.
    bool Open();
    // A request that changes something, on a store several servers share:
    // its round or table and its kept reply are in one transaction.
    void HandleShared(SharedRequests& shared, const CoinRequest& request,
                      const std::string& account, const std::string& nickname,
                      const std::string& text, double now, const Answer& answer);
    std::mutex& AccountLock(const std::string& account);

    static constexpr std::size_t AccountLocks = 1024;

    std::mutex openMutex;
    CoinServiceOptions options;
    std::unique_ptr<Parts> parts;
    // The parts once opened, for readers that take no lock.
    std::atomic<Parts*> opened{nullptr};
    ReplyCache replies;
    std::array<std::mutex, AccountLocks> accountLocks;
};

}  // namespace SorrelDesktop::Coin
