/*
 * Shows that a reply given from another thread is sent while the listener's only loop is stuck in
 * a handler. The /parked handler hands its Respond to the test and returns, /busy then occupies
 * the loop, and the test answers /parked from its own thread. Promises fix this order, so the
 * result does not hang on timing.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <future>
#include <string>

#include "coin/server/HttpListener.h"

namespace SorrelDesktop::Coin {
namespace {

std::string Body(httplib::Client& client, const std::string& path) {
    const auto reply = client.Get(path);
    return reply ? reply->body : "no reply";
}

TEST(HttpListenerTest, AReplyGivenOffTheLoopGoesOutWhileTheLoopIsBusyAndTheConnectionGoesOn) {
    std::promise<HttpListener::Respond> parked;
    std::promise<void> loopBusy;
    std::promise<void> parkedAnswered;
    std::shared_future<void> answered = parkedAnswered.get_future().share();
    HttpListenerSettings settings;
    // With a second loop, that one could send the parked reply and the test would prove nothing.
    settings.threads = 1;
    HttpListener listener(settings, [&](const HttpRequest& request, HttpListener::Respond respond) {
        if (request.target == "/parked") {
            parked.set_value(std::move(respond));
        } else if (request.target == "/busy") {
            // Holds the only loop until the parked reply is out.
            loopBusy.set_value();
            // The wait is bounded, so the loop is let go even when the signal fails to come; the
            // body tells which happened.
            const bool seen =
                answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            respond(HttpReply{200, seen ? "after it" : "before it", {}});
        } else {
            respond(HttpReply{200, "on the loop " + request.target, {}});
        }
    });
    const int port = listener.Start();
    httplib::Client waiting("127.0.0.1", port);
    waiting.set_keep_alive(true);
    httplib::Client busy("127.0.0.1", port);

    auto parkedReply = std::async(std::launch::async, [&] { return Body(waiting, "/parked"); });
    HttpListener::Respond respond = parked.get_future().get();
    auto busyReply = std::async(std::launch::async, [&] { return Body(busy, "/busy"); });
    // Returns once the loop is inside the /busy handler. Answering earlier could find the loop
    // idle.
    loopBusy.get_future().get();
    respond(HttpReply{200, "given aside", {}});
    // It holds the connection, which must go before the listener.
    respond = nullptr;
    EXPECT_EQ(parkedReply.get(), "given aside");
    // Set only after the client has the whole parked reply, so "after it" means received, not just
    // handed over.
    parkedAnswered.set_value();
    EXPECT_EQ(busyReply.get(), "after it");
    // The same kept-alive connection takes its next request on the loop.
    EXPECT_EQ(Body(waiting, "/next"), "on the loop /next");
    listener.Stop();
}

}  // namespace
}  // namespace SorrelDesktop::Coin
