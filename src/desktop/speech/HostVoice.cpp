/*
 * Prints sentences and hands them to whichever speech engine can speak at the moment, falling back
 * when one throws SpeechError. Say and Note clean the text and print it into the history; Speak
 * asks Speaker for the engine and, after a failure, tries again with what remains. The engine
 * chosen is in engine, while interim speaks until that one is ready. Poll must be called
 * regularly, since it drives both and brings their failures and notices here.
 */
#include "desktop/speech/HostVoice.h"

#include <algorithm>
#include <utility>

#include "base/Utf8.h"

namespace SorrelDesktop::Desktop {

namespace {

// Said once each; the engine that speaks instead is named in between.
const std::string kDispatcherLost = "speech-dispatcher无法朗读，改用";
const std::string kReads = "朗读。";
const std::string kNoEspeak = "espeak-ng无法朗读，只显示文字。";
const std::string kNoSpeech = "speech-dispatcher和espeak-ng都无法朗读，只显示文字。";

}  // namespace

SpeechEngines SpeechEngines::Installed(SpeechDispatcherSettings dispatcher, EspeakSettings espeak) {
    // Each function keeps its own copy of the settings and does not move them out, so it can start
    // an engine more than once.
    return {[dispatcher] { return std::make_unique<SpeechDispatcherSpeech>(dispatcher); },
            [espeak] { return std::make_unique<EspeakSpeech>(espeak); }};
}

HostVoice::HostVoice(std::ostream& output, SpeechChoice choice, SpeechEngines speechEngines,
                     SpeechTuning speechTuning)
    : out(output), engines(std::move(speechEngines)), tuning(speechTuning) {
    // Opening can already print, record and speak, so it runs in the body, when the history and
    // the other members exist.
    Open(choice);
}

HostVoice::HostVoice(std::ostream& output, SpeechChoice choice, EspeakSettings espeak,
                     SpeechDispatcherSettings dispatcher, SpeechTuning speechTuning)
    : HostVoice(output, choice, SpeechEngines::Installed(std::move(dispatcher), std::move(espeak)),
                speechTuning) {}

std::unique_ptr<SpeechOutput> HostVoice::Start(
    const std::function<std::unique_ptr<SpeechOutput>()>& make) const {
    if (!make) {
        return nullptr;
    }
    try {
        std::unique_ptr<SpeechOutput> started = make();
        // Volume 0 is not passed on: Speak stays silent by itself, and Tune reaches the engine
        // once the volume is raised.
        if (tuning.Volume > 0) {
            started->Tune(tuning);
        }
        return started;
    } catch (const SpeechError&) {
        return nullptr;
    }
}

void HostVoice::Open(SpeechChoice choice) {
    // Set before anything can fail, because Lost reads it to decide what comes next.
    current = choice;
    if (choice == SpeechChoice::SpeechDispatcher) {
        engine = Start(engines.Dispatcher);
        if (!engine) {
            Lost();
            return;
        }
        if (!engine->Ready()) {
            // May be null when espeak-ng cannot start; sentences then go straight to the
            // connecting engine.
            interim = Start(engines.Espeak);
        }
    } else if (choice == SpeechChoice::Espeak) {
        engine = Start(engines.Espeak);
        if (!engine) {
            current = SpeechChoice::None;
            Print(kNoEspeak, Origin::Host);
            return;
        }
    }
    TellNotices();
}
// The chosen engine can no longer speak: speech-dispatcher gives way to
// espeak-ng, espeak-ng to the printed line.
void HostVoice::Lost() {
    const SpeechChoice failed = std::exchange(current, SpeechChoice::None);
    engine.reset();
    if (failed == SpeechChoice::Espeak) {
        interim.reset();
        Print(kNoEspeak, Origin::Host);
        return;
    }
    if (failed != SpeechChoice::SpeechDispatcher) {
        return;
    }
    // A running interim is taken over as it is, so the sentence it is speaking is not cut off.
    engine = interim ? std::move(interim) : Start(engines.Espeak);
    if (!engine) {
        Print(kNoSpeech, Origin::Host);
        return;
    }
    // Set before the Say below, which can come back into Lost through Speak. A failing espeak-ng
    // then takes the first branch and is not started again.
    current = SpeechChoice::Espeak;
    Say(kDispatcherLost + engine->Speaker() + kReads, Origin::Host);
    TellNotices();
}

void HostVoice::TellNotices() {
    // The Say in Lost may itself have lost the engine, leaving none to ask.
    if (!engine) {
        return;
    }
    const std::string notice = engine->TakeNotice();
    if (!notice.empty()) {
        Say(notice, Origin::Host);
    }
}

SpeechOutput* HostVoice::Speaker() {
    // A busy interim gets the next sentence even when the engine is ready, so the two never
    // overlap and the order holds. Once it is idle it is destroyed, and the engine takes over.
    if (interim && (!engine || !engine->Ready() || interim->Busy())) {
        return interim.get();
    }
    interim.reset();
    return engine.get();
}

void HostVoice::Print(const std::string& line, Origin origin) {
    history.Record(line, origin == Origin::Table);
    Show(line);
}

void HostVoice::Show(const std::string& line) {
    out << line << '\n' << std::flush;
}

void HostVoice::Say(const std::string& text, Origin origin) {
    const std::string line = Printable(text);
    if (line.empty()) {
        return;
    }
    // Each note answers for one Say: after Note("a"), the first Say("a") is only spoken, and a
    // second one is printed again.
    const auto noted = std::find(unsaidNotes.begin(), unsaidNotes.end(), line);
    if (noted != unsaidNotes.end()) {
        unsaidNotes.erase(noted);
    } else {
        Print(line, origin);
    }
    Speak(line);
}

void HostVoice::Note(const std::string& text) {
    const std::string line = Printable(text);
    if (line.empty()) {
        return;
    }
    Print(line, Origin::Table);
    unsaidNotes.push_back(line);
    // The 33rd unsaid note pushes out the oldest, which would be printed a second time if it were
    // said later.
    if (unsaidNotes.size() > KeptNotes) {
        unsaidNotes.pop_front();
    }
}

void HostVoice::Speak(const std::string& line) {
    // Each failure removes an engine or replaces it with espeak-ng, so the loop ends with the line
    // spoken or no speaker left. Lost announces the change first, and the next round then speaks
    // the line.
    while (tuning.Volume > 0) {
        SpeechOutput* speaker = Speaker();
        if (speaker == nullptr) {
            return;
        }
        try {
            speaker->Say(line);
            return;
        } catch (const SpeechError&) {
            if (speaker == interim.get()) {
                interim.reset();
            } else {
                Lost();
            }
        }
    }
}

void HostVoice::Stop() {
    for (SpeechOutput* speaking : {interim.get(), engine.get()}) {
        if (speaking != nullptr) {
            speaking->Stop();
        }
    }
}

void HostVoice::Poll() {
    if (interim) {
        try {
            interim->Poll();
        } catch (const SpeechError&) {
            // No notice is given: the engine is still there, and later sentences go to it.
            interim.reset();
        }
    }
    if (!engine) {
        return;
    }
    try {
        engine->Poll();
    } catch (const SpeechError&) {
        Lost();
        // Lost has already passed on the notices of the engine that took over.
        return;
    }
    // Asked on every call because speech-dispatcher has its notice only after its thread has
    // connected.
    TellNotices();
}

void HostVoice::Review(const std::string& line) {
    Stop();
    Show(line);
    Speak(line);
}

void HostVoice::PrintHistory() {
    const std::deque<std::string>& lines = history.Lines();
    std::size_t number = 0;
    for (const std::string& line : lines) {
        // Show leaves the history alone; Print would add to the very lines this loop walks
        // through.
        Show(std::to_string(++number) + ". " + line);
    }
    Review("历史记录共" + std::to_string(lines.size()) + "句，已全部显示。");
}

void HostVoice::Tune(const SpeechTuning& newTuning) {
    tuning = newTuning;
    // At 0 the engines keep their last tuning, and a sentence already being spoken runs on.
    if (tuning.Volume <= 0) {
        return;
    }
    for (SpeechOutput* speaking : {interim.get(), engine.get()}) {
        if (speaking != nullptr) {
            speaking->Tune(tuning);
        }
    }
}

std::string HostVoice::Printable(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    // Takes one character per round, so the length must be at least 1 even for malformed bytes, or
    // the loop would not end.
    while (!text.empty()) {
        const Utf8::Character character = Utf8::Lenient(text);
        if (!character.wellFormed) {
            line += Utf8::ReplacementBytes;
        } else if (Utf8::IsControl(character.code)) {
            // One space for each control character, not for each run: "a\r\nb" gets two spaces
            // between its letters.
            line += ' ';
        } else {
            line.append(text.substr(0, character.length));
        }
        text.remove_prefix(character.length);
    }
    return line;
}

}  // namespace SorrelDesktop::Desktop
