/*
 * Starts a command through the shell and plays one side of a match with it over two pipes. The
 * constructor sets up the pipes and the process group, and the destructor closes the pipes, waits
 * briefly and kills the group. Each Choose turns the decision into a JSON line, writes it, reads
 * one line back and checks it before returning an index. One deadline covers both the writing and
 * the reading, and bytes read beyond a newline stay in a buffer shared between calls. Whatever
 * goes wrong in the exchange ends in Fail, which throws AgentError with the command's name in
 * front.
 */
#include "doudizhu/arena/PipeAgent.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <thread>

extern char** environ;

namespace SorrelDesktop::Arena {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program whose input was closed may take to leave before it is killed.
constexpr auto QuitWait = std::chrono::milliseconds(300);
constexpr auto QuitPoll = std::chrono::milliseconds(5);

// Goes through a vector of int so that each entry is written as a plain JSON number, whatever the
// element type of Cards.
nlohmann::json countsOf(const Cards& cards) {
    return nlohmann::json(std::vector<int>(cards.begin(), cards.end()));
}

// Never negative, because poll takes a negative timeout as "wait for ever". At 0 poll still
// reports what is ready at that moment. Parts of a millisecond are cut off.
int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(0, left.count()));
}

// Whole seconds are told in seconds: 10000 ms gives "10 s", 1500 ms gives "1500 ms".
std::string spoken(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// A short, printable quotation of what the program wrote.
std::string quote(const std::string& line) {
    std::string shown;
    // Control characters become '?', so an answer cannot break up the error message. Of a 70
    // character line the first 60 are shown, followed by "...".
    for (char c : line.substr(0, 60)) {
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    return "'" + shown + (line.size() > 60 ? "...'" : "'");
}

}  // namespace

PipeAgent::PipeAgent(const std::string& command, std::chrono::milliseconds limit_)
    : name("pipe:" + command), limit(limit_) {
    // A program that died must be reported, not kill the arena with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    // O_CLOEXEC keeps these ends out of other programs the arena starts. A copy of a write end
    // held elsewhere would keep the reader from ever seeing the end of the stream.
    if (::pipe2(toChild, O_CLOEXEC) != 0) {
        throw AgentError("cannot make a pipe for " + name);
    }
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        ::close(toChild[0]);
        ::close(toChild[1]);
        throw AgentError("cannot make a pipe for " + name);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so the program keeps its
    // standard input and output while the original ends close.
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    // Our SIGPIPE is ignored; the program gets the usual one.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    // A group of its own, so that whatever the command starts ends with it.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    std::string shell = "/bin/sh";
    std::string dashC = "-c";
    // posix_spawn takes writable char pointers, hence the local copies of the three arguments.
    std::string line = command;
    char* argv[] = {shell.data(), dashC.data(), line.data(), nullptr};
    const int spawned = posix_spawn(&child, shell.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    // The program's two ends are closed here just above: with our own copy of its output end open,
    // read would never report that the program ended. The ends kept are made non-blocking, so that
    // waiting happens in poll, where the deadline counts.
    input = toChild[1];
    output = fromChild[0];
    ::fcntl(input, F_SETFL, ::fcntl(input, F_GETFL) | O_NONBLOCK);
    ::fcntl(output, F_SETFL, ::fcntl(output, F_GETFL) | O_NONBLOCK);
    // The destructor does not run when a constructor throws, so the remaining ends are closed
    // here. This catches only a shell that cannot start; a command the shell cannot find shows up
    // in Choose, as output that ends without an answer.
    if (spawned != 0) {
        child = -1;
        ::close(input);
        ::close(output);
        throw AgentError("cannot start " + name);
    }
}

// Closing the pipes comes first: the end of its input is what tells the program to leave.
PipeAgent::~PipeAgent() {
    ::close(input);
    ::close(output);
    if (child <= 0) {
        return;
    }
    // Waits for the program without reaping it: while it is not reaped its
    // group cannot be anybody else's, and what it left running goes with it.
    for (auto waited = std::chrono::milliseconds(0); waited < QuitWait; waited += QuitPoll) {
        // Zeroed because with WNOHANG waitid also returns 0 when the program is still running;
        // only a matching si_pid means that it has ended.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == child) {
            break;
        }
        std::this_thread::sleep_for(QuitPoll);
    }
    ::kill(-child, SIGKILL);
    int status = 0;
    // The kill above makes this wait end soon. It is repeated when a signal interrupts it, so that
    // no zombie stays behind.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Builds the request without touching the process. dump() without an indent writes no line breaks
// and escapes those inside strings, so the newline added by Choose is the only one in the message.
std::string PipeAgent::Request(const Decision& decision) {
    const SeatView& view = decision.view;
    nlohmann::json played = nlohmann::json::array();
    // Three levels deep: one array per seat, in it one per play, and in that the numbers of the
    // cards played.
    for (const auto& plays : decision.plays) {
        nlohmann::json seat = nlohmann::json::array();
        for (const Cards& cards : plays) {
            seat.push_back(countsOf(cards));
        }
        played.push_back(seat);
    }
    // Stays null in the request when there is no play to beat.
    nlohmann::json target = nullptr;
    if (view.target) {
        target = {{"cards", countsOf(view.target->cards)},
                  {"type", view.target->type},
                  {"high", view.target->high},
                  {"span", view.target->span}};
    }
    nlohmann::json legal = nlohmann::json::array();
    // The order matters: the position in this array is the index the program answers with, and
    // Choose hands it back unchanged.
    for (std::size_t i = 0; i < decision.Choices(); ++i) {
        legal.push_back(countsOf(decision.ChoiceCards(i)));
    }
    nlohmann::json request = nlohmann::json::object();
    request["seat"] = view.seat;
    request["landlord"] = view.landlord;
    request["hand"] = countsOf(view.hand);
    request["played"] = played;
    request["remaining"] = view.counts;
    request["target"] = target;
    request["targetPlayer"] = view.targetPlayer;
    request["legal"] = legal;
    return request.dump();
}

std::size_t PipeAgent::Choose(const Decision& decision) {
    // Set before the request is built, so a slow reader of the input has less time left to answer.
    const auto deadline = Clock::now() + limit;
    Write(Request(decision) + "\n", deadline);
    const std::string line = ReadLine(deadline);
    // With exceptions turned off, malformed JSON gives a discarded value, which the check below
    // reports in the same way as a wrong shape. A move of 1.0 or "1" is refused too, as it is not
    // an integer.
    const auto answer = nlohmann::json::parse(line, nullptr, false);
    const auto move = answer.is_object() ? answer.find("move") : answer.end();
    if (answer.is_discarded() || !answer.is_object() || move == answer.end() ||
        !move->is_number_integer()) {
        Fail("answered " + quote(line) + ", not {\"move\": index}");
    }
    const auto index = move->get<long long>();
    // With 5 choices, 0 to 4 pass, while -1 and 5 fail. With no choices every index fails.
    if (index < 0 || index >= static_cast<long long>(decision.Choices())) {
        Fail("answered move " + std::to_string(index) + ", outside the " +
             std::to_string(decision.Choices()) + " legal choices");
    }
    if (!pending.empty()) {
        Fail("answered more than one line");
    }
    return static_cast<std::size_t>(index);
}

void PipeAgent::Write(const std::string& line, Clock::time_point deadline) {
    std::size_t done = 0;
    // A pipe may take only part of the line, so the rest is sent from where the last write
    // stopped. When the pipe is full, poll waits until there is room or the deadline passes.
    while (done < line.size()) {
        const ssize_t written = ::write(input, line.data() + done, line.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return;  // gone: what it wrote before is still read, then its end
        }
        pollfd ready{input, POLLOUT, 0};
        if (::poll(&ready, 1, millisecondsLeft(deadline)) == 0) {
            Fail("did not read its input within " + spoken(limit));
        }
    }
}

std::string PipeAgent::ReadLine(Clock::time_point deadline) {
    for (;;) {
        // The buffer is searched before anything is read, since an earlier read may have brought
        // in a whole line already.
        if (const auto end = pending.find('\n'); end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        // Reached only while no newline has come, so a program that writes without end is stopped
        // by size even if it keeps poll from timing out.
        if (pending.size() > LongestAnswer) {
            Fail("answered a line longer than " + std::to_string(LongestAnswer / 1024) + " KiB");
        }
        pollfd ready{output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, millisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled == 0) {
            Fail("took longer than " + spoken(limit) + " to answer");
        }
        char buffer[4096];
        const ssize_t got = ::read(output, buffer, sizeof buffer);
        // Whatever is read joins the buffer and the loop looks for a newline again. A read of 0
        // bytes means that the output was closed; an interrupted or empty read just goes round
        // once more.
        if (got > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            Fail("ended without answering");
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            Fail("could not be read");
        }
    }
}

void PipeAgent::Fail(const std::string& what) const {
    throw AgentError(name + " " + what);
}

}  // namespace SorrelDesktop::Arena
