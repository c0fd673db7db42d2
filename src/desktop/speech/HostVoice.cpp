#include "desktop/speech/HostVoice.h"

#include <utility>

#include "desktop/speech/SpeechDispatcherSpeech.h"
#include "platform/Encoding.h"

namespace SorrelDesktop::Desktop {

namespace {

// Said once each on the terminal, the reason in between.
const char* const kNoDispatcher = "无法连接speech-dispatcher";
const char* const kToEspeak = "，改用espeak-ng朗读。";
const char* const kNoEspeak = "无法运行espeak-ng";
const char* const kToText = "，只显示文字。";

}  // namespace

HostVoice::HostVoice(std::ostream& output, SpeechChoice choice, EspeakSettings espeak)
    : out(output), espeakSettings(std::move(espeak)) {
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
    } catch (const SpeechError& error) {
        Lost(error);
    }
}

void HostVoice::Lost(const SpeechError& error) {
    engine.reset();
    const SpeechChoice failed = std::exchange(current, SpeechChoice::None);
    const std::string reason = "（" + Printable(error.what()) + "）";
    if (failed == SpeechChoice::SpeechDispatcher) {
        out << kNoDispatcher << reason << kToEspeak << '\n' << std::flush;
        Open(SpeechChoice::Espeak);
    } else if (failed == SpeechChoice::Espeak) {
        out << kNoEspeak << reason << kToText << '\n' << std::flush;
    }
}

void HostVoice::Say(const std::string& text) {
    const std::string line = Printable(text);
    if (line.empty()) {
        return;
    }
    out << line << '\n' << std::flush;
    while (engine) {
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

std::string HostVoice::Printable(std::string_view text) {
    const std::string valid = Platform::DecodeUtf8(text);
    std::string line;
    line.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte < 0x20 || byte == 0x7f) {
            line += ' ';
        } else if (byte == 0xc2 && i + 1 < valid.size() &&
                   static_cast<unsigned char>(valid[i + 1]) < 0xa0) {
            // U+0080 to U+009F, the C1 controls.
            line += ' ';
            ++i;
        } else {
            line += valid[i];
        }
    }
    return line;
}

}  // namespace SorrelDesktop::Desktop
