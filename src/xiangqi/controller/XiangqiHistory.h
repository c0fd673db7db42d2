#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace SorrelDesktop {

// An input-output failure of the record store; the message is for the player
// where the store has one to give.
class XiangqiHistoryError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The chess game records: one text file per game in one directory, rewritten
// whole on every save. Stateless; meant to run on background tasks.
class XiangqiHistory {
  public:
    class Entry {
      public:
        Entry(std::string entryId, std::string entryTitle)
            : id(std::move(entryId)), title(std::move(entryTitle)) {}

        const std::string& Id() const { return id; }
        const std::string& Title() const { return title; }

        bool operator==(const Entry&) const = default;

      private:
        std::string id;
        std::string title;
    };

    static constexpr std::size_t MaxBytes = 2097152;

    // Makes the directory (private to the user) when it is missing and
    // removes the temporary files that saves cut short in earlier runs left.
    // Best effort: a directory that cannot be made fails later, on use.
    static void Open(const std::filesystem::path& directory);

    // Writes through a temporary file, so a reader sees the old or the new record, never a mix.
    static void Save(const std::filesystem::path& directory, const std::string& id,
                     const std::string& text);
    static std::string Read(const std::filesystem::path& directory, const std::string& id);
    // Writes an exported game into the directory's "exports" folder, named
    // after the record id alone ("xiangqi-20240501-201530-3fa2.txt"); the path.
    static std::filesystem::path Export(const std::filesystem::path& directory,
                                        const std::string& id, const std::string& text);
    static constexpr const char* ExportFolder = "exports";
    // Newest first, the read-only record of the earlier table last.
    static std::vector<Entry> List(const std::filesystem::path& directory);

    // The lines of a record without carriage returns and empty lines.
    static std::vector<std::string> Lines(const std::string& text);

    // UTC time to a tenth of a microsecond, then 128 bits from std::random_device.
    static std::string NewId(std::chrono::system_clock::time_point now);
    // The title line: local time, level and the player's colour.
    static std::string Title(std::chrono::system_clock::time_point now, const std::string& level,
                             bool humanRed);

  private:
    static std::filesystem::path PathFor(const std::filesystem::path& directory,
                                         const std::string& id);
};

}  // namespace SorrelDesktop
