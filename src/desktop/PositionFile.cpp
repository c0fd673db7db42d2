/*
 * Reads a small file whole through POSIX calls, then returns its first line that is not blank.
 * Errors met while the file is open are noted in `failure` and thrown only after the descriptor is
 * closed, so no path leaks it.
 */
#include "desktop/PositionFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace SorrelDesktop::Desktop {

namespace {

// Being noreturn, it lets Read end on a call to it without a return value.
[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& why) {
    throw std::runtime_error("cannot read the position file " + path.string() + ": " + why);
}

// Strips "\r" too, so files with CRLF line ends work.
std::string Trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string PositionFile::Read(const std::filesystem::path& path) {
    // Without blocking, so that a FIFO or a device cannot hold the start up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        Fail(path, std::strerror(errno));
    }
    struct stat status {};
    std::string bytes;
    std::string failure;
    // Asks about the open descriptor, not the path, so the file checked is the file read.
    if (::fstat(fd, &status) != 0) {
        failure = std::strerror(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure = "not a regular file";
    } else {
        std::array<char, 1024> buffer{};
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            // A signal interrupted the read before it got data; try again.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                failure = std::strerror(errno);
                break;
            }
            if (got == 0) {
                break;
            }
            bytes.append(buffer.data(), static_cast<std::size_t>(got));
            // Checked after each piece, so at most one buffer beyond the limit is held: 4096 bytes
            // pass, 4097 fail.
            if (bytes.size() > MaxBytes) {
                failure = "larger than " + std::to_string(MaxBytes) + " bytes";
                break;
            }
        }
    }
    ::close(fd);
    if (!failure.empty()) {
        Fail(path, failure);
    }
    std::size_t start = 0;
    // `start` may equal the size, in an empty file or after a final newline; that empty rest is
    // skipped and ends the loop.
    while (start <= bytes.size()) {
        const auto end = bytes.find('\n', start);
        const std::string line = Trimmed(
            bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!line.empty()) {
            return line;
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    Fail(path, "it holds no position");
}

}  // namespace SorrelDesktop::Desktop
