#include "desktop/speech/SpeechDispatcherSpeech.h"

#include <libspeechd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace SorrelDesktop::Desktop {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// What the game and the thread that talks to the service share.
struct SpeechDispatcherSpeech::Link {
    enum class State { Connecting, Ready, Lost };

    std::mutex Mutex;
    std::condition_variable Changed;
    State Now = State::Connecting;
    std::string Reason;
    // Sentences to say; none stands for a cancel.
    std::deque<std::optional<std::string>> Requests;
    // A new rate and volume, set before the next sentence.
    std::optional<SpeechTuning> Tuning;
    // When the request the thread is making was sent.
    std::optional<Clock::time_point> AskedAt;
    bool Quit = false;
    bool Finished = false;
};

void SpeechDispatcherSpeech::Serve(const std::shared_ptr<Link>& link) {
    char* error = nullptr;
    SPDConnection* connection = nullptr;
    {
#if defined(__SANITIZE_ADDRESS__)
        // libspeechd leaks the report of a failed autospawn; it is not ours to free.
        const __lsan::ScopedDisabler libraryLeaks;
#endif
        connection = spd_open2("sorrel", "main", nullptr, SPD_MODE_SINGLE, nullptr, 1, &error);
    }
    std::string reason = error != nullptr ? error : "no connection";
    std::free(error);
    // "zh" is Mandarin for the service's output modules.
    if (connection != nullptr && spd_set_language(connection, "zh") != 0) {
        reason = "the service does not answer";
        spd_close(connection);
        connection = nullptr;
    }
    std::unique_lock lock(link->Mutex);
    if (connection == nullptr) {
        link->Now = Link::State::Lost;
        link->Reason = "speech-dispatcher: " + reason;
        link->Finished = true;
        link->Changed.notify_all();
        return;
    }
    link->Now = Link::State::Ready;
    link->Changed.notify_all();
    for (;;) {
        link->Changed.wait(lock, [&] {
            return link->Quit || !link->Requests.empty() || link->Tuning.has_value();
        });
        if (link->Quit || link->Now == Link::State::Lost) {
            break;
        }
        if (const std::optional<SpeechTuning> tuning = std::exchange(link->Tuning, std::nullopt)) {
            link->AskedAt = Clock::now();
            lock.unlock();
            const int rate = ServiceRates[tuning->Rate - SpeechTuning::SlowestRate];
            // The service's volume runs from -100 to 100.
            const int volume = tuning->Volume * 2 - SpeechTuning::LoudestVolume;
            const bool tuned = spd_set_voice_rate(connection, rate) == 0 &&
                               spd_set_volume(connection, volume) == 0;
            lock.lock();
            link->AskedAt.reset();
            if (!tuned) {
                link->Now = Link::State::Lost;
                link->Reason = "speech-dispatcher: the connection was lost";
            }
            continue;
        }
        const std::optional<std::string> request = std::move(link->Requests.front());
        link->Requests.pop_front();
        link->AskedAt = Clock::now();
        lock.unlock();
        // Messages of this priority wait for the ones before instead of cutting them off.
        const int result =
            request ? spd_say(connection, SPD_MESSAGE, request->c_str()) : spd_cancel(connection);
        lock.lock();
        link->AskedAt.reset();
        if (result < 0 && request) {
            link->Now = Link::State::Lost;
            link->Reason = "speech-dispatcher: the connection was lost";
        }
    }
    lock.unlock();
    spd_cancel(connection);
    spd_close(connection);
    lock.lock();
    link->Finished = true;
    link->Changed.notify_all();
}

SpeechDispatcherSpeech::SpeechDispatcherSpeech() : link(std::make_shared<Link>()) {
    worker = std::thread([shared = link] { Serve(shared); });
    std::unique_lock lock(link->Mutex);
    const bool answered = link->Changed.wait_for(
        lock, ConnectTime, [this] { return link->Now != Link::State::Connecting; });
    if (answered && link->Now == Link::State::Ready) {
        return;
    }
    const std::string reason = answered ? link->Reason : "speech-dispatcher does not answer";
    // A thread still waiting for the service finishes on its own.
    link->Quit = true;
    link->Changed.notify_all();
    lock.unlock();
    worker.detach();
    throw SpeechError(reason);
}

SpeechDispatcherSpeech::~SpeechDispatcherSpeech() {
    std::unique_lock lock(link->Mutex);
    link->Quit = true;
    link->Changed.notify_all();
    // A thread stuck in a request to a hung service is left to end with the program.
    const bool free = link->Changed.wait_for(lock, AnswerTime, [this] { return link->Finished; });
    lock.unlock();
    if (free) {
        worker.join();
    } else {
        worker.detach();
    }
}

void SpeechDispatcherSpeech::Poll() {
    const std::lock_guard lock(link->Mutex);
    if (link->Now == Link::State::Ready && link->AskedAt &&
        Clock::now() - *link->AskedAt > AnswerTime) {
        link->Now = Link::State::Lost;
        link->Reason = "speech-dispatcher does not answer";
    }
    if (link->Now == Link::State::Lost) {
        throw SpeechError(link->Reason);
    }
}

void SpeechDispatcherSpeech::Say(const std::string& text) {
    Poll();
    const std::lock_guard lock(link->Mutex);
    link->Requests.emplace_back(text);
    link->Changed.notify_all();
}

void SpeechDispatcherSpeech::Tune(const SpeechTuning& tuning) {
    const std::lock_guard lock(link->Mutex);
    link->Tuning = tuning;
    link->Changed.notify_all();
}

void SpeechDispatcherSpeech::Stop() {
    const std::lock_guard lock(link->Mutex);
    // The cancel drops these too; they need not be sent first.
    link->Requests.clear();
    link->Requests.emplace_back(std::nullopt);
    link->Changed.notify_all();
}

}  // namespace SorrelDesktop::Desktop
