#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {

// The voices of Debian's espeak-ng that speak Chinese, as `--voices` lists them.
inline const std::string kChineseVoices =
    "Pty Language       Age/Gender VoiceName          File                 Other Languages\n"
    " 5  cmn             --/M      Chinese_(Mandarin,_latin_as_English) sit/cmn              "
    "(zh-cmn 5)(zh 5)\n"
    " 5  cmn-latn-pinyin --/M      Chinese_(Mandarin,_latin_as_Pinyin) sit/cmn-Latn-pinyin  "
    "(zh-cmn 5)(zh 5)\n"
    " 5  yue             --/M      Chinese_(Cantonese) sit/yue              (zh-yue 5)(zh 8)\n";

// A stand-in for espeak-ng: a script that lists `voices` when asked, and
// otherwise writes its arguments and the text it was given to a log beside
// it, then "speaks" for a while.
class FakeEspeak {
  public:
    explicit FakeEspeak(double speakSeconds, const std::string& voices = kChineseVoices) {
        std::ofstream(directory.Path() / "voices") << voices;
        std::ofstream script(Program());
        script << "#!/bin/sh\n"
               << "if [ \"$1\" = --voices ]; then exec cat '"
               << (directory.Path() / "voices").string() << "'; fi\n"
               << "printf '%s|' \"$@\" >> '" << Log().string() << "'\n"
               << "cat >> '" << Log().string() << "'\n"
               << "exec sleep " << speakSeconds << "\n";
        script.close();
        std::filesystem::permissions(Program(), std::filesystem::perms::owner_all);
    }

    std::filesystem::path Program() const { return directory.Path() / "espeak-ng"; }
    std::filesystem::path Log() const { return directory.Path() / "spoken"; }

    std::string Spoken() const {
        std::ifstream in(Log());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until the log holds `text`, polling `poll` meanwhile.
    template <class Poll>
    bool WaitFor(const std::string& text, Poll poll) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Spoken().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

  private:
    TemporaryDirectory directory;
};

}  // namespace SorrelDesktop::Testing
