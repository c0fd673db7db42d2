/*
 * Runs the chess table as a scene component that sits between the host, the keyboard, the audio
 * channels and the controller. Key presses become command words; Command handles those about
 * muting, pointer and notices itself and passes the rest to the controller. The controller answers
 * through the callbacks set in OnCreate, which speak, queue cues or post record work. Background
 * tasks leave the controller alone and enqueue their results in `historyCallbacks`, which OnUpdate
 * drains. Commands have no effect before OnCreate, and cues and tones stay silent until Load has
 * set `loaded`.
 */
#include "xiangqi/table/XiangqiTable.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <utility>
#include <vector>

#include "base/Integers.h"
#include "base/Split.h"
#include "platform/Camera.h"
#include "platform/Services.h"
#include "tablekit/HostWording.h"
#include "tablekit/TableFont.h"
#include "tablekit/TableKey.h"
#include "xiangqi/controller/XiangqiRecordText.h"
#include "xiangqi/table/XiangqiLayout.h"
#include "xiangqi/table/XiangqiPositionTone.h"
#include "xiangqi/table/XiangqiWave.h"

namespace SorrelDesktop {

namespace {

constexpr std::string_view kQuiet = "quiet:";
constexpr std::string_view kPoint = "point:";
constexpr std::string_view kVoiceError = "voice-error:";

constexpr int kFrameRate = 30;

const char* const kAudioWarning = "Xiangqi audio: ";
const char* const kRecordWarning = "Xiangqi local record: ";
constexpr HostWording kSoundsIncomplete{"象棋音效资源不完整，请返回工具后重新进入象棋。",
                                        "象棋音效资源不完整，请退出后重新打开象棋。"};
constexpr HostWording kBridgeFailed{"象棋连接已中断，请返回工具后重新进入。",
                                    "象棋连接已中断，请退出后重新打开。"};
const char* const kSaveFailed = "棋局记录保存失败，请检查可用空间。";
const char* const kReadFailed = "read failed";
const char* const kExportFailed = "棋谱导出失败。";

// The message of the error at the bottom of a chain of nested errors.
std::string InnermostMessage(const std::exception& error) {
    // rethrow_if_nested returns normally when nothing is nested, which ends the recursion at the
    // last return. A nested error that is no std::exception has no message, so the one wrapping it
    // is used.
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return InnermostMessage(inner);
    } catch (...) {
        return error.what();
    }
    return error.what();
}

std::string TypeName(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc and belongs to the caller, so it is copied into
    // `name` before the free. On failure the raw type name serves instead, and freeing null does
    // nothing.
    char* readable = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable != nullptr ? readable : type.name();
    std::free(readable);
    return name;
}

// The type of the error in flight; called from a catch block.
std::string CurrentErrorType() {
    try {
        // A bare throw with no error in flight would end the program, hence the need for a
        // surrounding catch block. Taking typeid of the reference gives the thrown type, not
        // std::exception.
        throw;
    } catch (const std::exception& error) {
        return TypeName(typeid(error));
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

const std::array<std::string, 16> XiangqiTable::Sounds = {
    "newgame",  "moveChess",  "selectChess", "capture",
    "capture2", "sayCapture", "sayCheck",    "sayContinuedCheck",
    "check",    "check2",     "click",       "illegal",
    "move",     "move2",      "loss",        "win"};

bool XiangqiTable::Requested(Platform::Scene& scene) {
    return scene.Services().Host.LaunchExtra(LaunchExtra, false);
}

void XiangqiTable::Boot(Platform::Scene& scene) {
    if (scene.Find<XiangqiTable>() != nullptr) {
        return;
    }
    scene.CreateObject(ObjectName).Add<XiangqiTable>();
}

bool XiangqiTable::ValidateInitialRules() {
    XiangqiGame game(true);
    // The 44 are 4 chariot, 4 horse, 4 elephant, 2 advisor, 1 general, 24 cannon and 5 soldier
    // moves, captures included.
    return game.LegalMoves().size() == 44;
}

// Shift changes the word for P and F2 only; the other keys give the same word with or without it.
std::optional<std::string> XiangqiTable::Key(std::int32_t key, bool shift) {
    switch (key) {
        case TableKey::P:
            return shift ? "other-pieces" : "pieces";
        case TableKey::F:
            return "file";
        case TableKey::G:
            return "rank";
        case TableKey::A:
            return "attackers";
        case TableKey::L:
            return "moves";
        case TableKey::M:
            return "material";
        case TableKey::H:
            return "hint";
        case TableKey::T:
            return "position-sound";
        case TableKey::Backspace:
            return "exit";
        case TableKey::Return:
        case TableKey::KeypadEnter:
            return "confirm";
        case TableKey::Escape:
            return "escape";
        case TableKey::Space:
            return "read";
        case TableKey::R:
            return "resign";
        case TableKey::Up:
            return "up";
        case TableKey::Down:
            return "down";
        case TableKey::Right:
            return "right";
        case TableKey::Left:
            return "left";
        case TableKey::PageUp:
            return "previous";
        case TableKey::PageDown:
            return "next";
        case TableKey::F1:
            return "help";
        case TableKey::F2:
            return shift ? "last" : "status";
        case TableKey::F5:
            return "new";
        default:
            return std::nullopt;
    }
}

// Builds the channels, the host bridge and the controller, then joins them with callbacks. The
// host connects last, when nothing that a command may reach is still unset.
void XiangqiTable::OnCreate() {
    Platform::Services& services = Services();
    services.Application.SetRunInBackground(true);
    services.Application.SetTargetFrameRate(kFrameRate);
    services.Application.SetTouchesAsMouse(false);

    // The audio device is the listener; the cues share one channel.
    source = services.Audio.CreateChannel(Platform::Playback::Once, Platform::SoundGroup::Effects);
    // Separate from `source`, because OnUpdate holds back the next cue while `source` is playing;
    // cursor tones there would delay the cues.
    toneSource =
        services.Audio.CreateChannel(Platform::Playback::Once, Platform::SoundGroup::Effects);
    OwnerScene()
        .CreateObject("XiangqiCamera")
        .Add<Platform::Camera>(Platform::Color{0.08f, 0.12f, 0.12f, 1.0f});

    host = std::make_unique<HostSpeech>(services.Host, true);
    table = std::make_unique<XiangqiController>(services.Application.IsAndroid());
    table->StartPosition = services.Host.LaunchText(PositionExtra);
    table->PositionSoundOn = services.Settings.GetInt(PositionSoundSetting, 1) != 0;
    recordDirectory = services.DataDirectory;
    // A first run has no data directory yet; without it every save and the
    // record list would fail. Queued ahead of every save and read.
    services.Tasks.Post([directory = recordDirectory] { XiangqiHistory::Open(directory); });

    // The callbacks hold the host by reference without owning it, so they may run only while
    // `host` lives. OnDestroy therefore sends its last pause before it disposes of the host.
    HostSpeech& bridge = *host;
    table->Speak = [&bridge](const std::string& text) { bridge.Speak(text); };
    table->Narrate = [&bridge](const std::string& text) { bridge.Narrate(text); };
    // The waiting cues go too; otherwise the next OnUpdate would find the channel idle and start
    // the first of them.
    table->Stop = [this] {
        host->Stop();
        source->Stop();
        toneSource->Stop();
        cues.clear();
    };
    table->Engine = [&bridge](const std::string& request) { bridge.Engine(request); };
    // Only a HostError becomes false, telling the controller that the request was not taken. Other
    // errors pass through to it.
    table->Analyse = [&bridge](const std::string& request) {
        try {
            bridge.Analyse(request);
            return true;
        } catch (const Platform::HostError&) {
            return false;
        }
    };
    table->CancelEngine = [&bridge] { bridge.CancelEngine(); };
    table->Exit = [&bridge] { bridge.Exit(); };
    // Cues are only queued here and OnUpdate plays them. One asked for while the sounds are still
    // loading waits in the queue; one asked for while muted or inactive is dropped for good.
    table->Sound = [this](const std::string& cue) {
        if (!muted && table->Active) {
            cues.push_back(cue);
        }
    };
    table->Persist = [this](const std::string& text) { SaveRecord(recordDirectory, text); };
    table->ReadHistory = [this](std::int64_t ticket) { ReadHistory(ticket); };
    table->ReadHistoryRecord = [this](std::int64_t ticket, const std::string& id) {
        ReadHistoryRecord(ticket, id);
    };
    table->ExportRecord = [this](const std::string& id) { ExportRecord(id); };
    table->PositionSound = [this](int file, int rank) { PlayTone(file, rank); };
    Platform::Settings& settings = services.Settings;
    table->SavePositionSound = [&settings](bool on) {
        settings.SetInt(PositionSoundSetting, on ? 1 : 0);
        settings.Save();
    };

    StartRoutine(Load());
    host->Connect();
}

// The waits are named awaiters, never lambdas inside co_await (see Routine.h).
Platform::Routine XiangqiTable::Load() {
    // Loads the font, then the cues one by one. Each wait hands control back, so the table already
    // runs and draws while this goes on.
    Platform::Services& services = Services();
    Platform::Task<std::shared_ptr<Platform::Font>> fontLoad =
        services.Fonts.LoadResource(kTableFont);
    Platform::WaitUntil fontReady([fontLoad] { return fontLoad.Done(); });
    co_await fontReady;
    // A font that fails to load leaves `font` null and does not keep the sounds from loading.
    font = fontLoad.Error() ? nullptr : fontLoad.Get();

    const std::optional<std::string> directory = SoundDirectory();
    if (!directory) {
        co_return;
    }
    for (const std::string& cue : Sounds) {
        // Joined as a path, so a directory given without its final "/" works.
        std::string path =
            (std::filesystem::path(*directory) / ("Xiangqi_" + cue + ".wav")).string();
        // Reading and decoding happen on a background task, while the clip is made after the wait,
        // back in this routine. The next file starts only when this one is done.
        Platform::Task<XiangqiWave> read =
            services.Tasks.Run([path] { return XiangqiWave::Read(path); });
        Platform::WaitUntil decoded([read] { return read.Done(); });
        co_await decoded;
        AddClip(cue, read);
    }
    // The cue names are all different and AddClip adds an entry only on success, so equal sizes
    // mean that none failed. With 15 of 16 clips the table stays silent and says so.
    loaded = clips.size() == Sounds.size();
    if (!loaded) {
        table->Say(kSoundsIncomplete.For(Services().Application.IsAndroid()));
    }
}

std::optional<std::string> XiangqiTable::SoundDirectory() {
    try {
        return Services().Host.Query("getXiangqiAudioDirectory");
    } catch (const std::exception& error) {
        Services().Log.Warning(kAudioWarning + InnermostMessage(error));
        return std::nullopt;
    }
}

void XiangqiTable::AddClip(const std::string& cue, const Platform::Task<XiangqiWave>& read) {
    try {
        const XiangqiWave& wave = read.Get();
        // The right side of the assignment is evaluated first, so an error from Get or CreateClip
        // leaves no empty entry under `cue`. The count at the end of Load depends on this.
        clips[cue] = Services().Audio.CreateClip(cue, wave.Channels, wave.Rate, wave.Samples);
    } catch (const std::exception& error) {
        Services().Log.Warning(kAudioWarning + InnermostMessage(error));
    }
}

// Words with a prefix and "bridge-error" are dealt with here; everything else reaches the
// controller unchanged.
void XiangqiTable::Command(const std::string& command) {
    if (!table) {
        return;
    }
    if (command.starts_with(kQuiet)) {
        // Only the exact word "quiet:1" mutes; any other ending, as in "quiet:0", turns the sound
        // on again. Muting empties the queue so that old cues do not sound after unmuting.
        muted = command == "quiet:1";
        if (muted) {
            cues.clear();
            source->Stop();
            toneSource->Stop();
        }
        return;
    }
    if (command.starts_with(kPoint)) {
        Point(command);
        return;
    }
    if (command.starts_with(kVoiceError)) {
        table->Notice = command.substr(kVoiceError.size());
        return;
    }
    if (command == "bridge-error") {
        // The pause comes first so that the notice set after it stands, whatever the pause does to
        // the notice.
        table->Command("pause");
        table->Notice = kBridgeFailed.For(Services().Application.IsAndroid());
        return;
    }
    table->Command(command);
}

// Takes "point:X:Y" with both numbers in ten-thousandths of the screen size. On a 1920 by 1080
// desktop "point:5000:2500" is pixel 960, 270; with a step of 83.6 and the first point at 625.6,
// 125.8 that is column 4, row 2. A word with another number of parts, or with a part that does not
// parse, is ignored.
void XiangqiTable::Point(const std::string& command) {
    const std::vector<std::string> pieces = Split(command, ':');
    if (pieces.size() != 3) {
        return;
    }
    const auto first = ParseInt32(pieces[1]);
    const auto second = ParseInt32(pieces[2]);
    if (!first || !second) {
        return;
    }
    const Platform::Services& services = Services();
    const std::int64_t width = services.Screen.Width();
    const std::int64_t height = services.Screen.Height();
    // Whole-number products in 64 bits: no pointer value can overflow them.
    const float x = static_cast<float>(*first * width) / 10000.0f;
    const float y = static_cast<float>(*second * height) / 10000.0f;
    // Built from the same screen size and platform flag as in OnGui, so the cell found is the one
    // drawn under the pointer.
    const XiangqiLayout layout(static_cast<float>(width), static_cast<float>(height),
                               services.Application.IsAndroid());
    int column = 0;
    int row = 0;
    // Hit fills in column and row off the board as well, so its result must be checked before they
    // are used.
    if (layout.Hit(x, y, column, row)) {
        table->Browse(column, row);
    }
}

void XiangqiTable::SaveRecord(const std::filesystem::path& directory, const std::string& text) {
    if (!table->Game) {
        return;
    }
    // A different game object starts a new record with its own id and title; later saves of the
    // same game reuse both. Holding the old game in `recordedGame` keeps its address from being
    // reused, so a new game cannot be mistaken for it.
    if (table->Game != recordedGame) {
        recordedGame = table->Game;
        const auto now = std::chrono::system_clock::now();
        recordId = XiangqiHistory::NewId(now);
        // The title is fixed at a game's first save. at() throws if the difficulty has no entry.
        recordTitle = XiangqiHistory::Title(
            now, XiangqiController::Difficulties.at(static_cast<std::size_t>(table->Difficulty)),
            recordedGame->HumanRed);
    }
    // The queue is serial: saves land in the order asked for, the last
    // leaving the newest content, and reads queued later see them all.
    Services().Tasks.Post([this, directory, id = recordId, content = recordTitle + "\n" + text,
                           callbacks = historyCallbacks] {
        try {
            XiangqiHistory::Save(directory, id, content);
        } catch (...) {
            // The error's type is taken as text now, because the error is no longer in flight when
            // the action runs. `this` is used only inside the action: if the component is gone by
            // then, the queue is not drained and the action never runs.
            callbacks->Enqueue([this, type = CurrentErrorType()] {
                Services().Log.Warning(kRecordWarning + type);
                table->Say(kSaveFailed);
            });
        }
    });
}

// The ticket travels with the request and comes back with the entries or the error, so that the
// controller can match the answer to what it asked.
void XiangqiTable::ReadHistory(std::int64_t ticket) {
    Services().Tasks.Post([this, ticket, directory = recordDirectory,
                           callbacks = historyCallbacks] {
        try {
            auto entries = XiangqiHistory::List(directory);
            callbacks->Enqueue([this, ticket, entries = std::move(entries)] {
                table->HistoryLoaded(ticket, entries, "");
            });
        } catch (...) {
            callbacks->Enqueue([this, ticket] { table->HistoryLoaded(ticket, {}, kReadFailed); });
        }
    });
}

// Works as ReadHistory does, for the text of one record; on failure the text is empty and the
// error is set.
void XiangqiTable::ReadHistoryRecord(std::int64_t ticket, const std::string& id) {
    Services().Tasks.Post(
        [this, ticket, id, directory = recordDirectory, callbacks = historyCallbacks] {
            try {
                auto text = XiangqiHistory::Read(directory, id);
                callbacks->Enqueue([this, ticket, text = std::move(text)] {
                    table->HistoryRecordLoaded(ticket, text, "");
                });
            } catch (...) {
                callbacks->Enqueue(
                    [this, ticket] { table->HistoryRecordLoaded(ticket, "", kReadFailed); });
            }
        });
}

void XiangqiTable::ExportRecord(const std::string& id) {
    // An empty id means the current game, whose `recordId` is empty until its first save. The
    // choice is made before queueing, so a game started in the meantime does not change what is
    // exported.
    const std::string record = id.empty() ? recordId : id;
    if (record.empty()) {
        table->Say(kExportFailed);
        return;
    }
    // Queued after the saves, so that the current game's record is complete.
    Services().Tasks.Post(
        [this, record, directory = recordDirectory, callbacks = historyCallbacks] {
            try {
                const std::string text =
                    XiangqiRecordText::Read(XiangqiHistory::Read(directory, record)).Export();
                const std::string path = XiangqiHistory::Export(directory, record, text).string();
                callbacks->Enqueue([this, path] { table->Say("棋谱已导出到" + path + "。"); });
            } catch (...) {
                callbacks->Enqueue([this, type = CurrentErrorType()] {
                    Services().Log.Warning(kRecordWarning + type);
                    table->Say(kExportFailed);
                });
            }
        });
}

void XiangqiTable::PlayTone(int file, int rank) {
    // Sounds that could not all load stay silent, tones with them.
    if (muted || !loaded || !table->Active) {
        return;
    }
    // Ranks go up to 10, below 16, so no two points share a key: file 1 rank 10 gives 26, file 2
    // rank 1 gives 33. The reference writes the new clip into the map; if making it throws, the
    // entry stays null and the next call tries again.
    auto& clip = tones[file * 16 + rank];
    if (!clip) {
        clip = Services().Audio.CreateClip(
            "position-" + std::to_string(file) + "-" + std::to_string(rank), 2,
            XiangqiPositionTone::Rate, XiangqiPositionTone::Samples(file, rank));
    }
    toneSource->SetClip(clip);
    toneSource->Play();
}

void XiangqiTable::OnUpdate() {
    if (!table) {
        return;
    }
    // Background results only ever reach the controller here, on the main
    // thread; the actions run only while this component lives.
    historyCallbacks->Drain();
    if (table->Active) {
        // At most one cue starts per update, and only when the one before has finished.
        if (!muted && loaded && !source->IsPlaying() && !cues.empty()) {
            const std::string cue = std::move(cues.front());
            // Removed before the lookup, so a cue without a clip is skipped and does not block
            // those behind it.
            cues.pop_front();
            if (const auto clip = clips.find(cue); clip != clips.end()) {
                source->SetClip(clip->second);
                source->Play();
            }
        }
    } else {
        // Keys released while paused would otherwise never act again.
        const Platform::Keyboard& keyboard = Services().Keyboard;
        keys.Reconcile([&keyboard](std::int32_t key) { return keyboard.IsHeld(key); });
    }
}

void XiangqiTable::OnApplicationPause(bool paused) {
    // Only going into the background sends a word; coming back sends none.
    if (table && paused) {
        table->Command("pause");
    }
}

void XiangqiTable::OnKeyDown(const Platform::KeyPress& press) {
    if (Services().Application.IsAndroid()) {
        return;
    }
    const auto word = Key(press.key, press.shift);
    // Keys without a word are never passed to `keys.Down`, which decides whether this press sends
    // its word.
    if (word && keys.Down(press.key, *word)) {
        Command(*word);
    }
}

void XiangqiTable::OnKeyUp(std::int32_t key) {
    if (Services().Application.IsAndroid()) {
        return;
    }
    keys.Up(key);
}

// The pause goes first, while the host and channels that the controller's callbacks use are still
// there. Each member is checked because OnCreate may not have set it. Record tasks still queued
// keep running; they share ownership of the callback queue.
void XiangqiTable::OnDestroy() {
    if (table) {
        table->Command("pause");
    }
    if (host) {
        host->Dispose();
    }
    if (source) {
        source->Stop();
    }
    if (toneSource) {
        toneSource->Stop();
    }
    disc.reset();
}

}  // namespace SorrelDesktop
