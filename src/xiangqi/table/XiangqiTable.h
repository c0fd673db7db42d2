#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "host/HostSpeech.h"
#include "platform/ActionQueue.h"
#include "platform/AudioChannel.h"
#include "platform/AudioClip.h"
#include "platform/CommandTarget.h"
#include "platform/Component.h"
#include "platform/Fonts.h"
#include "platform/Gui.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tasks.h"
#include "tablekit/TableKeyInput.h"
#include "xiangqi/controller/XiangqiController.h"
#include "xiangqi/rules/XiangqiGame.h"
#include "xiangqi/table/XiangqiWave.h"

namespace SorrelDesktop {

// The chess table's scene component: it wires the controller to the host,
// plays the sixteen sound cues one after another, turns pointer positions
// into board browsing, and keeps game records on background tasks.
class XiangqiTable : public Platform::Component, public Platform::CommandTarget {
  public:
    static constexpr const char* ObjectName = "SorrelXiangqi";
    // Stored switch of the cursor's position sound: 1 on (the default), 0 off.
    static constexpr const char* PositionSoundSetting = "sorrel.xiangqi.positionSound";
    // The launch extra that asks for the chess table, and the one with a
    // position text to play from.
    static constexpr const char* LaunchExtra = "sorrel_xiangqi";
    static constexpr const char* PositionExtra = "sorrel_xiangqi_position";
    // Loading order; each cue is the file "Xiangqi_" + cue + ".wav".
    static const std::array<std::string, 16> Sounds;

    // Whether the host launched the chess table (LaunchExtra). Host failures
    // reach the caller.
    static bool Requested(Platform::Scene& scene);
    // One chess table on the object "SorrelXiangqi"; later calls do nothing.
    static void Boot(Platform::Scene& scene);
    // A self-check of the rules: the opening position has 44 moves for Red.
    static bool ValidateInitialRules();
    // The command word of a desktop key, or none for keys the table ignores.
    static std::optional<std::string> Key(std::int32_t key, bool shift = false);

    explicit XiangqiTable(Platform::SceneObject& owner) : Component(owner) {}

    void Command(const std::string& command) override;

    // What the drawing shows.
    XiangqiController* Controller() const { return table.get(); }
    const std::shared_ptr<Platform::Font>& Font() const { return font; }

    void OnCreate() override;
    void OnUpdate() override;
    void OnGui() override;
    void OnApplicationPause(bool paused) override;
    void OnKeyDown(const Platform::KeyPress& press) override;
    void OnKeyUp(std::int32_t key) override;
    void OnDestroy() override;

  private:
    Platform::Routine Load();
    // The host's sound directory, or none when the host cannot say.
    std::optional<std::string> SoundDirectory();
    // Stores the decoded cue as a clip, or logs why it cannot be used.
    void AddClip(const std::string& cue, const Platform::Task<XiangqiWave>& read);
    void Point(const std::string& command);
    void SaveRecord(const std::filesystem::path& directory, const std::string& text);
    void ReadHistory(std::int64_t ticket);
    void ReadHistoryRecord(std::int64_t ticket, const std::string& id);
    void ExportRecord(const std::string& id);
    // The cursor's point as a tone on its own channel, cutting off the last one.
    void PlayTone(int file, int rank);

    std::unique_ptr<XiangqiController> table;
    std::unique_ptr<HostSpeech> host;
    std::shared_ptr<Platform::Font> font;
    std::unique_ptr<Platform::AudioChannel> source;
    std::unique_ptr<Platform::AudioChannel> toneSource;
    // Made on first use, by file * 16 + rank.
    std::map<int, std::shared_ptr<Platform::AudioClip>> tones;
    // The soft-edged disc the board's points and pieces are drawn with.
    std::shared_ptr<const Platform::GuiTexture> disc;
    std::map<std::string, std::shared_ptr<Platform::AudioClip>> clips;
    std::deque<std::string> cues;
    bool muted = false;
    bool loaded = false;
    TableKeyInput keys;
    // Shared with the background tasks, which may outlive the component.
    std::shared_ptr<Platform::ActionQueue> historyCallbacks =
        std::make_shared<Platform::ActionQueue>();
    std::shared_ptr<XiangqiGame> recordedGame;
    std::string recordId;
    std::string recordTitle;
    std::filesystem::path recordDirectory;
};

}  // namespace SorrelDesktop
