#pragma once

#include <functional>
#include <string>

namespace SorrelDesktop {

// Holds the background music back while a win or lose jingle plays, then
// brings back the track last asked for.
class ResultMusicGate {
  public:
    // `applyTrack` switches the music to a track ("" stops it);
    // `jinglePlaying` tells whether the jingle still sounds.
    ResultMusicGate(std::function<void(const std::string&)> applyTrack,
                    std::function<bool()> jinglePlaying);

    void Request(const std::string& track);
    void BeginResult();
    // The jingle was cut off.
    void CancelResult();
    void Tick();

  private:
    const std::function<void(const std::string&)> apply;
    const std::function<bool()> resultPlaying;
    std::string requested;
    bool waiting = false;
    bool restorePending = false;
};

}  // namespace SorrelDesktop
