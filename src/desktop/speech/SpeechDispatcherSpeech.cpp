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

bool HasModule(SPDConnection* connection, const std::string& module) {
    char** modules = spd_list_modules(connection);
    bool found = false;
    for (char** name = modules; name != nullptr && *name != nullptr; ++name) {
        found = found || module == *name;
    }
    free_spd_modules(modules);
    return found;
}

bool HasVoice(SPDConnection* connection, const std::string& voice) {
    SPDVoice** voices = spd_list_synthesis_voices(connection);
    bool found = false;
    for (SPDVoice** each = voices; each != nullptr && *each != nullptr; ++each) {
        found = found || ((*each)->name != nullptr && voice == (*each)->name);
    }
    free_spd_voices(voices);
    return found;
}

// The module asked for when the service has it; else what the player is told.
std::string ChooseModule(SPDConnection* connection, const std::string& module) {
    if (module.empty()) {
        return {};
    }
    if (HasModule(connection, module)) {
        spd_set_output_module(connection, module.c_str());
        return {};
    }
    return "speech-dispatcher没有" + module + "模块，改用默认模块。";
}

// Set after the language, which brings its own voice.
std::string ChooseVoice(SPDConnection* connection, const std::string& voice) {
    if (voice.empty()) {
        return {};
    }
    if (HasVoice(connection, voice)) {
        spd_set_synthesis_voice(connection, voice.c_str());
        return {};
    }
    return "speech-dispatcher没有" + voice + "语音，改用默认的普通话语音。";
}

}  // namespace

// What the game and the thread that talks to the service share.
struct SpeechDispatcherSpeech::Link {
    enum class State { Connecting, Ready, Lost };

    std::mutex Mutex;
    std::condition_variable Changed;
    State Now = State::Connecting;
    std::string Reason;
    std::string Notice;
    // Sentences to say; none stands for a cancel.
    std::deque<std::optional<std::string>> Requests;
    // A new rate and volume, set before the next sentence.
    std::optional<SpeechTuning> Tuning;
    // When the request the thread is making was sent.
    std::optional<Clock::time_point> AskedAt;
    bool Quit = false;
    bool Finished = false;
};

void SpeechDispatcherSpeech::Serve(const std::shared_ptr<Link>& link,
                                   const SpeechDispatcherSettings& settings) {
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
    std::string notice;
    if (connection != nullptr) {
        // The module first: the languages and voices are the module's.
        notice = ChooseModule(connection, settings.Module);
        // "zh" is Mandarin for the service's output modules.
        if (spd_set_language(connection, "zh") != 0) {
            reason = "the service does not answer";
            spd_close(connection);
            connection = nullptr;
        } else {
            notice += ChooseVoice(connection, settings.Voice);
        }
    }
    std::unique_lock lock(link->Mutex);
    link->Notice = std::move(notice);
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

SpeechDispatcherSpeech::SpeechDispatcherSpeech(SpeechDispatcherSettings settings)
    : link(std::make_shared<Link>()), started(Clock::now()) {
    worker = std::thread([shared = link, asked = std::move(settings)] { Serve(shared, asked); });
}

SpeechDispatcherSpeech::~SpeechDispatcherSpeech() {
    std::unique_lock lock(link->Mutex);
    link->Quit = true;
    link->Changed.notify_all();
    // A thread still connecting, or stuck in a request to a hung service, is
    // left to end on its own or with the program.
    const bool free = link->Now == Link::State::Ready &&
                      link->Changed.wait_for(lock, AnswerTime, [this] { return link->Finished; });
    lock.unlock();
    if (free) {
        worker.join();
    } else {
        worker.detach();
    }
}

void SpeechDispatcherSpeech::Poll() {
    const std::lock_guard lock(link->Mutex);
    if (link->Now == Link::State::Connecting && Clock::now() - started > ConnectTime) {
        link->Now = Link::State::Lost;
        link->Reason = "speech-dispatcher does not answer";
    }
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

bool SpeechDispatcherSpeech::Ready() const {
    const std::lock_guard lock(link->Mutex);
    return link->Now == Link::State::Ready;
}

std::string SpeechDispatcherSpeech::Speaker() const {
    return "speech-dispatcher";
}

std::string SpeechDispatcherSpeech::TakeNotice() {
    const std::lock_guard lock(link->Mutex);
    return std::exchange(link->Notice, {});
}

}  // namespace SorrelDesktop::Desktop
