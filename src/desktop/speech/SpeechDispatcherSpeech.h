#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "desktop/speech/SpeechOutput.h"

namespace SorrelDesktop::Desktop {

// The output module and voice asked of speech-dispatcher; empty for its own choice.
struct SpeechDispatcherSettings {
    std::string Module;
    std::string Voice;
};

// Speech through speech-dispatcher, the desktop's speech service that screen
// readers share, in Mandarin. The service keeps the queue: messages wait for
// the one before, and a cancel drops this program's current and waiting ones.
//
// The service is spoken to on a thread of its own, since every request waits
// for its reply and a service that hangs (as it can without a sound device)
// must not stop the game: one that does not answer in time counts as lost.
// Connecting does not hold up the start either: until the service answers
// the engine is not Ready, and what it is given waits.
class SpeechDispatcherSpeech : public SpeechOutput {
  public:
    // How long the connection, started with the service itself when it is
    // installed but not running, and then each request may take.
    static constexpr std::chrono::seconds ConnectTime{5};
    static constexpr std::chrono::seconds AnswerTime{3};

    explicit SpeechDispatcherSpeech(SpeechDispatcherSettings settings = {});
    ~SpeechDispatcherSpeech() override;
    SpeechDispatcherSpeech(const SpeechDispatcherSpeech&) = delete;
    SpeechDispatcherSpeech& operator=(const SpeechDispatcherSpeech&) = delete;

    void Say(const std::string& text) override;
    void Stop() override;
    void Tune(const SpeechTuning& tuning) override;
    // Throws SpeechError once the service is lost, or has not answered in ConnectTime.
    void Poll() override;
    bool Ready() const override;
    std::string Speaker() const override;
    std::string TakeNotice() override;

    // The service's rate (-100 to 100, 0 its own) of each rate, slowest first.
    static constexpr int ServiceRates[] = {-60, -40, -20, 0, 25, 50, 80};

  private:
    struct Link;
    static void Serve(const std::shared_ptr<Link>& link, const SpeechDispatcherSettings& settings);

    std::shared_ptr<Link> link;
    std::chrono::steady_clock::time_point started;
    std::thread worker;
};

}  // namespace SorrelDesktop::Desktop
