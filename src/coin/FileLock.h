#pragma once

#include <string>

namespace SorrelDesktop::Coin {

// An advisory lock on a file, held while this lives: whoever asks for the
// same file's lock meanwhile, in this program or another, is refused at
// once. It marks the file as one program's own where SQLite's locks alone
// would let a second program write beside it.
class FileLock {
  public:
    // Opens or creates the file at path (nothing is written to it). Raises
    // CoinStoreError, naming `owner`, when it cannot be opened or another
    // holds its lock.
    FileLock(const std::string& path, const std::string& owner);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd = -1;
};

}  // namespace SorrelDesktop::Coin
