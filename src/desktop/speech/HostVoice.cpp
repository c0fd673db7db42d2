#include "desktop/speech/HostVoice.h"

#include <algorithm>
#include <utility>

#include "base/Utf8.h"
#include "desktop/speech/SpeechDispatcherSpeech.h"

namespace SorrelDesktop::Desktop {

namespace {

// Said once each on the terminal, the reason in between.
const std::string kNoDispatcher = "无法连接speech-dispatcher";
const std::string kToEspeak = "，改用espeak-ng朗读。";
const std::string kNoEspeak = "无法运行espeak-ng";
const std::string kToText = "，只显示文字。";

}  // namespace

HostVoice::HostVoice(std::ostream& output, SpeechChoice choice, EspeakSettings espeak,
                     SpeechTuning speechTuning)
    : out(output), espeakSettings(std::move(espeak)), tuning(speechTuning) {
    Open(choice);
}

void HostVoice::Open(SpeechChoice choice) {
    current = choice;
    try {
        if (choice == SpeechChoice::SpeechDispatcher) {
            engine = std::make_unique<SpeechDispatcherSpeech>();
        } else if (choice == SpeechChoice::Espeak) {
            engine = std::make_unique<EspeakSpeech>(espeakSettings);
        }
        if (engine) {
            engine->Tune(tuning);
        }
    } catch (const SpeechError& error) {
        Lost(error);
    }
}

void HostVoice::Lost(const SpeechError& error) {
    engine.reset();
    const SpeechChoice failed = std::exchange(current, SpeechChoice::None);
    const std::string reason = "（" + Printable(error.what()) + "）";
    if (failed == SpeechChoice::SpeechDispatcher) {
        Print(kNoDispatcher + reason + kToEspeak, Origin::Host);
        Open(SpeechChoice::Espeak);
    } else if (failed == SpeechChoice::Espeak) {
        Print(kNoEspeak + reason + kToText, Origin::Host);
    }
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
    if (unsaidNotes.size() > KeptNotes) {
        unsaidNotes.pop_front();
    }
}

void HostVoice::Speak(const std::string& line) {
    while (engine && tuning.Volume > 0) {
        try {
            engine->Say(line);
            return;
        } catch (const SpeechError& error) {
            Lost(error);
        }
    }
}

void HostVoice::Stop() {
    if (engine) {
        engine->Stop();
    }
}

void HostVoice::Poll() {
    if (!engine) {
        return;
    }
    try {
        engine->Poll();
    } catch (const SpeechError& error) {
        Lost(error);
    }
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
        Show(std::to_string(++number) + ". " + line);
    }
    Review("历史记录共" + std::to_string(lines.size()) + "句，已全部显示。");
}

void HostVoice::Tune(const SpeechTuning& newTuning) {
    tuning = newTuning;
    if (engine && tuning.Volume > 0) {
        engine->Tune(tuning);
    }
}

std::string HostVoice::Printable(std::string_view text) {
    std::string line;
    line.reserve(text.size());
    while (!text.empty()) {
        const Utf8::Character character = Utf8::Lenient(text);
        if (!character.wellFormed) {
            line += Utf8::ReplacementBytes;
        } else if (Utf8::IsControl(character.code)) {
            line += ' ';
        } else {
            line.append(text.substr(0, character.length));
        }
        text.remove_prefix(character.length);
    }
    return line;
}

}  // namespace SorrelDesktop::Desktop
