/*
 * Runs one espeak-ng child process per sentence and feeds it the text without blocking the caller.
 * Construction checks that the program can be executed and settles on a voice from its listing.
 * After that Say queues a sentence and starts it when no child runs. Poll has to be called
 * repeatedly: it writes what is left of the text, collects a child that has ended and starts the
 * next sentence. The fields child, input and unsent describe the sentence being spoken, and a
 * child above 0 marks one as running.
 */
#include "desktop/speech/EspeakSpeech.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Split.h"

extern char** environ;

namespace SorrelDesktop::Desktop {

namespace {

// The voices tried, in order, when the one asked for is not there.
const std::vector<std::string> kMandarinVoices{"cmn-latn-pinyin", "cmn"};
// A listing is a few KiB; a program that says more, or takes longer, is not asked again.
constexpr std::size_t kMaxListing = 256 * 1024;
constexpr auto kListingTime = std::chrono::seconds(2);

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What `espeak-ng --voices` prints, or nothing when it cannot be read.
std::optional<std::string> VoiceListing(const std::string& path) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    FileDescriptor ours(ends[0]);
    FileDescriptor theirs(ends[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate on standard output does not inherit close-on-exec, so the child keeps it while
    // both original ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, theirs.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{path, "--voices"};
    std::vector<char*> argv{words[0].data(), words[1].data(), nullptr};
    pid_t child = -1;
    const int error = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copy of the write end must go before reading starts: while it is open, read never
    // reports end of file.
    theirs.Close();
    if (error != 0) {
        return std::nullopt;
    }
    std::string listing;
    // Turns true only at end of file. The size limit, the deadline and a read error leave it
    // false, and a partial listing is then discarded.
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + kListingTime;
    while (listing.size() < kMaxListing) {
        // Worked out anew each round, so output that trickles in cannot stretch the limit: after
        // 1500 ms, poll waits 500 ms at most.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{ours.Get(), POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) == 0) {
            break;
        }
        char buffer[4096];
        const ssize_t got = read(ours.Get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            complete = got == 0;
            break;
        }
        listing.append(buffer, static_cast<std::size_t>(got));
    }
    // A child cut off early may still be running, and the waitpid below would then wait for it to
    // finish by itself.
    if (!complete) {
        kill(child, SIGKILL);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return listing;
}

// A voice is named by its language, its name or its file ("sit/cmn-Latn-pinyin");
// a variant after "+" does not change which voice it is.
bool Lists(const std::string& listing, const std::string& voice) {
    // Without a "+", find gives npos and the whole name is kept. "cmn+f3" becomes "cmn", and "+f3"
    // becomes empty, which matches nothing.
    const std::string wanted = Lower(voice.substr(0, voice.find('+')));
    if (wanted.empty()) {
        return false;
    }
    bool header = true;
    for (const std::string& line : Split(listing, '\n')) {
        const std::vector<std::string> fields = SplitWords(line);
        // The exchange is true for the first line only, which skips the column titles. The size
        // check makes fields[4] valid below.
        if (std::exchange(header, false) || fields.size() < 5) {
            continue;
        }
        const std::string file = Lower(fields[4]);
        // The last test compares the file without its directory: in "sit/cmn-latn-pinyin" the
        // slash is at 3, so the name starts at 4. With no slash, npos + 1 wraps to 0 and the whole
        // text is compared.
        if (Lower(fields[1]) == wanted || Lower(fields[3]) == wanted || file == wanted ||
            file.substr(file.rfind('/') + 1) == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace

EspeakSpeech::EspeakSpeech(EspeakSettings espeakSettings) : settings(std::move(espeakSettings)) {
    if (access(settings.Path.c_str(), X_OK) != 0) {
        throw SpeechError(settings.Path + ": " + std::strerror(errno));
    }
    ChooseVoice();
}

void EspeakSpeech::ChooseVoice() {
    voice = settings.Voice;
    const std::optional<std::string> listing = VoiceListing(settings.Path);
    // A listing that could not be read does not show that the voice is missing, so the voice asked
    // for stays and no notice is made.
    if (!listing || Lists(*listing, voice)) {
        return;
    }
    const auto mandarin = std::find_if(kMandarinVoices.begin(), kMandarinVoices.end(),
                                       [&](const std::string& v) { return Lists(*listing, v); });
    // An empty voice makes Next leave out "-v". It has to be set before the notice is built,
    // because Speaker reads it.
    voice = mandarin != kMandarinVoices.end() ? *mandarin : "";
    notice = "espeak-ng没有" + settings.Voice + "语音，改用" + Speaker() + "。";
}

std::string EspeakSpeech::Speaker() const {
    return voice.empty() ? "espeak-ng的默认语音" : "espeak-ng的" + voice + "语音";
}

std::string EspeakSpeech::TakeNotice() {
    return std::exchange(notice, {});
}

// Kills and collects a running child, so none goes on speaking or stays a zombie after the object
// is gone.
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
        // Waiting is short here, since SIGKILL cannot be caught or ignored.
        Reap(true);
    }
}

void EspeakSpeech::Poll() {
    if (child > 0) {
        Feed();
        Reap(false);
    }
    // Tested again after Reap, so the call that collects one child also starts the next sentence.
    if (child <= 0 && !waiting.empty()) {
        Next();
    }
}

// Needs a sentence in waiting and no running child: it takes the front of the queue and overwrites
// child.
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
        "-s",
        std::to_string(WordsPerMinute[tuning.Rate - SpeechTuning::SlowestRate]),
        "-a",
        std::to_string(tuning.Volume),
        "--stdin"};
    // Must happen before argv is filled, because argv points into the strings of words and an
    // insertion would move them.
    if (!voice.empty()) {
        words.insert(words.begin() + 1, {"-v", voice});
    }
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t started = -1;
    const int error =
        posix_spawn(&started, settings.Path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With our copy of the child's end closed, a send fails once the child is gone; otherwise the
    // text would just pile up in the socket.
    theirs.Close();
    if (error != 0) {
        // Emptying the queue makes Busy false and keeps Poll from repeating the failed start every
        // time.
        waiting.clear();
        throw SpeechError(settings.Path + ": " + std::strerror(error));
    }
    child = started;
    input = std::move(ours);
    // A sentence larger than the socket buffer must not hold up the caller. Only our end changes;
    // the child still reads a blocking input.
    fcntl(input.Get(), F_SETFL, fcntl(input.Get(), F_GETFL) | O_NONBLOCK);
    unsent = std::move(waiting.front()) + "\n";
    waiting.pop_front();
    Feed();
}

void EspeakSpeech::Feed() {
    while (input.IsOpen() && !unsent.empty()) {
        // The flag is what suppresses SIGPIPE, and send accepts it where a plain write could not.
        // A send may take only part: of 10000 bytes with 4096 taken, 5904 stay in unsent.
        const ssize_t sent = ::send(input.Get(), unsent.data(), unsent.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            unsent.erase(0, static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The buffer is full, so input stays open and the next Poll carries on from here.
            return;
        } else {
            // The child no longer takes input. Dropping the rest ends the loop and lets the socket
            // be closed below.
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
    // Zero comes only with WNOHANG and means the child is still running.
    if (done == 0) {
        return;
    }
    // An error other than EINTR ends here too, so child cannot stay positive and block the queue.
    child = -1;
    input.Close();
    unsent.clear();
}

}  // namespace SorrelDesktop::Desktop
