#pragma once

#include <stdexcept>
#include <string>

namespace SorrelDesktop::Desktop {

// The speech engine went away, or could not be reached at all.
class SpeechError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A speech engine: sentences queue and are spoken one after another; Stop
// silences the one speaking and drops the ones waiting. Main thread only.
class SpeechOutput {
  public:
    virtual ~SpeechOutput() = default;

    // Throws SpeechError when the engine can no longer speak.
    virtual void Say(const std::string& text) = 0;
    virtual void Stop() = 0;
    // Moves the queue on; run once per frame. Throws SpeechError like Say.
    virtual void Poll() = 0;
};

}  // namespace SorrelDesktop::Desktop
