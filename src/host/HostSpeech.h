#pragma once

#include <string>

#include "platform/HostActivity.h"

namespace SorrelDesktop {

// Every request a table makes of the host activity: each operation is one
// named host call, reached anew each time. Failures of the host are not
// caught here; they reach the caller.
class HostSpeech {
  public:
    // `xiangqi` names the owning table; no operation depends on it.
    HostSpeech(Platform::HostActivity& activity, bool chessTable)
        : host(activity), xiangqi(chessTable) {}

    void Connect();
    void Speak(const std::string& text);
    // A sentence telling one action, for the host's transcript ("noteTable").
    void Note(const std::string& text);
    void Narrate(const std::string& text);
    void Engine(const std::string& request);
    // Throws Platform::HostError from a host without the analysis request.
    void Analyse(const std::string& request);
    void CancelEngine();
    void Menu();
    void Coins(const std::string& request);
    void VisualMode(bool enabled);
    void CardBrowsing(bool enabled);
    void Stop();
    void HelpMode(bool enabled);
    void Exit();
    // Tells the host to stop speaking; the bridge stays usable.
    void Dispose();

    bool Xiangqi() const { return xiangqi; }

  private:
    Platform::HostActivity& host;
    bool xiangqi;
};

}  // namespace SorrelDesktop
