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
    // The voice that reads Chinese characters as Mandarin; plain "cmn" reads
    // them as pinyin spelled out in an English voice.
    std::string Voice = "cmn-latn-pinyin";
};

// Speech by espeak-ng, one child process per sentence with the sentence on
// its standard input, so no text can ever become an option or a command. The
// sentences wait here and start one after another as each child ends; Stop
// kills the one speaking. The voice asked for is looked up once at start;
// when espeak-ng has none of that name it speaks with its plain Mandarin
// voice, else its default, and says so.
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

    bool Busy() const override { return child > 0 || !waiting.empty(); }
    std::string Speaker() const override;
    std::string TakeNotice() override;

    // The voice that speaks: the one asked for when espeak-ng lists it (or
    // cannot list its voices); empty for espeak-ng's default.
    const std::string& Voice() const { return voice; }

  private:
    void ChooseVoice();
    void Next();
    void Feed();
    void Reap(bool wait);

    EspeakSettings settings;
    SpeechTuning tuning;
    std::string voice;
    std::string notice;
    std::deque<std::string> waiting;
    pid_t child = -1;
    // Our end of the child's standard input, until all of the sentence is written.
    FileDescriptor input;
    std::string unsent;
};

}  // namespace SorrelDesktop::Desktop
