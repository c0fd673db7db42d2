/*
 * Runs a child program over one socket pair and exchanges text lines with it without blocking.
 * Send queues text that Flush writes as far as the socket allows, and Read first retries that
 * queue, then passes the bytes received to Collect, which cuts them into lines. A caller therefore
 * has to keep calling Read for both directions to move. The child is reaped only in the
 * destructor, so pid stays valid for Kill until then.
 */
#include "desktop/engine/EngineProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

extern char** environ;

namespace SorrelDesktop::Desktop {

namespace {

// How long a program that was told to quit may take before it is killed.
constexpr auto QuitWait = std::chrono::milliseconds(300);
constexpr auto QuitPoll = std::chrono::milliseconds(5);

[[noreturn]] void Fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Starts `path` with stdin and stdout on `childEnd` and stderr on /dev/null.
pid_t Spawn(const std::string& path, int childEnd) {
    posix_spawn_file_actions_t actions;
    if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
        Fail(error, "posix_spawn_file_actions_init");
    }
    // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 survive the
    // exec while the socket's original descriptors close.
    int error = posix_spawn_file_actions_adddup2(&actions, childEnd, STDIN_FILENO);
    if (error == 0) {
        error = posix_spawn_file_actions_adddup2(&actions, childEnd, STDOUT_FILENO);
    }
    if (error == 0) {
        error = posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    if (error == 0) {
        std::string program = path;
        char* argv[] = {program.data(), nullptr};
        error = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    }
    // Runs before the throw below, so a failed start releases the actions too.
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        Fail(error, "cannot start " + path);
    }
    return pid;
}

}  // namespace

EngineProcess::EngineProcess(const std::string& path) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        Fail(errno, "socketpair");
    }
    FileDescriptor ours(ends[0]);
    const FileDescriptor theirs(ends[1]);
    // If this throws, ~EngineProcess does not run, so nothing waits on or signals a pid of -1.
    pid = Spawn(path, theirs.Get());
    channel = std::move(ours);
    // Set on this end alone, after the pair is made; the child's end stays blocking, as an
    // ordinary program expects of its standard input.
    fcntl(channel.Get(), F_SETFL, fcntl(channel.Get(), F_GETFL) | O_NONBLOCK);
}

EngineProcess::~EngineProcess() {
    Send("quit");
    channel.Close();
    int status = 0;
    for (auto waited = std::chrono::milliseconds(0); waited < QuitWait; waited += QuitPoll) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        // 0 means still running. An error other than EINTR means there is no child left to wait
        // for.
        if (done == pid || (done < 0 && errno != EINTR)) {
            return;
        }
        std::this_thread::sleep_for(QuitPoll);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void EngineProcess::Kill() {
    kill(pid, SIGKILL);
}

void EngineProcess::Send(const std::string& line) {
    // Restarts the count that Flooding tests.
    sinceSend = 0;
    pendingInput += line;
    pendingInput += '\n';
    Flush();
}

void EngineProcess::Flush() {
    while (!pendingInput.empty()) {
        const ssize_t sent =
            ::send(channel.Get(), pendingInput.data(), pendingInput.size(), MSG_NOSIGNAL);
        // The socket may take only part of the text; the rest stays at the front, ahead of lines
        // queued later.
        if (sent > 0) {
            pendingInput.erase(0, static_cast<std::size_t>(sent));
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            // The program has gone; Read reports it.
            pendingInput.clear();
            return;
        }
    }
}

bool EngineProcess::Read(std::vector<std::string>& lines) {
    Flush();
    char buffer[16384];
    // Four full buffers reach the limit; what is left in the socket waits for the next call.
    for (std::size_t taken = 0; taken < MaxReadPerCall;) {
        const ssize_t got =
            ::recv(channel.Get(), buffer, std::min(sizeof buffer, MaxReadPerCall - taken), 0);
        if (got > 0) {
            taken += static_cast<std::size_t>(got);
            sinceSend += static_cast<std::size_t>(got);
            Collect(buffer, static_cast<std::size_t>(got), lines);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return true;
        } else {
            // End of stream or a real error. Complete lines gathered before it are already in
            // `lines`; an unfinished one is not delivered.
            return false;
        }
    }
    return true;
}

// A line may span several calls: "best" and then "move\n" give one line, because partialLine and
// droppingLine keep their values in between.
void EngineProcess::Collect(const char* data, std::size_t size, std::vector<std::string>& lines) {
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '\n') {
            if (!droppingLine) {
                if (!partialLine.empty() && partialLine.back() == '\r') {
                    partialLine.pop_back();
                }
                lines.push_back(std::move(partialLine));
            }
            // Needed after the move as well, which leaves the string in an unspecified state.
            partialLine.clear();
            droppingLine = false;
        } else if (!droppingLine) {
            // A line of exactly MaxLine bytes is still kept; one byte more discards it up to its
            // newline.
            if (partialLine.size() == MaxLine) {
                partialLine.clear();
                droppingLine = true;
            } else {
                partialLine += c;
            }
        }
    }
}

}  // namespace SorrelDesktop::Desktop
