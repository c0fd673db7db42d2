#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "desktop/speech/EspeakSpeech.h"
#include "desktop/speech/SpeechDispatcherSpeech.h"
#include "desktop/speech/SpeechHistory.h"
#include "desktop/speech/SpeechOutput.h"

namespace SorrelDesktop::Desktop {

enum class SpeechChoice { SpeechDispatcher, Espeak, None };

// How the voice starts its engines: each call starts one, or throws SpeechError.
struct SpeechEngines {
    std::function<std::unique_ptr<SpeechOutput>()> Dispatcher;
    std::function<std::unique_ptr<SpeechOutput>()> Espeak;

    static SpeechEngines Installed(SpeechDispatcherSettings dispatcher, EspeakSettings espeak);
};

// The host's voice: every sentence is printed as one line of the terminal and
// spoken by the chosen engine. While speech-dispatcher is still connecting,
// espeak-ng speaks, so the table is never silent at start; when
// speech-dispatcher cannot be reached espeak-ng stays, and when that cannot
// run either the sentences are only printed. Each change is said once.
// Every line it shows goes into its history, which the player can step
// through; what stepping says is not kept there.
class HostVoice {
  public:
    // Who a sentence is from: the table, or the host's own menu and notices.
    enum class Origin { Table, Host };

    HostVoice(std::ostream& output, SpeechChoice choice, SpeechEngines engines,
              SpeechTuning tuning = {});
    HostVoice(std::ostream& output, SpeechChoice choice, EspeakSettings espeak = {},
              SpeechDispatcherSettings dispatcher = {}, SpeechTuning tuning = {});

    void Say(const std::string& text, Origin origin = Origin::Table);
    // A sentence telling one action at the table: printed now, and spoken
    // only when the table says it too, which then prints nothing more.
    void Note(const std::string& text);
    // Cuts off what is speaking and drops what waits.
    void Stop();
    // Once per frame.
    void Poll();

    // Cuts off what is speaking and says a sentence from or about the
    // history, printed but not kept in it.
    void Review(const std::string& line);
    // Prints the whole history as numbered lines and says how many.
    void PrintHistory();
    SpeechHistory& History() { return history; }

    // From the next sentence on; at volume 0 sentences are printed only.
    void Tune(const SpeechTuning& newTuning);
    const SpeechTuning& Tuning() const { return tuning; }

    // What is printed of a sentence: one line of plain text, with control
    // characters (a terminal would obey them) and line breaks as spaces.
    static std::string Printable(std::string_view text);

  private:
    // Notes printed but not yet said; older ones the table will not say.
    static constexpr std::size_t KeptNotes = 32;

    // Starts an engine at the present tuning; none when it cannot start.
    std::unique_ptr<SpeechOutput> Start(
        const std::function<std::unique_ptr<SpeechOutput>()>& make) const;
    void Open(SpeechChoice choice);
    void Lost();
    void TellNotices();
    // The engine a sentence goes to now, if any.
    SpeechOutput* Speaker();
    // Every line the host shows passes here.
    void Print(const std::string& line, Origin origin);
    void Show(const std::string& line);
    void Speak(const std::string& line);

    std::ostream& out;
    SpeechEngines engines;
    SpeechChoice current = SpeechChoice::None;
    std::unique_ptr<SpeechOutput> engine;
    // espeak-ng, speaking while the chosen engine starts.
    std::unique_ptr<SpeechOutput> interim;
    std::deque<std::string> unsaidNotes;
    SpeechHistory history;
    SpeechTuning tuning;
};

}  // namespace SorrelDesktop::Desktop
