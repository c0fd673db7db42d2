#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Testing {

// A stand-in for espeak-ng: a script that writes its arguments and the text
// it was given to a log beside it, then "speaks" for a while.
class FakeEspeak {
  public:
    explicit FakeEspeak(double speakSeconds) {
        std::ofstream script(Program());
        script << "#!/bin/sh\n"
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
