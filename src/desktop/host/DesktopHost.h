#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinService.h"
#include "desktop/engine/XiangqiEngine.h"
#include "desktop/host/CoinLink.h"
#include "desktop/host/PlayerName.h"
#include "desktop/host/SoundSettings.h"
#include "desktop/host/VoiceMenu.h"
#include "desktop/speech/HostVoice.h"
#include "platform/AudioDevice.h"
#include "platform/Clock.h"
#include "platform/HostActivity.h"
#include "platform/Key.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Settings.h"

namespace SorrelDesktop::Desktop {

struct DesktopHostSettings {
    // --nickname: the online name to use and keep.
    std::optional<std::string> Nickname;
    std::string AudioBundlePath;
    std::string XiangqiAudioDirectory;
    // The launch extra "sorrel_xiangqi": the chess table instead of the cards.
    bool Xiangqi = false;
    // The launch extra "sorrel_xiangqi_position": a position text to play from.
    std::string XiangqiPosition;
    Coin::CoinServiceOptions Coins;
    // A coin server instead of the in-process service.
    std::optional<CoinHttpTransportSettings> CoinServer;
    XiangqiEngineSettings Engine;
    // --speech-rate, --volume-speech, ...: values for this run only, in the
    // order of SoundSettings::Controls.
    std::array<std::optional<int>, SoundSettings::Count> Sound;
    // Frames on a manual clock: each frame waits for the in-process coin
    // service's answers, as if they came at once, so that runs repeat.
    bool VirtualTime = false;
    // A mouse to play with: the window has one, the terminal none.
    bool Pointer = true;
};

// The host activity of the desktop program: it speaks and prints the tables'
// sentences, runs its own voice menu, keeps the card table's login window
// open, answers coin requests from the in-process coin service (or a coin
// server) and chess requests from the engine. Every command it has for a
// table is delivered from a frame or a key, never from inside the table's
// own call.
class DesktopHost : public Platform::HostActivity {
  public:
    // How often the keep-alive is renewed; the window it opens lasts 30 s.
    static constexpr double KeepAliveEvery = 10;

    // The online name, the speech rate and the volumes are kept in `store`;
    // the volumes of voice clips, effects and music are set on `audio`.
    DesktopHost(HostVoice& voice, const Platform::Clock& clock, Platform::Settings& store,
                Platform::AudioDevice& audio, Platform::Log& log, DesktopHostSettings settings);

    // Throws Platform::HostError for a method the host does not have.
    void Call(const std::string& method,
              const std::vector<Platform::HostArgument>& arguments) override;
    std::string Query(const std::string& method) override;
    bool LaunchExtra(const std::string& name, bool fallback) override;
    std::string LaunchText(const std::string& name) override;

    // Once per frame, before the tables.
    void Frame(Platform::Scene& scene);
    // A key from the front end, taken by the voice menu while it is open;
    // false when the key is the table's.
    bool MenuKey(Platform::Scene& scene, const Platform::KeyPress& press);
    // A key of the host's speech (SpeechKeys.h), taken at any table and in
    // the voice menu; false when the key is not one, or is a character of a
    // name being typed.
    bool VoiceKey(const Platform::KeyPress& press);
    // Typed text from a window, taken while the voice menu edits the online
    // name; false when the text is not the menu's.
    bool MenuText(const std::string& text);

    // The table asked to be left.
    bool Leaving() const { return leaving; }
    bool MenuOpen() const { return menu.IsOpen(); }
    // Without a mouse the card view has nothing to offer: a "visual" word is
    // answered here, and true returned, instead of reaching the table.
    bool AnswersWithoutPointer(const std::string& word);

    const std::string& Nickname() const { return onlineName.Current(); }

  private:
    void Deliver(Platform::Scene& scene);
    void Tell(const VoiceMenu::Outcome& outcome);
    // Applies the rate and volumes and keeps the one changed; false when
    // the settings file could not be written.
    bool Keep(SoundControl changed);
    void StepRate(int direction);
    static std::string Text(const std::vector<Platform::HostArgument>& arguments);

    HostVoice& voice;
    const Platform::Clock& clock;
    Platform::Settings& keptSettings;
    Platform::AudioDevice& soundDevice;
    DesktopHostSettings settings;
    SoundSettings sound;
    // Commands waiting for the next safe moment to reach the table.
    std::deque<std::string> outbox;
    PlayerName onlineName;
    VoiceMenu menu;
    CoinLink coins;
    XiangqiEngine engine;
    bool started = false;
    double nextKeepAlive = 0;
    bool leaving = false;
};

}  // namespace SorrelDesktop::Desktop
