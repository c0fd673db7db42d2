#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "desktop/engine/XiangqiEngine.h"

namespace SorrelDesktop::Desktop::Testing {

// A UCI engine written as a shell script in its own temporary directory. It
// logs every line it reads to `Log()`, writes its process id to `PidFile()`,
// counts its searches in $goes and runs `onGo` for each "go".
class FakeEngine {
  public:
    explicit FakeEngine(const std::string& onGo, const std::string& onIsReady = "echo readyok",
                        const std::string& onQuit = "exit 0") {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorrel-engine-XXXXXX");
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        dir = pattern;
        std::ofstream script(Path());
        script << "#!/bin/sh\n"
               << "echo $$ > '" << PidFile() << "'\n"
               << "goes=0\n"
               << "while IFS= read -r line; do\n"
               << "  printf '%s\\n' \"$line\" >> '" << Log() << "'\n"
               << "  case \"$line\" in\n"
               << "    uci) echo 'id name fake'; echo uciok ;;\n"
               << "    isready) " << onIsReady << " ;;\n"
               << "    go*) goes=$((goes + 1)); " << onGo << " ;;\n"
               << "    quit) " << onQuit << " ;;\n"
               << "  esac\n"
               << "done\n";
        script.close();
        chmod(Path().c_str(), 0755);
    }
    ~FakeEngine() { std::filesystem::remove_all(dir); }
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    std::string Path() const { return dir + "/engine"; }
    std::string Log() const { return dir + "/input"; }
    std::string PidFile() const { return dir + "/pid"; }
    std::string Dir() const { return dir; }

    std::vector<std::string> Received() const {
        std::ifstream in(Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

  private:
    std::string dir;
};

// An adapter whose answers are collected, with polling loops as the host's
// frames would run them.
struct EngineHarness {
    std::vector<std::string> Answers;
    XiangqiEngine Engine;

    explicit EngineHarness(const std::string& path,
                           std::chrono::milliseconds grace = std::chrono::milliseconds(5000))
        : Engine([this](const std::string& command) { Answers.push_back(command); },
                 XiangqiEngineSettings{path, grace}) {}

    // The next answer, or "" when none came within the limit.
    std::string Next(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (Answers.empty() && std::chrono::steady_clock::now() < end) {
            Engine.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (Answers.empty()) {
            return "";
        }
        std::string first = Answers.front();
        Answers.erase(Answers.begin());
        return first;
    }

    // Runs frames for a while; whatever is answered meanwhile is kept.
    void Frames(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            Engine.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

}  // namespace SorrelDesktop::Desktop::Testing
