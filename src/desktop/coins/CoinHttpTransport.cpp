#include "desktop/coins/CoinHttpTransport.h"

#include <httplib.h>

#include <cstdint>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/Integers.h"
#include "base/OnlineName.h"

namespace SorrelDesktop::Desktop {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* JsonType = "application/json; charset=utf-8";
// Far beyond the longest reply of the coin service (a full lobby of 100
// tables); a longer one is not read to its end.
constexpr std::size_t MaxReplyBytes = 1024 * 1024;

// The messages end without a full stop: the table adds its own sentence end.
constexpr const char* Unreachable = "无法连接金币服务，请检查网络";
constexpr const char* Busy = "金币服务暂时不可用，请稍后";
constexpr const char* InvalidReply = "金币服务的答复无效";

// The string field of a JSON object, or "".
std::string TextField(const Json& object, const char* key) {
    const auto found = object.is_object() ? object.find(key) : object.end();
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string RequestId(const std::string& request) {
    return TextField(Json::parse(request, nullptr, false), "requestId");
}

// A failure reply of the coin protocol answering `request`: the table takes
// a reply only for the request identifier it awaits.
std::string Failure(const std::string& request, const std::string& message, bool retry) {
    const Json parsed = Json::parse(request, nullptr, false);
    return Json{{"ok", false},
                {"retry", retry},
                {"online", TextField(parsed, "kind").rfind("online.", 0) == 0},
                {"requestId", TextField(parsed, "requestId")},
                {"message", message}}
        .dump();
}

std::string NetworkFailure(const std::string& request, httplib::Error error) {
    if (error == httplib::Error::SSLServerVerification) {
        return Failure(request, "金币服务的证书无法验证", false);
    }
    return Failure(request, Unreachable, true);
}

// What the server answered to one POST: status 0 when nothing usable came.
struct ServerAnswer {
    int status = 0;
    httplib::Error error = httplib::Error::Success;
    // The body of a 200 or 201, the only ones read.
    std::string body;
    bool tooLarge = false;
};

bool BodyWanted(int status) {
    return status == 200 || status == 201;
}

// Reads at most MaxReplyBytes of the body, so that a reply of any size
// (endless, or with a length announced beyond the limit) ends the reading
// early and keeps memory small.
ServerAnswer Post(httplib::ClientImpl& client, const std::string& path,
                  const httplib::Headers& headers, const std::string& body) {
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.headers = headers;
    request.headers.emplace("Content-Type", JsonType);
    request.body = body;
    ServerAnswer answer;
    request.response_handler = [&answer](const httplib::Response& response) {
        answer.status = response.status;
        if (!BodyWanted(response.status)) {
            return false;
        }
        const auto announced =
            ParseInteger<std::uint64_t>(response.get_header_value("Content-Length"));
        if (announced && *announced > MaxReplyBytes) {
            answer.tooLarge = true;
            return false;
        }
        return true;
    };
    request.content_receiver = [&answer](const char* data, std::size_t size, std::uint64_t,
                                         std::uint64_t) {
        if (size > MaxReplyBytes - answer.body.size()) {
            answer.tooLarge = true;
            return false;
        }
        answer.body.append(data, size);
        return true;
    };
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool whole = client.send(request, response, error);
    // A status whose body was left unread on purpose is an answer all the same.
    if (!whole && !answer.tooLarge && (answer.status == 0 || BodyWanted(answer.status))) {
        answer.status = 0;
        answer.error = error;
    }
    return answer;
}

// What may be a kept-alive connection the server has closed meanwhile: worth
// one more try on a new connection. Never a certificate or a cancel.
bool MayBeStale(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection:
        case httplib::Error::Read:
        case httplib::Error::Write:
        case httplib::Error::SSLConnection:
        case httplib::Error::Unknown:
            return true;
        default:
            return false;
    }
}

bool Overloaded(int status) {
    return status == 429 || status >= 500;
}

bool Hex(const Json& value, std::size_t length) {
    if (!value.is_string() || value.get_ref<const std::string&>().size() != length) {
        return false;
    }
    for (const char c : value.get_ref<const std::string&>()) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

}  // namespace

CoinHttpTransport::CoinHttpTransport(CoinHttpTransportSettings transportSettings,
                                     ReplyHandler replyHandler)
    : settings(std::move(transportSettings)),
      onReply(std::move(replyHandler)),
      address(CoinServerAddress::Parse(settings.url)) {
    if (address.tls) {
        client = std::make_unique<httplib::SSLClient>(address.host, address.port);
    } else {
        client = std::make_unique<httplib::ClientImpl>(address.host, address.port);
    }
    if (!settings.caCertificates.empty()) {
        client->set_ca_cert_path(settings.caCertificates);
    }
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(settings.connectTimeoutSeconds);
    client->set_read_timeout(settings.replyTimeoutSeconds);
    client->set_write_timeout(settings.replyTimeoutSeconds);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    worker = std::thread([this] { Work(); });
}

CoinHttpTransport::~CoinHttpTransport() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    client->stop();
    worker.join();
}

void CoinHttpTransport::Send(const std::string& request) {
    {
        std::lock_guard lock(mutex);
        outbox.push_back(request);
    }
    wake.notify_one();
}

void CoinHttpTransport::Poll() {
    std::deque<std::string> arrived;
    {
        std::lock_guard lock(mutex);
        arrived.swap(inbox);
    }
    for (const std::string& reply : arrived) {
        if (onReply) {
            onReply(reply);
        }
    }
}

void CoinHttpTransport::Work() {
    for (;;) {
        std::string request;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !outbox.empty(); });
            if (stopping) {
                return;
            }
            request = std::move(outbox.front());
            outbox.pop_front();
        }
        std::string reply;
        try {
            reply = Exchange(request);
        } catch (const std::exception&) {
            reply = Failure(request, Unreachable, true);
        }
        std::lock_guard lock(mutex);
        if (stopping) {
            return;
        }
        inbox.push_back(std::move(reply));
    }
}

std::string CoinHttpTransport::Exchange(const std::string& request) {
    if (const std::optional<std::string> failure = EnsureAccount(request)) {
        return *failure;
    }
    const httplib::Headers headers{
        {"Authorization", "Bearer " + account->account + "." + account->token}};
    const std::string target = address.path + "/v1/coins";
    ServerAnswer answer = Post(*client, target, headers, request);
    if (answer.status == 0 && MayBeStale(answer.error)) {
        // The same text and identifier: the server answers a repeat without applying it twice.
        answer = Post(*client, target, headers, request);
    }
    if (answer.status == 0) {
        return NetworkFailure(request, answer.error);
    }
    if (answer.tooLarge) {
        return Failure(request, InvalidReply, true);
    }
    switch (answer.status) {
        case 200: {
            // Anything else would leave the table waiting for its reply.
            const Json reply = Json::parse(answer.body, nullptr, false);
            return reply.is_object() && TextField(reply, "requestId") == RequestId(request)
                       ? answer.body
                       : Failure(request, InvalidReply, true);
        }
        case 401:
            return Failure(request, "金币服务不认可本机账号", false);
        case 413:
            return Failure(request, "金币请求过长", false);
        case 429:
            return Failure(request, "金币请求过于频繁，请稍后重试", true);
        default:
            return Overloaded(answer.status) ? Failure(request, Busy, true)
                                             : Failure(request, "金币服务拒绝了请求", false);
    }
}

std::optional<std::string> CoinHttpTransport::EnsureAccount(const std::string& request) {
    if (account) {
        return std::nullopt;
    }
    try {
        if (!accountFile) {
            accountFile.emplace(settings.accountFile.empty() ? CoinAccountFile::DefaultPath()
                                                             : settings.accountFile);
        }
        account = accountFile->Find(address.Key());
    } catch (const CoinAccountFileError&) {
        // Left alone: it may hold the accounts at other servers.
        return Failure(request, "本机金币账号文件无法读取", false);
    }
    if (account) {
        return std::nullopt;
    }
    if (!unsaved) {
        if (std::optional<std::string> failure = Register(request)) {
            return failure;
        }
    }
    try {
        accountFile->Store(address.Key(), *unsaved);
    } catch (const CoinAccountFileError&) {
        // An account that is not kept would lose its coins when sorrel ends;
        // it stays in memory, so that a retry stores it rather than
        // registering yet another one.
        return Failure(request, "无法保存本机金币账号", true);
    }
    account = std::exchange(unsaved, std::nullopt);
    return std::nullopt;
}

std::optional<std::string> CoinHttpTransport::Register(const std::string& request) {
    // A name left blank is not sent: the server then shows the default.
    Json body = Json::object();
    if (const std::string name = OnlineName::Clean(settings.nickname); !name.empty()) {
        body["nickname"] = name;
    }
    if (!settings.invitation.empty()) {
        body["invitation"] = settings.invitation;
    }
    const ServerAnswer answer = Post(*client, address.path + "/v1/register", {}, body.dump());
    if (answer.status == 0) {
        return NetworkFailure(request, answer.error);
    }
    switch (answer.status) {
        case 201:
            break;
        case 403:
            return Failure(request, "金币服务只接受受邀玩家注册，请向服务器管理员索取邀请码",
                           false);
        case 429:
            return Failure(request, "本机地址注册账号过于频繁，请过一小时再试", false);
        default:
            return Overloaded(answer.status) ? Failure(request, Busy, true)
                                             : Failure(request, "金币服务拒绝注册本机账号", false);
    }
    const Json made = answer.tooLarge ? Json() : Json::parse(answer.body, nullptr, false);
    if (!made.is_object() || !made.contains("account") || !made.contains("token") ||
        !Hex(made.at("account"), 32) || !Hex(made.at("token"), 64)) {
        return Failure(request, "金币服务的注册答复无效", true);
    }
    unsaved = CoinAccountFile::Account{made.at("account").get<std::string>(),
                                       made.at("token").get<std::string>()};
    return std::nullopt;
}

}  // namespace SorrelDesktop::Desktop
