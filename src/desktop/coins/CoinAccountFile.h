#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace SorrelDesktop::Desktop {

// The file cannot be read, is not ours, or cannot be written.
class CoinAccountFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// This user's accounts at coin servers, one per server, in a JSON file that
// only the user may read (mode 0600): the token is the key to the coins.
class CoinAccountFile {
  public:
    struct Account {
        std::string account;
        std::string token;
    };

    explicit CoinAccountFile(std::filesystem::path path) : file(std::move(path)) {}

    // "coin-account" in the user's configuration folder (UserConfigDirectory);
    // raises CoinAccountFileError when there is none.
    static std::filesystem::path DefaultPath();

    // The account at the server named by key (CoinServerAddress::Key), if any.
    std::optional<Account> Find(const std::string& key) const;

    // Adds or replaces that server's account, keeping the others; the file
    // is replaced whole, so a crash leaves the old one or the new one.
    void Store(const std::string& key, const Account& account) const;

    const std::filesystem::path& Path() const { return file; }

  private:
    std::filesystem::path file;
};

}  // namespace SorrelDesktop::Desktop
