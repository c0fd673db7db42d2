/*
 * Lists, reads and replaces files, turning failed system calls into a FileError that carries the
 * path and the reason. Replacing a file is the careful part: the content goes to a temporary file
 * beside the target, is flushed, and only then renamed over it. The functions share no state
 * except a random generator for each thread, which names the temporary files.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace SorrelDesktop::Platform {

namespace fs = std::filesystem;

namespace {

// The error number comes by value, so callers fix it before clean-up or message building can
// change errno.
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
        // A short write leaves the rest in `content`, and the next round carries on from there.
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string TemporarySuffix() {
    // One generator per thread needs no lock; the process id also keeps apart the names of
    // processes running at once.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    std::ostringstream text;
    text << ".tmp-" << ::getpid() << "-" << std::hex << generator();
    return text.str();
}

}  // namespace

Files::Files(fs::path directory) : dataDirectory(std::move(directory)) {}

bool Files::Exists(const fs::path& path) {
    // With the error_code overload a failed status check answers false instead of throwing.
    std::error_code error;
    return fs::exists(path, error);
}

bool Files::Matches(std::string_view name, std::string_view pattern) {
    // Iterative glob with one backtrack point per "*".
    std::size_t n = 0;
    std::size_t p = 0;
    // `star` is the place of the latest "*" and `resume` the first name position not yet given to
    // it. For "abcb" against "*b", the "b" at 1 uses up the pattern too early, so the star takes
    // more and the "b" at 3 ends the match.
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
            // On a mismatch the latest star swallows one more character and the pattern restarts
            // just after it.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match nothing, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::vector<std::string> Files::List(const fs::path& directory, std::string_view pattern) {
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
        // An entry whose type cannot be read is passed over like a directory, and the listing goes
        // on.
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) {
            continue;
        }
        std::string name = entry.path().filename().string();
        if (Matches(name, pattern)) {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified; sorting gives callers a stable one.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Files::Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot open", path, errno);
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        Fail("cannot read", path, errno);
    }
    return content.str();
}

void Files::WriteAtomic(const fs::path& path, std::string_view content) {
    const fs::path parent = path.parent_path();
    // A bare file name has an empty parent, and there is no directory to create.
    if (!parent.empty()) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) {
            Fail("cannot create", parent, error.value());
        }
    }
    // The temporary file sits in the target's directory because rename is atomic only within one
    // file system.
    const fs::path temporary = path.string() + TemporarySuffix();
    // O_EXCL makes a name already taken fail rather than be overwritten. The 0600 mode stays with
    // the file through the rename, so the replaced file ends up with it.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail("cannot create", temporary, errno);
    }
    // Flushed before the rename, so that after a crash the new name does not stand for data that
    // never reached the disk.
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    // Saved at once because close may overwrite errno; the first failure is the one reported.
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        const int error = written ? errno : writeError;
        ::unlink(temporary.c_str());
        Fail("cannot write", temporary, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        Fail("cannot replace", path, error);
    }
    // Make the rename itself survive a crash; a failure here loses nothing
    // that was written.
    const int dir =
        ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace SorrelDesktop::Platform
