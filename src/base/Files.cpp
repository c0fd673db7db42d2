/*
 * Reads, lists and replaces files through POSIX calls and std::filesystem. Reading goes from Read
 * to ReadCapped to OpenRegular, whose FileDescriptor closes the file on every way out, exceptions
 * included. WriteAtomic prepares a temporary file and renames it into place. System call errors
 * that end an operation are turned into a FileError by Fail.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

namespace SorrelDesktop {

namespace fs = std::filesystem;

namespace {

// Takes the error number as an argument because cleanup calls made before it may overwrite errno.
[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw FileError(what + " " + path.string() + ": " + std::strerror(error));
}

// Writes all of `content` to `fd`, retrying short writes and interruptions.
bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The process id and a random number keep writers of the same file on separate names. The
// generator is per thread, so it needs no lock.
std::string TemporarySuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream text;
    text << ".tmp-" << ::getpid() << "-" << std::hex << generator();
    return text.str();
}

[[noreturn]] void NotRegular(const fs::path& path) {
    throw FileError("cannot read " + path.string() + ": not a regular file");
}

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd >= 0) {
        ::close(fd);
    }
}

// Leaves -1 behind, so the moved-from object closes nothing.
FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) {
            ::close(fd);
        }
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

// The member becomes -1 before the result of close is known, so the destructor cannot close the
// same number again, which may by then belong to another file. A descriptor that is not open
// counts as success.
bool FileDescriptor::Close() {
    return fd < 0 || ::close(std::exchange(fd, -1)) == 0;
}

namespace Files {

// An error while looking, such as a folder that may not be searched, reads as false instead of
// throwing.
bool Exists(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

bool Matches(std::string_view name, std::string_view pattern) {
    // Iterative glob with one backtrack point per "*".
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            // On a mismatch the latest star swallows one more character and matching restarts
            // behind it. For "aab" and "*b", resume goes from 0 to 1 to 2, where "b" matches.
            // Earlier stars need no retry, as the latest one can absorb whatever they could.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over at the end match nothing and are skipped; any other leftover makes the match
    // fail.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<std::string> List(const fs::path& directory, std::string_view pattern) {
    std::vector<std::string> names;
    std::error_code error;
    if (!fs::is_directory(directory, error)) {
        return names;
    }
    fs::directory_iterator it(directory, error);
    if (error) {
        Fail("cannot list", directory, error.value());
    }
    for (const fs::directory_entry& entry : it) {
        std::error_code typeError;
        // An entry whose type cannot be read, perhaps because it has just been deleted, is skipped
        // like a folder.
        if (!entry.is_regular_file(typeError)) {
            continue;
        }
        std::string name = entry.path().filename().string();
        if (Matches(name, pattern)) {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

FileDescriptor OpenRegular(const fs::path& path) {
    // Refused before opening, as opening some devices already acts on them;
    // checked again on the open file, which may have been swapped meanwhile.
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.c_str(), &info) != 0) {
        Fail("cannot open", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        NotRegular(path);
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.IsOpen()) {
        Fail("cannot open", path, errno);
    }
    if (::fstat(file.Get(), &info) != 0) {
        Fail("cannot read", path, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        NotRegular(path);
    }
    return file;
}

std::string Read(const fs::path& path) {
    // One below the maximum, because ReadCapped computes limit + 1, which would otherwise wrap to
    // 0.
    return ReadCapped(path, std::numeric_limits<std::size_t>::max() - 1);
}

std::string ReadCapped(const fs::path& path, std::size_t limit) {
    const FileDescriptor file = OpenRegular(path);
    std::string content;
    std::array<char, 65536> buffer{};
    while (content.size() <= limit) {
        // Asks for at most one byte beyond the limit: with a limit of 10 the first read wants 11
        // bytes, and 11 stored bytes end the loop. The count is at least 1 here, so a read of 0
        // can only mean the end of the file.
        const std::size_t wanted = std::min(buffer.size(), limit + 1 - content.size());
        const ssize_t got = ::read(file.Get(), buffer.data(), wanted);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Fail("cannot read", path, errno);
        }
        if (got == 0) {
            break;
        }
        content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return content;
}

void WriteAtomic(const fs::path& path, std::string_view content, const Replacement& how) {
    const fs::path parent = path.parent_path();
    if (how.makeFolders && !parent.empty()) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) {
            Fail("cannot create", parent, error.value());
        }
    }
    // The default name lies in the same folder because rename cannot cross file systems; a
    // caller's own temporary path has to meet that condition too.
    const fs::path temporary =
        how.temporary.empty() ? fs::path(path.string() + TemporarySuffix()) : how.temporary;
    // unlink removes a link itself, not its target, and finding nothing there is fine. The
    // exclusive creation below would fail on a name still in use.
    if (!how.temporary.empty() && ::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        Fail("cannot replace", temporary, errno);
    }
    FileDescriptor file(
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, how.mode));
    if (!file.IsOpen()) {
        Fail("cannot create", temporary, errno);
    }
    // The content is flushed before the rename, so that a crash cannot leave the new name pointing
    // at data that never reached the disk.
    const bool written = WriteAll(file.Get(), content) && ::fsync(file.Get()) == 0;
    // Saved at once, since Close may change errno. The error reported below is this one if writing
    // failed, otherwise the one from Close.
    const int writeError = errno;
    if (!file.Close() || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        Fail("cannot write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("cannot replace", path, error);
    }
    // Make the rename itself survive a crash; some file systems cannot sync
    // a folder, and nothing written is lost then.
    const FileDescriptor folder(
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) {
        ::fsync(folder.Get());
    }
}

}  // namespace Files

}  // namespace SorrelDesktop
