#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

#include "base/Files.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace SorrelDesktop::Platform::Shared {

// Settings kept in a text file of "key=value" lines, read once when made and
// replaced as a whole on each save. A missing file holds no settings; lines
// without a key are skipped, and a value that is not a whole number reads as
// no number but is kept as text. A file that cannot be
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
    std::string GetText(const std::string& key, const std::string& fallback) const override;
    // Values are one line: a line break is refused (std::invalid_argument).
    void SetText(const std::string& key, const std::string& value) override;
    // Throws FileError when the file cannot be written.
    void Save() override;

    const std::filesystem::path& File() const { return file; }

  private:
    std::filesystem::path file;
    std::map<std::string, std::string> values;
};

}  // namespace SorrelDesktop::Platform::Shared
