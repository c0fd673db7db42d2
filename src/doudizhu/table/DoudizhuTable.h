#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "doudizhu/audio/PersonalAudio.h"
#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/table/TableLayout.h"
#include "doudizhu/table/TablePointer.h"
#include "host/HostSpeech.h"
#include "platform/CommandTarget.h"
#include "platform/Component.h"
#include "platform/Fonts.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tasks.h"
#include "tablekit/TableKey.h"
#include "tablekit/TableKeyInput.h"

namespace SorrelDesktop {

// The card table's scene component.
class DoudizhuTable : public Platform::Component, public Platform::CommandTarget {
  public:
    // Draws the screens on the GUI pass (DoudizhuTableCanvas.h).
    class VellumTableCanvas;

    // The command word of a desktop key press (a `TableKey` code and the
    // modifiers held), or none for keys the card table does not use.
    static std::optional<std::string> KeyCommand(std::int32_t key, bool control, bool shift,
                                                 bool alt);

    static constexpr const char* ObjectName = "SorrelDoudizhu";
    static constexpr const char* MusicSetting = "sorrel.doudizhu.backgroundMusic";
    static constexpr const char* BriefWordingSetting = "sorrel.doudizhu.briefWording";
    // 要不起自动过: 1 or 0, off by default.
    static constexpr const char* AutoPassSetting = "sorrel.doudizhu.autoPass";
    // "normal" or "expert" (ComputerLevels::Name); anything else reads as normal.
    static constexpr const char* LevelSetting = "sorrel.doudizhu.computerLevel";

    // One card table on the object "SorrelDoudizhu"; later calls do nothing.
    // Which table starts is chosen by Tables::Boot.
    static void Boot(Platform::Scene& scene);

    explicit DoudizhuTable(Platform::SceneObject& owner) : Component(owner) {}

    // Every command string from the host, and the table's own "pause".
    void Command(const std::string& command) override;

    // True while the host's login keep-alive window is open.
    bool LoginValid() const;
    // The layout for the screen's current pixel size, rebuilt only when it changes.
    const TableLayout& Layout();

    // What the drawing shows.
    TableController* Controller() const { return table.get(); }
    const std::string& AudioError() const { return audioError; }
    const std::shared_ptr<Platform::Font>& Font() const { return font; }
    bool Suspended() const { return suspended; }
    bool AudioReady() const { return audioTracks != nullptr && audioTracks->Ready(); }

    void OnCreate() override;
    void OnUpdate() override;
    void OnGui() override;
    void OnFocus(bool focused) override;
    void OnApplicationPause(bool paused) override;
    void OnKeyDown(const Platform::KeyPress& press) override;
    void OnKeyUp(std::int32_t key) override;
    void OnDestroy() override;

  private:
    double Now() const;
    void PointerCommand(const std::string& line);
    void AudioFailure(const std::string& message);
    void AcceptCoinReply(const std::string& encoded);
    Platform::Routine LoadFont();
    // The search player's choice for the hint, on the task queue: it takes
    // longer than a frame.
    void AskSearch(const SeatView& view, int ticket);
    void TakeSearchAnswer();

    // The round lives with the table; the controller plays on it.
    std::unique_ptr<DoudizhuGame> game;
    std::unique_ptr<TableController> table;
    std::unique_ptr<PersonalAudio> audioTracks;
    std::unique_ptr<HostSpeech> speech;
    std::unique_ptr<TablePointer> pointer;
    std::optional<bool> cardBrowsing;
    TableKeyInput keyboard;
    std::shared_ptr<Platform::Font> font;
    // Built by the GUI pass for `font`, and again once the font changes.
    std::shared_ptr<VellumTableCanvas> canvas;
    std::optional<TableLayout> cachedLayout;
    std::int32_t layoutWidth = 0;
    std::int32_t layoutHeight = 0;
    std::string audioError;
    bool suspended = false;
    Platform::Task<DoudizhuGame::Cards> search;
    int searchTicket = 0;
    double authorizedUntil = 0;
};

}  // namespace SorrelDesktop
