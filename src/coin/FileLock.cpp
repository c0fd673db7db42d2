#include "coin/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "coin/CoinStoreError.h"

namespace SorrelDesktop::Coin {

FileLock::FileLock(const std::string& path, const std::string& owner) {
    // 0644 as SQLite creates its files; the server's umask narrows it.
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        throw CoinStoreError(owner + ": cannot open " + path + ": " + std::strerror(errno));
    }
    // flock, not fcntl: it is held per open file, so a second open in this
    // same program is refused too, and it leaves SQLite's own fcntl locks alone.
    int rc = 0;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int error = errno;
        ::close(fd);
        throw CoinStoreError(owner + ": " + path +
                             (error == EWOULDBLOCK ? " is in use by another program"
                                                   : std::string(": ") + std::strerror(error)));
    }
}

FileLock::~FileLock() {
    ::close(fd);
}

}  // namespace SorrelDesktop::Coin
