#pragma once

#include <sys/types.h>

#include <deque>
#include <string>

#include "base/Files.h"
#include "desktop/speech/SpeechOutput.h"

namespace SorrelDesktop::Desktop {

struct EspeakSettings {
    // Started directly, never through a shell.
    std::string Path = "/usr/bin/espeak-ng";
    // espeak-ng's Mandarin voice.
    std::string Voice = "cmn";
};

// Speech by espeak-ng, one child process per sentence with the sentence on
// its standard input, so no text can ever become an option or a command. The
// sentences wait here and start one after another as each child ends; Stop
// kills the one speaking.
class EspeakSpeech : public SpeechOutput {
  public:
    // Throws SpeechError when the program is not there to run.
    explicit EspeakSpeech(EspeakSettings settings = {});
    ~EspeakSpeech() override;
    EspeakSpeech(const EspeakSpeech&) = delete;
    EspeakSpeech& operator=(const EspeakSpeech&) = delete;

    void Say(const std::string& text) override;
    void Stop() override;
    void Poll() override;
    void Tune(const SpeechTuning& newTuning) override { tuning = newTuning; }

    // espeak-ng's words per minute of each rate, slowest first; 175 is its own.
    static constexpr int WordsPerMinute[] = {100, 125, 150, 175, 215, 260, 320};

    // A sentence is being spoken or waits.
    bool Busy() const { return child > 0 || !waiting.empty(); }

  private:
    void Next();
    void Feed();
    void Reap(bool wait);

    EspeakSettings settings;
    SpeechTuning tuning;
    std::deque<std::string> waiting;
    pid_t child = -1;
    // Our end of the child's standard input, until all of the sentence is written.
    FileDescriptor input;
    std::string unsent;
};

}  // namespace SorrelDesktop::Desktop
