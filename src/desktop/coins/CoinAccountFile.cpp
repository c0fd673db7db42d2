/*
 * Looks up and stores server accounts in one JSON file. Find and Store both go through Read, which
 * checks the whole file on every call, so nothing is cached between them. Failures to find, read
 * or write the file are rethrown as CoinAccountFileError, the type the transport catches.
 */
#include "desktop/coins/CoinAccountFile.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/Files.h"
#include "base/UserDirectories.h"

namespace SorrelDesktop::Desktop {

namespace {

using Json = nlohmann::json;

// Far beyond what the accounts at every server a user could know take.
constexpr std::size_t MaxBytes = 1024 * 1024;

// Uppercase digits fail: "ab" passes for length 2, "AB" does not.
bool Hex(const Json& value, std::size_t length) {
    if (!value.is_string()) {
        return false;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.size() != length) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// The whole file, checked: {"servers":{KEY:{"account":HEX32,"token":HEX64},…}}.
Json Read(const std::filesystem::path& path) {
    std::error_code missing;
    // Only a certain absence counts as an empty account list. If the check itself fails, control
    // goes on to the read, so Store does not start afresh over accounts it could not see.
    if (!std::filesystem::exists(path, missing) && !missing) {
        return Json{{"servers", Json::object()}};
    }
    std::string text;
    try {
        text = Files::ReadCapped(path, MaxBytes);
    } catch (const FileError& error) {
        throw CoinAccountFileError(error.what());
    }
    if (text.size() > MaxBytes) {
        throw CoinAccountFileError(path.string() + " is too large for a coin account file");
    }
    // With exceptions off, malformed text gives a discarded value that is not an object, so it
    // ends in the same error as a wrong layout.
    const Json all = Json::parse(text, nullptr, false);
    const auto servers = all.is_object() ? all.find("servers") : all.end();
    bool valid = servers != all.end() && servers->is_object();
    if (valid) {
        for (const Json& entry : *servers) {
            // The order matters: at() throws on a missing key, so contains() must come first. One
            // bad entry rejects the whole file, while an empty list passes.
            valid = valid && entry.is_object() && entry.contains("account") &&
                    entry.contains("token") && Hex(entry.at("account"), 32) &&
                    Hex(entry.at("token"), 64);
        }
    }
    if (!valid) {
        throw CoinAccountFileError(path.string() + " is not a coin account file");
    }
    return all;
}

}  // namespace

std::filesystem::path CoinAccountFile::DefaultPath() {
    try {
        return UserConfigDirectory() / "coin-account";
    } catch (const FileError& error) {
        throw CoinAccountFileError(error.what());
    }
}

std::optional<CoinAccountFile::Account> CoinAccountFile::Find(const std::string& key) const {
    const Json all = Read(file);
    // Read has already proved that this key and both account fields exist as strings.
    const Json& servers = all.at("servers");
    const auto found = servers.find(key);
    if (found == servers.end()) {
        return std::nullopt;
    }
    return Account{found->at("account").get<std::string>(), found->at("token").get<std::string>()};
}

void CoinAccountFile::Store(const std::string& key, const Account& account) const {
    // Read afresh: another sorrel may have added a server since.
    Json all = Read(file);
    // Only this key changes; everything else that was read is written back.
    all["servers"][key] = Json{{"account", account.account}, {"token", account.token}};
    const std::string text = all.dump(2) + "\n";

    const std::filesystem::path directory = file.parent_path();
    // A bare file name has no parent, and there is nothing to create.
    if (!directory.empty()) {
        std::error_code error;
        // True means the directory was just made, so only then is it limited to its owner; an
        // existing one keeps its permissions. False without an error means it was already there.
        if (std::filesystem::create_directories(directory, error)) {
            std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        } else if (error) {
            throw CoinAccountFileError("cannot make " + directory.string() + ": " +
                                       error.message());
        }
    }
    try {
        Files::WriteAtomic(file, text, {file.string() + ".new"});
    } catch (const FileError& error) {
        throw CoinAccountFileError(error.what());
    }
}

}  // namespace SorrelDesktop::Desktop
