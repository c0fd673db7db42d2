#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "base/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace SorrelDesktop::Platform::Headless {

// Settings kept in a text file of "key=value" lines, read once when made and
// replaced as a whole on each save. A missing file holds no settings; lines
// that are not a key and a whole number are skipped. A file that cannot be
// read (no permission, not a regular file, larger than MaxBytes) is a
// warning in the log, and the defaults hold.
class FileSettings : public Settings {
  public:
    static constexpr std::size_t MaxBytes = 1024 * 1024;

    FileSettings(std::filesystem::path path, Log& log);

    int GetInt(const std::string& key, int fallback) const override;
    // Keys are single-line words without "="; others are refused
    // (std::invalid_argument) so that the file keeps its shape.
    void SetInt(const std::string& key, int value) override;
    // Throws FileError when the file cannot be written.
    void Save() override;

    const std::filesystem::path& File() const { return file; }

  private:
    std::filesystem::path file;
    std::map<std::string, int> values;
};

}  // namespace SorrelDesktop::Platform::Headless
