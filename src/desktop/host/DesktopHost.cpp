/*
 * Connects the tables with speech, the voice menu, coins and the chess engine. Calls from a table
 * go straight to the part concerned, while what is meant for a table is queued in outbox. Frame
 * gathers coin replies and engine answers into that queue, and Deliver empties it from Frame or
 * MenuKey. The current sound settings live both here and in the menu, so a change on either side
 * has to be copied to the other.
 */
#include "desktop/host/DesktopHost.h"

#include <exception>
#include <utility>
#include <variant>

#include "desktop/host/SpeechKeys.h"
#include "tables/Tables.h"
#include "xiangqi/table/XiangqiTable.h"

namespace SorrelDesktop::Desktop {

namespace {

// The name --nickname gives is taken and kept before anything is sent.
PlayerName ChosenName(Platform::Settings& store, const std::optional<std::string>& chosen) {
    PlayerName name(store);
    if (chosen) {
        try {
            name.Set(*chosen);
        } catch (const std::exception&) {
            // Not kept for the next run, but used in this one.
        }
    }
    return name;
}

// The stored rate and volumes, with the command line's for this run over them.
SoundSettings ChosenSound(const Platform::Settings& store, Platform::Log& log,
                          const std::array<std::optional<int>, SoundSettings::Count>& chosen) {
    SoundSettings sound = SoundSettings::Load(store, log);
    for (const SoundControlInfo& info : SoundSettings::Controls) {
        const std::optional<int>& value = chosen[static_cast<std::size_t>(info.Control)];
        // A value outside the control's range is passed over, and the stored one stays in force.
        if (value && SoundSettings::Allowed(info.Control, *value)) {
            sound.Set(info.Control, *value);
        }
    }
    return sound;
}

const std::string kNotKept = "保存失败，下次启动时不会保留。";

}  // namespace

// Members are built in the order of their declaration, which matters here: settings comes before
// the sound and name read from it, and onlineName before coins, which takes the name. The engine's
// callback only queues; the text reaches a table through Deliver.
DesktopHost::DesktopHost(HostVoice& hostVoice, const Platform::Clock& hostClock,
                         Platform::Settings& settingsStore, Platform::AudioDevice& device,
                         Platform::Log& log, DesktopHostSettings hostSettings)
    : voice(hostVoice),
      clock(hostClock),
      keptSettings(settingsStore),
      soundDevice(device),
      settings(std::move(hostSettings)),
      sound(ChosenSound(keptSettings, log, settings.Sound)),
      onlineName(ChosenName(keptSettings, settings.Nickname)),
      coins(settings.Coins, settings.CoinServer, onlineName.Current()),
      engine([this](const std::string& answer) { outbox.push_back(answer); }, settings.Engine) {
    menu.SetNickname(onlineName.Current());
    menu.SetSound(sound);
    voice.Tune(sound.Speech());
    sound.ApplyTo(soundDevice);
}

std::string DesktopHost::Text(const std::vector<Platform::HostArgument>& arguments) {
    if (arguments.size() != 1 || !std::holds_alternative<std::string>(arguments[0])) {
        throw Platform::HostError("the host method takes one text");
    }
    return std::get<std::string>(arguments[0]);
}

// Methods that take a text go through Text, which throws HostError unless there is exactly one
// string argument. Leaving is only noted here; Deliver stops on it.
void DesktopHost::Call(const std::string& method,
                       const std::vector<Platform::HostArgument>& arguments) {
    if (method == "speakTable" || method == "narrateXiangqi") {
        voice.Say(Text(arguments));
    } else if (method == "noteTable") {
        voice.Note(Text(arguments));
    } else if (method == "stopTableSpeech") {
        voice.Stop();
    } else if (method == "showTableMenu") {
        voice.Say(menu.Show(), HostVoice::Origin::Host);
    } else if (method == "leaveTable") {
        leaving = true;
    } else if (method == "requestTableCoins") {
        coins.Request(Text(arguments), clock.RealtimeSinceStartup());
    } else if (method == "requestXiangqiEngine") {
        engine.Request(Text(arguments));
    } else if (method == "requestXiangqiAnalysis") {
        engine.Analyse(Text(arguments));
    } else if (method == "cancelXiangqiEngine") {
        engine.Cancel();
    } else if (method == "onTableReady" || method == "setTableVisualMode" ||
               method == "setTableHelpMode" || method == "setTableCardBrowsing") {
        // Nothing is drawn here and the keys do not change with these modes.
    } else {
        throw Platform::HostError("the host has no method " + method);
    }
}

std::string DesktopHost::Query(const std::string& method) {
    if (method == "getAudioBundlePath") {
        return settings.AudioBundlePath;
    }
    if (method == "getXiangqiAudioDirectory") {
        return settings.XiangqiAudioDirectory;
    }
    throw Platform::HostError("the host has no method " + method);
}

// An extra this host does not know keeps the caller's fallback.
bool DesktopHost::LaunchExtra(const std::string& extra, bool fallback) {
    return extra == XiangqiTable::LaunchExtra ? settings.Xiangqi : fallback;
}

std::string DesktopHost::LaunchText(const std::string& name) {
    return name == XiangqiTable::PositionExtra ? settings.XiangqiPosition : "";
}

void DesktopHost::Frame(Platform::Scene& scene) {
    const double now = clock.RealtimeSinceStartup();
    // nextKeepAlive starts at 0, so the first frame with a card table sends the word at once,
    // ahead of "resume". Renewed at 12 s, it is next sent at 22 s or soon after, well before the
    // window closes at 42 s.
    if (Tables::CardTableRuns(scene) && now >= nextKeepAlive) {
        outbox.push_back("host-authorized");
        nextKeepAlive = now + KeepAliveEvery;
    }
    if (!started && Tables::Runs(scene)) {
        // Both tables start paused and wait for the host to let them run.
        started = true;
        outbox.push_back("resume");
    }
    coins.Tick(now);
    // Placed before the replies are taken, so that requests made up to now are answered in this
    // very frame, however fast the worker runs.
    if (settings.VirtualTime) {
        coins.Settle();
    }
    while (auto reply = coins.TakeReply()) {
        outbox.push_back(CoinLink::Command(*reply));
    }
    engine.Poll();
    voice.Poll();
    menu.SetSwitches(Tables::CardTableSwitches(scene));
    Deliver(scene);
}

bool DesktopHost::MenuKey(Platform::Scene& scene, const Platform::KeyPress& press) {
    if (!menu.IsOpen()) {
        return false;
    }
    // Delivered at once, so the menu's words reach the table with the key and not a frame later.
    Tell(menu.Key(press));
    Deliver(scene);
    return true;
}

bool DesktopHost::VoiceKey(const Platform::KeyPress& press) {
    const std::optional<SpeechKey> key = SpeechKeyOf(press);
    if (!key) {
        return false;
    }
    // The rate keys come before the editing test and so work even while a name is typed; the
    // history keys are then handed back as unused.
    if (*key == SpeechKey::Faster || *key == SpeechKey::Slower) {
        StepRate(*key == SpeechKey::Faster ? 1 : -1);
        return true;
    }
    if (menu.Editing()) {
        return false;
    }
    SpeechHistory& history = voice.History();
    switch (*key) {
        case SpeechKey::Previous:
            voice.Review(history.Previous());
            break;
        case SpeechKey::Next:
            voice.Review(history.Next());
            break;
        case SpeechKey::Oldest:
            voice.Review(history.Oldest());
            break;
        case SpeechKey::Newest:
            voice.Review(history.Newest());
            break;
        case SpeechKey::Repeat:
            voice.Review(history.Repeat());
            break;
        case SpeechKey::PrintHistory:
            voice.PrintHistory();
            break;
        default:
            break;
    }
    return true;
}

void DesktopHost::StepRate(int direction) {
    std::string sentence;
    // When Step reports no change nothing is saved, but the rate is still spoken, so the key gets
    // an answer. The menu needs the new values because Tell later copies the menu's settings over
    // these.
    if (sound.Step(SoundControl::Rate, direction)) {
        menu.SetSound(sound);
        sentence = Keep(SoundControl::Rate) ? "" : "。" + kNotKept;
    }
    voice.Stop();
    voice.Say(sound.Said(SoundControl::Rate) + sentence, HostVoice::Origin::Host);
}

// Applied before it is saved, so a failed write costs only the next run. Only the changed control
// is written: the others may hold command-line values, which must not end up in the store.
bool DesktopHost::Keep(SoundControl changed) {
    voice.Tune(sound.Speech());
    sound.ApplyTo(soundDevice);
    try {
        keptSettings.SetInt(SoundSettings::Info(changed).Key, sound.Get(changed));
        keptSettings.Save();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool DesktopHost::MenuText(const std::string& text) {
    if (!menu.IsOpen() || !menu.Editing()) {
        return false;
    }
    // Words queued by this call wait for the next Frame or MenuKey, as there is no scene to
    // deliver to here.
    Tell(menu.Text(text));
    return true;
}

void DesktopHost::Tell(const VoiceMenu::Outcome& outcome) {
    std::string sentence = outcome.Sentence;
    // If the name cannot be kept, coins still gets it for this run and the sentence says that it
    // will not last.
    if (outcome.Nickname) {
        try {
            onlineName.Set(*outcome.Nickname);
            coins.SetNickname(onlineName.Current());
        } catch (const std::exception&) {
            coins.SetNickname(*outcome.Nickname);
            sentence += kNotKept;
        }
    }
    if (outcome.Changed) {
        sound = menu.Sound();
        if (!Keep(*outcome.Changed)) {
            sentence += "。" + kNotKept;
        }
    }
    // Stopping has to come before Say, or it would cut off the new sentence as well.
    if (outcome.Interrupt) {
        voice.Stop();
    }
    voice.Say(sentence, HostVoice::Origin::Host);
    for (const std::string& word : outcome.Words) {
        outbox.push_back(word);
    }
}

bool DesktopHost::AnswersWithoutPointer(const std::string& word) {
    if (settings.Pointer || word != "visual") {
        return false;
    }
    voice.Stop();
    voice.Say("终端里没有鼠标，看牌操作只在窗口中使用；按键照常出牌。", HostVoice::Origin::Host);
    return true;
}

// The command is moved out and removed before delivery, since the table may call back into this
// host meanwhile. If that call is "leaveTable", the loop ends and the remaining commands stay
// undelivered.
void DesktopHost::Deliver(Platform::Scene& scene) {
    // A command may lead to more (a coin reply asked for, the menu's words).
    while (!outbox.empty() && !leaving) {
        const std::string command = std::move(outbox.front());
        outbox.pop_front();
        if (!AnswersWithoutPointer(command)) {
            Tables::Deliver(scene, command);
        }
    }
}

}  // namespace SorrelDesktop::Desktop
