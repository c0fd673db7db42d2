#include "coin/CoinService.h"

#include <chrono>
#include <random>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/ComputerRounds.h"
#include "coin/OnlineLobby.h"

namespace SorrelDesktop::Coin {

namespace {

constexpr std::size_t MaxAccountLength = 128;
constexpr std::size_t MaxNicknameUnits = 12;

std::string Refusal(const std::string& requestId, bool online, const std::string& message,
                    bool retry) {
    WireReceipt reply;
    reply.online = online;
    reply.retry = retry;
    reply.requestId = requestId;
    reply.message = message;
    return CoinWire::Text(CoinWire::Receipt(reply));
}

bool MayRetry(const std::string& reply) {
    return reply.rfind("{\"ok\":false,\"retry\":true", 0) == 0;
}

// A name fit to be shown and spoken: well-formed UTF-8 without control
// characters, at most 12 characters.
std::string CleanNickname(const std::string& text) {
    std::string out;
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size() && units < MaxNicknameUnits) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80           ? 1
                             : (lead >> 5) == 0x6  ? 2
                             : (lead >> 4) == 0xE  ? 3
                             : (lead >> 3) == 0x1E ? 4
                                                   : 0;
        bool valid = length > 0 && i + length <= text.size();
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && code >= smallest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            ++i;
            continue;
        }
        if (code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0)) {
            out.append(text, i, length);
            units += code >= 0x10000 ? 2 : 1;
        }
        i += length;
    }
    return out;
}

std::int64_t SystemUtc() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::uint32_t DeviceSeed() {
    thread_local std::random_device device;
    return device();
}

}  // namespace

struct CoinService::Engine {
    Engine(const CoinServiceOptions& options)
        : accounts(options.databasePath, options.utcSeconds),
          computer(accounts, options.dealSeed),
          lobby(options.tableCount, accounts, options.dealSeed) {}

    CoinAccounts accounts;
    ComputerRounds computer;
    OnlineLobby lobby;
};

CoinService::CoinService(CoinServiceOptions serviceOptions) : options(std::move(serviceOptions)) {
    if (!options.utcSeconds) {
        options.utcSeconds = SystemUtc;
    }
    if (!options.dealSeed) {
        options.dealSeed = DeviceSeed;
    }
    options.localPlayer.nickname = CleanNickname(options.localPlayer.nickname);
    std::lock_guard lock(mutex);
    Open();
}

CoinService::~CoinService() = default;

bool CoinService::Open() {
    if (engine) {
        return true;
    }
    try {
        if (options.databasePath.empty()) {
            options.databasePath = CoinStore::DefaultPath();
        }
        engine = std::make_unique<Engine>(options);
    } catch (const CoinStoreError&) {
        return false;
    }
    return true;
}

std::string CoinService::Handle(const std::string& request, double now) {
    return Handle(options.localPlayer, request, now);
}

std::string CoinService::Handle(const CoinCaller& caller, const std::string& text, double now) {
    CoinRequest::Parsed parsed = CoinRequest::Parse(text);
    if (const auto* refused = std::get_if<CoinRequest::Refusal>(&parsed)) {
        return Refusal(refused->requestId, refused->online, refused->message, false);
    }
    const CoinRequest& request = std::get<CoinRequest>(parsed);
    if (caller.account.empty() || caller.account.size() > MaxAccountLength) {
        return Refusal(request.requestId, request.online, "账号无效。", false);
    }
    const std::string nickname = CleanNickname(caller.nickname);

    std::lock_guard lock(mutex);
    if (const auto earlier = replies.Find(caller.account, request.requestId, text)) {
        return earlier->sameRequest ? CoinWire::Replayed(earlier->reply)
                                    : Refusal(request.requestId, request.online,
                                              "请求标识已被另一个请求使用。", false);
    }
    if (!Open()) {
        return Refusal(request.requestId, request.online,
                       "金币数据暂时无法打开，可能正被另一个程序使用，请稍后重试。", true);
    }
    std::string reply;
    try {
        reply = request.online ? engine->lobby.Handle(request, caller.account, nickname, now)
                               : engine->computer.Handle(request, caller.account, nickname);
    } catch (const CoinStoreError&) {
        return Refusal(request.requestId, request.online, "金币数据保存失败，请稍后重试。", true);
    }
    // A failure that may be retried is worked out afresh when the request comes again.
    if (!MayRetry(reply)) {
        replies.Store(caller.account, request.requestId, text, reply);
    }
    return reply;
}

void CoinService::Tick(double now) {
    std::lock_guard lock(mutex);
    if (engine) {
        engine->lobby.Tick(now);
    }
}

}  // namespace SorrelDesktop::Coin
