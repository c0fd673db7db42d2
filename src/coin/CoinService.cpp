#include "coin/CoinService.h"

#include <chrono>
#include <future>
#include <unordered_set>

#include "base/OnlineName.h"
#include "base/SecureRandom.h"
#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/ComputerRounds.h"
#include "coin/MemoryRounds.h"
#include "coin/OnlineLobby.h"
#include "coin/SharedRounds.h"
#include "coin/SqliteCoinStore.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr std::size_t MaxAccountLength = 128;

std::string Refusal(const std::string& requestId, bool online, const std::string& message,
                    bool retry) {
    WireReceipt reply;
    reply.online = online;
    reply.retry = retry;
    reply.requestId = requestId;
    reply.message = message;
    return CoinWire::Receipt(reply);
}

bool MayRetry(const std::string& reply) {
    return reply.rfind("{\"ok\":false,\"retry\":true", 0) == 0;
}

std::int64_t SystemUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::uint32_t DeviceSeed() {
    return SecureRandom::Word();
}

// The answer to a request identifier seen before: the reply it got, or a
// refusal when it came with another request.
std::string Repeated(const CoinRequest& request, bool sameRequest, const std::string& reply) {
    return sameRequest
               ? CoinWire::Replayed(reply)
               : Refusal(request.requestId, request.online, "请求标识已被另一个请求使用。", false);
}

// Kinds that change nothing: asked again, they are answered afresh.
bool ReadOnly(const std::string& kind) {
    return kind == "online.poll" || kind == "online.list" || kind == "sync";
}

}  // namespace

struct CoinService::Parts {
    Parts(std::unique_ptr<CoinStore> store, const CoinServiceOptions& options)
        : accounts(std::move(store), options.utcSeconds),
          computer(accounts, options.dealSeed, options.expertSearch),
          lobby(options.tableCount, accounts, options.dealSeed, options.turnSeconds) {}

    // The rounds of a store that is this program's alone; outlives the
    // store, whose writer may still finish a settlement of one.
    MemoryRounds rounds;
    CoinAccounts accounts;
    ComputerRounds computer;
    OnlineLobby lobby;
    // Accounts whose round, when last seen here, was at the expert level
    // (a shared store): only a guess for MaySearch, never for a reply.
    std::mutex expertMutex;
    std::unordered_set<std::string> expertAccounts;
};

CoinService::CoinService(CoinServiceOptions serviceOptions) : options(std::move(serviceOptions)) {
    if (!options.utcSeconds) {
        options.utcSeconds = SystemUtc;
    }
    if (!options.dealSeed) {
        options.dealSeed = DeviceSeed;
    }
    options.localPlayer.nickname = OnlineName::Clean(options.localPlayer.nickname);
    std::lock_guard lock(openMutex);
    Open();
}

CoinService::~CoinService() = default;

bool CoinService::Open() {
    if (parts) {
        return true;
    }
    try {
        std::unique_ptr<CoinStore> store;
        if (options.openStore) {
            store = options.openStore();
        } else {
            if (options.databasePath.empty()) {
                options.databasePath = SqliteCoinStore::DefaultPath();
            }
            store = std::make_unique<SqliteCoinStore>(options.databasePath, options.utcSeconds(),
                                                      options.groupCommit);
        }
        parts = std::make_unique<Parts>(std::move(store), options);
        opened.store(parts.get(), std::memory_order_release);
    } catch (const CoinStoreError&) {
        return false;
    }
    return true;
}

std::string CoinService::Handle(const std::string& request, double now) {
    return Handle(options.localPlayer, request, now);
}

std::string CoinService::Handle(const CoinCaller& caller, const std::string& text, double now) {
    std::promise<std::string> replied;
    std::future<std::string> reply = replied.get_future();
    Handle(caller, text, now,
           [&replied](std::string answer) { replied.set_value(std::move(answer)); });
    return reply.get();
}

void CoinService::Handle(const CoinCaller& caller, const std::string& text, double now,
                         const Answer& answer) {
    CoinRequest::Parsed parsed = CoinRequest::Parse(text);
    if (const auto* refused = std::get_if<CoinRequest::Refusal>(&parsed)) {
        answer(Refusal(refused->requestId, refused->online, refused->message, false));
        return;
    }
    const CoinRequest& request = std::get<CoinRequest>(parsed);
    if (caller.account.empty() || caller.account.size() > MaxAccountLength) {
        answer(Refusal(request.requestId, request.online, "账号无效。", false));
        return;
    }
    const std::string nickname = OnlineName::Clean(caller.nickname);

    const std::string family = request.online ? "online" : "computer";
    std::lock_guard lock(AccountLock(caller.account));
    // Once open, the parts stay: only the first requests take the lock.
    Parts* ready = opened.load(std::memory_order_acquire);
    if (ready == nullptr) {
        std::lock_guard opening(openMutex);
        if (!Open()) {
            answer(Refusal(request.requestId, request.online,
                           "金币数据暂时无法打开，可能正被另一个程序使用，请稍后重试。", true));
            return;
        }
        ready = parts.get();
    }
    // A store several servers share keeps the replies itself (HandleShared).
    if (ready->accounts.Shared() == nullptr) {
        if (const auto earlier =
                replies.Find(caller.account, family, request.requestId, text, now)) {
            answer(Repeated(request, earlier->sameRequest, earlier->reply));
            return;
        }
    }
    // Polls and lists change nothing: on a shared store they stay off the
    // account's row, so that they never wait for its other requests.
    SharedRequests* shared =
        request.online && ReadOnly(request.kind) ? nullptr : ready->accounts.Shared();
    // A failure that may be retried is worked out afresh when the request comes again.
    const bool keep = !ReadOnly(request.kind);
    // Made as an Answer at once: a lambda would be copied, texts and all, into one.
    const Answer kept = [this, keep, account = caller.account, family,
                         requestId = request.requestId, text, now, answer](std::string reply) {
        if (keep && !MayRetry(reply)) {
            replies.Store(account, family, requestId, text, reply, now);
        }
        answer(std::move(reply));
    };
    try {
        if (shared != nullptr) {
            HandleShared(*shared, request, caller.account, nickname, text, now, answer);
        } else if (request.online) {
            kept(ready->lobby.Handle(request, caller.account, nickname, now));
        } else {
            ready->computer.Handle(request, caller.account, nickname, ready->rounds, kept);
        }
    } catch (const CoinStoreError&) {
        answer(Refusal(request.requestId, request.online, "金币数据保存失败，请稍后重试。", true));
    }
}

void CoinService::HandleShared(SharedRequests& shared, const CoinRequest& request,
                               const std::string& account, const std::string& nickname,
                               const std::string& text, double now, const Answer& answer) {
    // The reply is given only once the transaction that made it committed.
    std::string reply;
    bool expert = false;
    // Locks are taken in one order, so no two requests wait on each other:
    // the account's kept-reply row, then (online) its table's row, then
    // balances; the tick takes only table rows, then balances.
    const std::string family = request.online ? "online" : "computer";
    shared.Run(account, family, request.requestId, [&](SharedRequests::Request& row) {
        const std::int64_t utc = options.utcSeconds();
        const std::optional<SharedRequests::KeptReply> earlier = row.LastReply();
        if (earlier && earlier->requestId == request.requestId &&
            utc - earlier->utc <= static_cast<std::int64_t>(ReplyCache::KeepSeconds)) {
            reply = Repeated(request, earlier->request == text, earlier->reply);
            return;
        }
        if (request.online) {
            // The table's transaction joins this one: the table's change, any
            // settlement and the kept reply commit together.
            reply = parts->lobby.Handle(request, account, nickname, now);
        } else {
            SharedRounds rounds(row);
            parts->computer.Handle(request, account, nickname, rounds,
                                   [&reply](std::string made) { reply = std::move(made); });
            expert = rounds.Expert();
        }
        if (!ReadOnly(request.kind) && !MayRetry(reply)) {
            row.KeepReply({request.requestId, text, reply, utc});
        }
    });
    if (!request.online) {
        std::lock_guard hint(parts->expertMutex);
        if (expert) {
            parts->expertAccounts.insert(account);
        } else {
            parts->expertAccounts.erase(account);
        }
    }
    answer(std::move(reply));
}

std::mutex& CoinService::AccountLock(const std::string& account) {
    return accountLocks[std::hash<std::string>{}(account) % AccountLocks];
}

bool CoinService::MaySearch(const std::string& account, const std::string& request) {
    // A start at the expert level names it; later requests find the round.
    if (request.find(R"("expert")") != std::string::npos) {
        return true;
    }
    Parts* ready = opened.load(std::memory_order_acquire);
    if (ready == nullptr) {
        return false;
    }
    if (ready->accounts.Shared() != nullptr) {
        std::lock_guard hint(ready->expertMutex);
        return ready->expertAccounts.contains(account);
    }
    return ready->rounds.Expert(account);
}

bool CoinService::OnlyReads(const std::string& request) {
    return request.find(R"("online.list")") != std::string::npos;
}

bool CoinService::AgainstTheComputer(const std::string& request) {
    return request.find(R"("online.)") == std::string::npos;
}

void CoinService::Tick(double now) {
    {
        std::lock_guard lock(openMutex);
        if (!parts) {
            return;
        }
    }
    parts->lobby.Tick(now);
}

}  // namespace SorrelDesktop::Coin
