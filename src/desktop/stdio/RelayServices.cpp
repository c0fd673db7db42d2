/*
 * Answers the table's requests from within the relay. The constructor hooks the host's observer,
 * which hands coin and chess requests to whichever service was configured; Pump then collects what
 * the services have ready, prints it and delivers it to the table. Pump runs from an object in the
 * scene and also when the front end has handled a line. A delivered reply can make the table ask
 * again, so control may come back through the observer while Pump is still running.
 */
#include "desktop/stdio/RelayServices.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>

#include "base/LineEscape.h"
#include "desktop/host/HostPump.h"
#include "desktop/host/PlayerName.h"
#include "platform/headless/PrintingHostActivity.h"
#include "tables/Tables.h"

namespace SorrelDesktop::Desktop {

namespace {

// Null unless the call carried exactly one argument and that argument is a string; Observe then
// leaves a text request unanswered.
const std::string* TextArgument(const std::vector<Platform::HostArgument>& arguments) {
    return arguments.size() == 1 ? std::get_if<std::string>(&arguments[0]) : nullptr;
}

// The reply JSON as it is, on one line: a line break can only stand between
// its tokens, where a space means the same.
std::string OneLine(std::string json) {
    std::replace(json.begin(), json.end(), '\n', ' ');
    std::replace(json.begin(), json.end(), '\r', ' ');
    return json;
}

}  // namespace

RelayServices::RelayServices(Platform::Headless::HeadlessPlatform& headless, std::ostream& output,
                             RelayServiceOptions options)
    : platform(headless), out(output) {
    // Either coin option turns the link on; with only a server given, the service options are the
    // defaults.
    if (options.Coins || options.CoinServer) {
        PlayerName name(platform.Settings);
        if (options.Nickname) {
            try {
                name.Set(*options.Nickname);
            } catch (const std::exception& error) {
                // A name that cannot be set costs only this warning; the link still starts, with
                // what Current() answers.
                platform.Log.Warning(std::string("the online name is not kept: ") + error.what());
            }
        }
        coins = std::make_unique<CoinLink>(
            std::move(options.Coins).value_or(Coin::CoinServiceOptions{}),
            std::move(options.CoinServer), name.Current());
    }
    if (options.Engine) {
        engine = std::make_unique<XiangqiEngine>(
            [this](const std::string& answer) {
                out << "@answer\t" << EscapeLine(answer) << '\n';
                Deliver(answer);
            },
            std::move(*options.Engine));
    }
    platform.Host.Observer = [this](const std::string& method,
                                    const std::vector<Platform::HostArgument>& arguments) {
        Observe(method, arguments);
    };
    platform.Scene.CreateObject(HostPump::ObjectName).Add<HostPump>([this] { Pump(); });
}

RelayServices::~RelayServices() {
    // The observer holds a pointer to this object, so a host call made after this point must not
    // reach it.
    platform.Host.Observer = nullptr;
}

void RelayServices::Observe(const std::string& method,
                            const std::vector<Platform::HostArgument>& arguments) {
    const std::string* text = TextArgument(arguments);
    if (coins && method == "requestTableCoins" && text != nullptr) {
        coins->Request(*text, platform.Clock.RealtimeSinceStartup());
    } else if (engine && method == "requestXiangqiEngine" && text != nullptr) {
        engine->Request(*text);
    } else if (engine && method == "requestXiangqiAnalysis" && text != nullptr) {
        engine->Analyse(*text);
    } else if (engine && method == "cancelXiangqiEngine") {
        engine->Cancel();
    }
}

void RelayServices::Pump() {
    if (coins) {
        coins->Tick(platform.Clock.RealtimeSinceStartup());
        // On virtual time every reply is in before it is looked for, as if
        // answered at once, so that runs repeat.
        for (coins->Settle(); const auto reply = coins->TakeReply(); coins->Settle()) {
            // Delivering can bring a new request into the link through Observe; the Settle in the
            // loop header then fetches that reply in the same pump.
            out << "@coins\t" << OneLine(*reply) << '\n';
            Deliver(CoinLink::Command(*reply));
        }
    }
    if (engine) {
        engine->Poll();
    }
}

void RelayServices::Deliver(const std::string& command) {
    if (!Tables::Deliver(platform.Scene, command)) {
        platform.Log.Warning("no table takes commands: reply dropped");
    }
}

}  // namespace SorrelDesktop::Desktop
