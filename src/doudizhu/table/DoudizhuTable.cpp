/*
 * Connects one card game to its host, sound, pointer, keyboard and stored settings, and drives it
 * frame by frame. OnCreate builds the game, the controller that plays on it, the speech bridge and
 * the pointer, and joins them by callbacks. Host words and desktop keys both enter through
 * Command, which lets few words pass while the login window is closed. With a valid login and
 * sound at hand, OnUpdate ticks the pointer and the sound, delivers a finished search and ticks
 * the controller; without a login it cancels the pointer and pauses active play.
 */
#include "doudizhu/table/DoudizhuTable.h"

#include <exception>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Base64.h"
#include "base/Integers.h"
#include "base/Split.h"
#include "base/Utf8.h"
#include "doudizhu/controller/CoinReplyReader.h"
#include "doudizhu/search/SearchPlayer.h"
#include "platform/Camera.h"
#include "platform/Services.h"
#include "platform/WallClock.h"
#include "tablekit/HostWording.h"
#include "tablekit/TableFont.h"

namespace SorrelDesktop {

namespace {

constexpr std::string_view kAuthorized = "host-authorized";
constexpr std::string_view kAuthorizedFor = "host-authorized:";
constexpr std::string_view kCoins = "coins:";
constexpr std::string_view kVoiceError = "voice-error:";
constexpr std::string_view kPointer = "pointer:";

constexpr double kKeepAliveSeconds = 30;
constexpr int kRunningFrameRate = 60;
constexpr int kPausedFrameRate = 15;

constexpr HostWording kResourcesFailed{"斗地主资源无法加载，请返回工具后重试。",
                                       "斗地主资源无法加载，请退出后重新打开。"};
constexpr HostWording kBridgeFailed{"内置语音连接失败，请返回工具重新进入。",
                                    "内置语音连接失败，请退出后重新打开。"};
const char* const kCoinReplyInvalid = "金币响应无效，请返回后重试。";
const char* const kFontMissing = "斗地主内置中文字体缺失";

}  // namespace

void DoudizhuTable::Boot(Platform::Scene& scene) {
    if (scene.Find<DoudizhuTable>() != nullptr) {
        return;
    }
    scene.CreateObject(ObjectName).Add<DoudizhuTable>();
}

double DoudizhuTable::Now() const {
    return Services().Clock.RealtimeSinceStartup();
}

bool DoudizhuTable::LoginValid() const {
    // The window starts at 0, so the table is locked until the host's first authorization word.
    return Now() < authorizedUntil;
}

const TableLayout& DoudizhuTable::Layout() {
    const int width = Services().Screen.Width();
    const int height = Services().Screen.Height();
    if (!cachedLayout || width != layoutWidth || height != layoutHeight) {
        layoutWidth = width;
        layoutHeight = height;
        // Callers get a reference to this one object, so a call that finds a new screen size also
        // changes the layout behind references handed out before.
        cachedLayout.emplace(static_cast<float>(width), static_cast<float>(height));
    }
    return *cachedLayout;
}

void DoudizhuTable::OnCreate() {
    Platform::Services& services = Services();
    services.Application.SetRunInBackground(true);
    services.Application.SetTargetFrameRate(kRunningFrameRate);
    services.Application.SetTouchesAsMouse(false);
    services.Screen.SetOrientation(Platform::Orientation::Portrait);

    OwnerScene()
        .CreateObject("TableCamera")
        .Add<Platform::Camera>(Platform::Color{0.035f, 0.13f, 0.11f, 1.0f});

    // A seed given by the services replaces the clock ticks. The game is declared before the
    // controller and so is destroyed after it, which keeps the controller's reference good.
    game = std::make_unique<DoudizhuGame>(services.TableSeed ? *services.TableSeed
                                                             : Platform::UtcTicks());
    const bool musicEnabled = services.Settings.GetInt(MusicSetting, 1) != 0;
    // The callbacks below hold the settings by reference, so these must outlive the controller.
    // Each one saves at once and does not wait for the table to close.
    Platform::Settings& settings = services.Settings;
    table = std::make_unique<TableController>(*game, services.Application.IsAndroid(), musicEnabled,
                                              [&settings](bool enabled) {
                                                  settings.SetInt(MusicSetting, enabled ? 1 : 0);
                                                  settings.Save();
                                              });
    table->AutoPass = settings.GetInt(AutoPassSetting, 0) != 0;
    table->SaveAutoPass = [&settings](bool enabled) {
        settings.SetInt(AutoPassSetting, enabled ? 1 : 0);
        settings.Save();
    };

    table->BriefWording = settings.GetInt(BriefWordingSetting, 0) != 0;
    table->SaveBriefWording = [&settings](bool on) {
        settings.SetInt(BriefWordingSetting, on ? 1 : 0);
        settings.Save();
    };
    table->Level = ComputerLevels::FromName(settings.GetText(LevelSetting, ""))
                       .value_or(ComputerLevel::Normal);
    table->SaveLevel = [&settings](ComputerLevel level) {
        settings.SetText(LevelSetting, ComputerLevels::Name(level));
        settings.Save();
    };

    // The ticket comes back unchanged with the answer in TakeSearchAnswer, which lets the
    // controller match the two.
    table->AskSearchChoice = [this](const SeatView& view, int ticket) { AskSearch(view, ticket); };

    speech = std::make_unique<HostSpeech>(services.Host, false);
    // The callbacks keep a plain reference to this object, so speech must not be replaced while
    // the controller can still call them.
    HostSpeech& bridge = *speech;
    table->CoinTransport = [&bridge](const std::string& request) { bridge.Coins(request); };
    table->EnableModeSelection();
    pointer = std::make_unique<TablePointer>(*table);

    table->VisualModeChanged = [&bridge](bool enabled) { bridge.VisualMode(enabled); };
    table->HelpModeChanged = [&bridge](bool enabled) { bridge.HelpMode(enabled); };
    table->Speak = [&bridge](const std::string& text) { bridge.Speak(text); };
    table->Note = [&bridge](const std::string& text) { bridge.Note(text); };
    // Until the bank is made, nothing would carry the seats' voices.
    table->VoicesUnheard = [] { return true; };
    table->StopSpeech = [&bridge] { bridge.Stop(); };
    table->Exit = [&bridge] { bridge.Exit(); };
    table->OpenMenu = [&bridge] { bridge.Menu(); };

    try {
        audioTracks = std::make_unique<PersonalAudio>(
            services.Audio, services.Assets, services.Host,
            [this](const std::string& message) { AudioFailure(message); });
        PersonalAudio& audio = *audioTracks;
        table->Music = [&audio](const std::string& id) { audio.Music(id); };
        table->Effect = [&audio](const std::string& id) { audio.Effect(id); };
        table->StopEffects = [&audio] { audio.StopEffects(); };
        table->Sequence = [&audio](const std::vector<AudioCue>& cues) { audio.Sequence(cues); };
        table->AudioBusy = [&audio] { return audio.AudioBusy(); };
        const Platform::AudioDevice& device = services.Audio;
        // Voice clips turned down to nothing are not heard either.
        table->VoicesUnheard = [&audio, &device] {
            return !audio.Ready() || !device.Heard() ||
                   device.Volume(Platform::SoundGroup::Voices) == 0;
        };
        StartRoutine(audio.Prepare());
    } catch (const std::exception&) {
        // When the sound object cannot be made, audioTracks stays null: OnUpdate then stops before
        // its ticks, and OnGui shows this text in place of the table.
        audioError = kResourcesFailed.For(Services().Application.IsAndroid());
    }

    // The font may come only after some frames. OnGui compares it with the canvas's font each time
    // and builds a new canvas once it has changed.
    StartRoutine(LoadFont());
    // Connecting comes last, because Command drops whatever arrives before the controller and the
    // pointer exist.
    speech->Connect();
}

Platform::Routine DoudizhuTable::LoadFont() {
    Platform::Task<std::shared_ptr<Platform::Font>> load =
        Services().Fonts.LoadResource(kTableFont);
    // The task lives in the coroutine's own frame, so the reference stays good across the wait.
    Platform::WaitUntil loading([&load] { return load.Done(); });
    co_await loading;
    // The component can be destroyed during the wait, so this test must come before any use of its
    // members or services.
    if (Destroyed()) {
        co_return;
    }
    // A load that failed and a load that gave no font both end in the system font below.
    std::shared_ptr<Platform::Font> loaded = load.Error() ? nullptr : load.Get();
    if (!loaded) {
        Services().Log.Error(kFontMissing);
        loaded = Services().Fonts.CreateDynamic(
            {"Microsoft YaHei", "Noto Sans CJK SC", "sans-serif"}, 24);
    }
    font = std::move(loaded);
}

void DoudizhuTable::AudioFailure(const std::string& message) {
    audioError = message;
    Services().Log.Error(message);
    if (table) {
        table->Say(message);
    }
}

void DoudizhuTable::Command(const std::string& command) {
    if (!table || !pointer) {
        return;
    }
    if (command == kAuthorized) {
        // Each authorization sets the end anew and does not add to the time left.
        authorizedUntil = Now() + kKeepAliveSeconds;
        return;
    }
    if (command.starts_with(kAuthorizedFor)) {
        const auto milliseconds =
            ParseInt32(std::string_view(command).substr(kAuthorizedFor.size()));
        // At second 12, a value of 5000 moves the end to 17, even if it stood at 40 before. A
        // number outside 1 to 30000, or text that is no number, leaves the window as it was.
        if (milliseconds && *milliseconds >= 1 && *milliseconds <= 30000) {
            authorizedUntil = Now() + *milliseconds / 1000.0;
        }
        return;
    }
    const bool coins = command.starts_with(kCoins);
    // Leaving, pausing and coin replies must work without a login; everything else is dropped
    // here, the pointer and error words included.
    if (!LoginValid() && command != "exit" && command != "back" && command != "pause" && !coins) {
        return;
    }
    // Only the frame rate changes here, 15 while paused and 60 while running; both words still go
    // on to the controller at the end.
    if (command == "pause") {
        Services().Application.SetTargetFrameRate(kPausedFrameRate);
    } else if (command == "resume") {
        Services().Application.SetTargetFrameRate(kRunningFrameRate);
    }
    if (coins) {
        // Without a login the reply is still taken, but on a paused table.
        if (!LoginValid()) {
            table->Pause();
        }
        AcceptCoinReply(command.substr(kCoins.size()));
        return;
    }
    if (command == "pause" || command == "exit" || command == "back" || command == "menu" ||
        command == "visual" || command == "help") {
        // These words can change what is on the screen, so a press begun before them must not be
        // completed after them.
        pointer->Cancel();
    }
    if (command == "bridge-error") {
        audioError = kBridgeFailed.For(Services().Application.IsAndroid());
        return;
    }
    if (command.starts_with(kVoiceError)) {
        audioError = command.substr(kVoiceError.size());
        return;
    }
    if (command.starts_with(kPointer)) {
        PointerCommand(command);
        return;
    }
    table->Command(command, Now());
}

void DoudizhuTable::AcceptCoinReply(const std::string& encoded) {
    try {
        // Malformed UTF-8 is replaced before the reply is read, so it does not fail for that
        // alone. An exception from decoding, reading or accepting ends in the message below.
        const std::string text = Utf8::ReplaceMalformed(Base64::Decode(encoded));
        table->AcceptCoins(CoinReplyReader::Read(text), Now());
    } catch (const std::exception&) {
        table->Say(kCoinReplyInvalid);
    }
}

// Takes either two pieces, as in "pointer:cancel", or five, as in "pointer:down:mouse:5000:7500".
// Other lengths and coordinates that are no integers are ignored. The third piece matters only for
// "down", but the other kinds need it too, to make up the five.
void DoudizhuTable::PointerCommand(const std::string& line) {
    const std::vector<std::string> pieces = Split(line, ':');
    if (pieces.size() == 2) {
        if (pieces[1] == "cancel") {
            pointer->Cancel();
        } else if (pieces[1] == "browse-end") {
            pointer->EndBrowse();
        }
        return;
    }
    if (pieces.size() != 5) {
        return;
    }
    const auto x = ParseInt32(pieces[3]);
    const auto y = ParseInt32(pieces[4]);
    if (!x || !y) {
        return;
    }
    const TableLayout& layout = Layout();
    // Coordinates come in ten-thousandths of the layout: 5000 and 7500 on a layout 400 wide and
    // 800 high give the point 200, 600.
    const float px = layout.Width() * static_cast<float>(*x) / 10000.0f;
    const float py = layout.Height() * static_cast<float>(*y) / 10000.0f;
    const std::string& kind = pieces[1];
    if (kind == "down") {
        pointer->Down(layout, px, py, pieces[2] == "mouse", Now());
    } else if (kind == "move") {
        pointer->Move(layout, px, py, Now());
    } else if (kind == "up") {
        pointer->Up(layout, px, py, Now());
    } else if (kind == "browse") {
        pointer->Browse(layout, px, py, Now());
    }
}

void DoudizhuTable::OnUpdate() {
    if (!table || !speech || !pointer) {
        return;
    }
    const bool available = LoginValid() && table->CardBrowsingAvailable();
    // The stored value is empty at first, so the first update tells the host in either case; after
    // that only changes are sent.
    if (!cardBrowsing || *cardBrowsing != available) {
        cardBrowsing = available;
        speech->CardBrowsing(available);
    }
    if (LoginValid()) {
        if (!audioTracks) {
            return;
        }
        pointer->Tick(Layout(), Now());
        audioTracks->Tick();
        // Delivered before the controller's tick, so that tick already works with the choice.
        TakeSearchAnswer();
        table->Tick(Now());
    } else {
        pointer->Cancel();
        if (table->Active) {
            table->Pause();
        }
    }
}

void DoudizhuTable::AskSearch(const SeatView& view, int ticket) {
    // A new request overwrites both the ticket and the task, so an earlier search still running is
    // never delivered under the new ticket.
    searchTicket = ticket;
    // The work holds its own copy of the view: it may outlive the table.
    search = Services().Tasks.Run([view] { return SearchPlayer(SearchSettings{}).Play(view); });
}

void DoudizhuTable::TakeSearchAnswer() {
    if (!search.Done()) {
        return;
    }
    // The member is emptied before the controller is called. The answer is thus delivered once,
    // and a search asked for during that call is not overwritten afterwards.
    const Platform::Task<DoudizhuGame::Cards> done = std::exchange(search, {});
    if (!done.Error()) {
        table->SearchChoice(searchTicket, done.Get(), Now());
    }
}

void DoudizhuTable::OnFocus(bool focused) {
    // The release may go to another window, so a press in progress is given up.
    if (!focused && pointer) {
        pointer->Cancel();
    }
    // Releases missed while the window lacked focus would block those keys.
    const Platform::Keyboard& keys = Services().Keyboard;
    keyboard.Reconcile([&keys](std::int32_t key) { return keys.IsHeld(key); });
}

void DoudizhuTable::OnApplicationPause(bool paused) {
    if (!table) {
        return;
    }
    // Coming back only clears the flag; no "resume" is sent from here.
    suspended = paused;
    if (paused) {
        Command("pause");
    }
}

void DoudizhuTable::OnKeyDown(const Platform::KeyPress& press) {
    if (Services().Application.IsAndroid()) {
        return;
    }
    const auto word = KeyCommand(press.key, press.control, press.shift, press.alt);
    // Down is reached only for keys with a command word, so the others are not tracked. The word
    // then takes the same path as one from the host, login test included.
    if (word && keyboard.Down(press.key, *word)) {
        Command(*word);
    }
}

void DoudizhuTable::OnKeyUp(std::int32_t key) {
    if (Services().Application.IsAndroid()) {
        return;
    }
    // Released by key alone, as the modifiers may have changed since the press.
    keyboard.Up(key);
}

void DoudizhuTable::OnDestroy() {
    // Pausing comes first, while the sound and speech that the controller's callbacks reach are
    // not yet disposed.
    if (table) {
        table->Pause();
    }
    if (audioTracks) {
        audioTracks->Dispose();
    }
    if (speech) {
        speech->Dispose();
    }
}

}  // namespace SorrelDesktop
