/*
 * Holds settings as text in a map that is filled from a file on construction and written back by
 * Save. Changes stay in memory until Save is called. Numbers pass through the same text: SetInt
 * formats them and GetInt parses them on each read.
 */
#include "platform/shared/FileSettings.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

#include "base/Integers.h"

namespace SorrelDesktop::Platform::Shared {

namespace {

bool ValidKey(const std::string& key) {
    return !key.empty() && key.find_first_of("=\n\r") == std::string::npos;
}

}  // namespace

FileSettings::FileSettings(std::filesystem::path path, Log& log) : file(std::move(path)) {
    if (!Files::Exists(file)) {
        return;
    }
    std::string content;
    try {
        content = Files::ReadCapped(file, MaxBytes);
    } catch (const FileError& error) {
        log.Warning(std::string(error.what()) + "; the default settings are used");
        return;
    }
    // Nothing is taken from content over the limit, not even its first lines.
    if (content.size() > MaxBytes) {
        log.Warning(file.string() + " is larger than " + std::to_string(MaxBytes) +
                    " bytes; the default settings are used");
        return;
    }
    std::istringstream lines(content);
    std::string line;
    while (std::getline(lines, line)) {
        // Only the first equals sign separates, so "a=b=c" is key "a" with value "b=c".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        if (ValidKey(key)) {
            // When a key occurs twice, the later line wins.
            values[key] = line.substr(equals + 1);
        }
    }
}

int FileSettings::GetInt(const std::string& key, int fallback) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return fallback;
    }
    return ParseInt32(found->second).value_or(fallback);
}

void FileSettings::SetInt(const std::string& key, int value) {
    SetText(key, std::to_string(value));
}

std::string FileSettings::GetText(const std::string& key, const std::string& fallback) const {
    const auto found = values.find(key);
    return found == values.end() ? fallback : found->second;
}

void FileSettings::SetText(const std::string& key, const std::string& value) {
    // Both checks come before the store, so a refused call leaves the old value in place.
    if (!ValidKey(key)) {
        throw std::invalid_argument("setting keys are one line without '='");
    }
    if (value.find_first_of("\n\r") != std::string::npos) {
        throw std::invalid_argument("setting values are one line");
    }
    values[key] = value;
}

void FileSettings::Save() {
    std::string content;
    // The map gives the lines in key order. Lines that were skipped on loading are not in it and
    // disappear from the file here.
    for (const auto& [key, value] : values) {
        content += key + "=" + value + "\n";
    }
    Files::WriteAtomic(file, content);
}

}  // namespace SorrelDesktop::Platform::Shared
