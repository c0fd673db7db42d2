#pragma once

#include <stdexcept>
#include <string>

namespace SorrelDesktop::Desktop {

// The speech engine went away, or could not be reached at all.
class SpeechError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// How the host's speech sounds: one of seven rates from slowest to fastest,
// and a volume from 0 to 100 in steps of 10.
struct SpeechTuning {
    static constexpr int SlowestRate = 1;
    static constexpr int FastestRate = 7;
    static constexpr int NormalRate = 4;
    static constexpr int LoudestVolume = 100;
    static constexpr int VolumeStep = 10;

    int Rate = NormalRate;
    int Volume = LoudestVolume;
};

// A speech engine: sentences queue and are spoken one after another; Stop
// silences the one speaking and drops the ones waiting. Main thread only.
class SpeechOutput {
  public:
    virtual ~SpeechOutput() = default;

    // Throws SpeechError when the engine can no longer speak.
    virtual void Say(const std::string& text) = 0;
    virtual void Stop() = 0;
    // From the next sentence on; the host speaks nothing at volume 0, so the
    // volume here is at least one step.
    virtual void Tune(const SpeechTuning& tuning) = 0;
    // Moves the queue on; run once per frame. Throws SpeechError like Say.
    virtual void Poll() = 0;

    // False while the engine is still starting: what it is given then waits.
    virtual bool Ready() const { return true; }
    // A sentence is being spoken or waits, as far as the engine can tell.
    virtual bool Busy() const { return false; }
    // Who speaks, in the player's words: "espeak-ng的cmn-latn-pinyin语音".
    virtual std::string Speaker() const = 0;
    // Once each: a sentence for the player about a voice or module that was
    // asked for and is not there, and what speaks instead.
    virtual std::string TakeNotice() { return {}; }
};

}  // namespace SorrelDesktop::Desktop
