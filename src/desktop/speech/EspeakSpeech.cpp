#include "desktop/speech/EspeakSpeech.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace SorrelDesktop::Desktop {

EspeakSpeech::EspeakSpeech(EspeakSettings espeakSettings) : settings(std::move(espeakSettings)) {
    if (access(settings.Path.c_str(), X_OK) != 0) {
        throw SpeechError(settings.Path + ": " + std::strerror(errno));
    }
}

EspeakSpeech::~EspeakSpeech() {
    Stop();
}

void EspeakSpeech::Say(const std::string& text) {
    waiting.push_back(text);
    if (child <= 0) {
        Next();
    }
}

void EspeakSpeech::Stop() {
    waiting.clear();
    if (child > 0) {
        kill(child, SIGKILL);
        Reap(true);
    }
}

void EspeakSpeech::Poll() {
    if (child > 0) {
        Feed();
        Reap(false);
    }
    if (child <= 0 && !waiting.empty()) {
        Next();
    }
}

void EspeakSpeech::Next() {
    // A socket rather than a pipe: a write to a child that died fails instead
    // of raising SIGPIPE.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw SpeechError(std::string("espeak-ng: ") + std::strerror(errno));
    }
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Its amplitude runs to 200; 100 is its own loudness.
    std::vector<std::string> words{
        settings.Path,
        "-v",
        settings.Voice,
        "-s",
        std::to_string(WordsPerMinute[tuning.Rate - SpeechTuning::SlowestRate]),
        "-a",
        std::to_string(tuning.Volume),
        "--stdin"};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t started = -1;
    const int error =
        posix_spawn(&started, settings.Path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    theirs.Close();
    if (error != 0) {
        waiting.clear();
        throw SpeechError(settings.Path + ": " + std::strerror(error));
    }
    child = started;
    input = std::move(ours);
    fcntl(input.Get(), F_SETFL, fcntl(input.Get(), F_GETFL) | O_NONBLOCK);
    unsent = std::move(waiting.front()) + "\n";
    waiting.pop_front();
    Feed();
}

void EspeakSpeech::Feed() {
    while (input.IsOpen() && !unsent.empty()) {
        const ssize_t sent = ::send(input.Get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            unsent.erase(0, static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            unsent.clear();
        }
    }
    if (input.IsOpen()) {
        // The end of its input tells espeak-ng the sentence is complete.
        input.Close();
    }
}

void EspeakSpeech::Reap(bool wait) {
    int status = 0;
    pid_t done = 0;
    do {
        done = waitpid(child, &status, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0) {
        return;
    }
    child = -1;
    input.Close();
    unsent.clear();
}

}  // namespace SorrelDesktop::Desktop
