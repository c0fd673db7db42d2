/*
 * Keeps game records as one text file each in a directory, named by an id that begins with the
 * time. PathFor checks each id before it becomes a file name, and Save, Read and Export all go
 * through it. Writes go through Replace, and Open clears what interrupted ones left behind. List
 * derives ids back from file names and titles from the records' own lines. File failures in
 * reading and writing a record are passed on as XiangqiHistoryError, while a bad id raises
 * std::invalid_argument.
 */
#include "xiangqi/controller/XiangqiHistory.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <optional>
#include <random>
#include <string_view>
#include <system_error>

#include "base/Files.h"
#include "base/Utf16.h"
#include "base/Utf8.h"

namespace SorrelDesktop {

namespace {

constexpr std::string_view FilePrefix = "xiangqi-game-";
constexpr std::string_view FileSuffix = ".txt";
// Must remain FileSuffix plus the ".tmp" that Replace appends, or Open would miss the leftovers.
// It does not end in FileSuffix, so List passes over unfinished files.
constexpr std::string_view TemporarySuffix = ".txt.tmp";
constexpr std::string_view LegacyId = "legacy";
// Does not begin with FilePrefix, so List has to look for it separately.
constexpr std::string_view LegacyFile = "xiangqi-current-game.txt";
constexpr std::string_view Bom = "\xEF\xBB\xBF";

bool LetterOrDigit(char32_t c) {
    if (c < 0x80) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    // Without the Unicode locale only ASCII names are accepted.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return unicode != static_cast<locale_t>(0) && iswalnum_l(static_cast<wint_t>(c), unicode);
}

// Writes through a temporary file beside `path` and renames it over, so that
// a reader sees the old or the new text, never a mix. The temporary file has
// a fixed name, so that Open finds what an interrupted save left.
void Replace(const std::filesystem::path& path, std::string_view text) {
    auto temporary = path;
    temporary += ".tmp";
    try {
        Files::WriteAtomic(path, text, {temporary, 0666, false});
    } catch (const FileError& e) {
        throw XiangqiHistoryError(e.what());
    }
}

// With the error code, an entry that cannot be examined counts as no file instead of throwing.
bool IsFile(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    return entry.is_regular_file(error);
}

}  // namespace

// Call this while no save is running, since it would delete that save's temporary file too.
void XiangqiHistory::Open(const std::filesystem::path& directory) {
    std::error_code ignored;
    // True only when the directory was newly made, so one that already existed keeps its
    // permissions.
    if (std::filesystem::create_directories(directory, ignored)) {
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all, ignored);
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(FilePrefix) && name.ends_with(TemporarySuffix) &&
            !entry.is_directory(ignored)) {
            std::filesystem::remove(entry.path(), ignored);
        }
    }
}

// Accepts 1 to 80 UTF-16 units of letters, digits and hyphens. Separators and dots are refused, so
// an id cannot lead out of the directory. "legacy" passes the same test and is then mapped to its
// fixed file name.
std::filesystem::path XiangqiHistory::PathFor(const std::filesystem::path& directory,
                                              const std::string& id) {
    const auto points = Utf8::DecodeStrict(id);
    if (!points || points->empty() || Utf16::Units(id) > 80 ||
        !std::all_of(points->begin(), points->end(),
                     [](char32_t c) { return c == '-' || LetterOrDigit(c); })) {
        throw std::invalid_argument("Invalid game record");
    }
    if (id == LegacyId) {
        return directory / LegacyFile;
    }
    return directory / (std::string(FilePrefix) + id + std::string(FileSuffix));
}

// All checks come before Replace, so refused text leaves the earlier record untouched. Text of
// exactly MaxBytes is still accepted.
void XiangqiHistory::Save(const std::filesystem::path& directory, const std::string& id,
                          const std::string& text) {
    if (id == LegacyId) {
        throw std::invalid_argument("Legacy records are read only");
    }
    const auto path = PathFor(directory, id);
    if (!Utf8::IsValid(text)) {
        throw std::invalid_argument("Game record text is not valid UTF-8");
    }
    if (text.size() > MaxBytes) {
        throw XiangqiHistoryError("棋局记录过大，原记录已保留。");
    }
    Replace(path, text);
}

std::string XiangqiHistory::Read(const std::filesystem::path& directory, const std::string& id) {
    const auto path = PathFor(directory, id);
    std::string bytes;
    try {
        bytes = Files::ReadCapped(path, MaxBytes);
    } catch (const FileError& error) {
        throw XiangqiHistoryError(error.what());
    }
    if (bytes.size() > MaxBytes) {
        throw XiangqiHistoryError("棋局记录过大，无法显示。");
    }
    // Dropped so that the mark does not become part of the first line, which List uses as the
    // title.
    if (bytes.starts_with(Bom)) {
        bytes.erase(0, Bom.size());
    }
    if (!Utf8::IsValid(bytes)) {
        throw XiangqiHistoryError("Game record is not valid UTF-8");
    }
    return bytes;
}

// A directory that cannot be opened throws here, unlike in Open, but a record that cannot be read
// costs only its own title.
std::vector<XiangqiHistory::Entry> XiangqiHistory::List(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (name.size() >= FilePrefix.size() + FileSuffix.size() && name.starts_with(FilePrefix) &&
            name.ends_with(FileSuffix) && IsFile(entry)) {
            files.push_back(entry.path());
        }
    }
    // Ids from NewId start with a time stamp of fixed width, so descending names put the newest
    // game first. The legacy record is added after the sort and therefore comes last.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.native() > b.native(); });

    std::vector<std::pair<std::string, bool>> ids;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        ids.emplace_back(
            name.substr(FilePrefix.size(), name.size() - FilePrefix.size() - FileSuffix.size()),
            false);
    }
    if (IsFile(std::filesystem::directory_entry(directory / LegacyFile))) {
        ids.emplace_back(std::string(LegacyId), true);
    }

    std::vector<Entry> entries;
    for (const auto& [id, legacy] : ids) {
        std::string title;
        try {
            const auto lines = Lines(Read(directory, legacy ? std::string(LegacyId) : id));
            if (lines.empty()) {
                throw XiangqiHistoryError("空记录");
            }
            title = legacy ? "以前保存的棋局" : lines.front();
            // The last line is joined to the first; a record of a single line shows that line just
            // once.
            if (lines.size() >= 2) {
                title += " · " + lines.back();
            }
        } catch (const std::exception&) {
            title = "棋局记录暂时无法读取，请选择重试";
        }
        entries.emplace_back(id, std::move(title));
    }
    return entries;
}

// Splits at line feeds and drops carriage returns and empty lines: "a\r\n\r\nb" gives "a" and "b".
// A last line without a line feed is kept.
std::vector<std::string> XiangqiHistory::Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            if (!line.empty()) {
                lines.push_back(std::move(line));
            }
            // A string that was moved from has no specified content, so it has to be cleared
            // before it is filled again.
            line.clear();
            continue;
        }
        line += c;
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    return lines;
}

std::filesystem::path XiangqiHistory::Export(const std::filesystem::path& directory,
                                             const std::string& id, const std::string& text) {
    // Checked as a record id: the name below is made of it alone.
    PathFor(directory, id);
    std::string name = id;
    // Matches the layout of NewId: 14 digits of date and time, 7 of the fraction, a hyphen at
    // index 21, then the random hex digits. Any other id, such as "legacy", is used whole.
    const bool stamped =
        id.size() > 22 && id[21] == '-' &&
        std::all_of(id.begin(), id.begin() + 21, [](char c) { return c >= '0' && c <= '9'; });
    if (stamped) {
        // 20240501201530… becomes 20240501-201530-, with four hex digits to tell
        // games of one second apart.
        name = id.substr(0, 8) + "-" + id.substr(8, 6) + "-" + id.substr(22, 4);
    }
    const auto exports = directory / ExportFolder;
    std::error_code error;
    if (std::filesystem::create_directories(exports, error)) {
        std::filesystem::permissions(exports, std::filesystem::perms::owner_all, error);
    }
    // The name depends on the id alone, so exporting a game again replaces its earlier export. An
    // id of 202405012015301234567-9f3a… becomes xiangqi-20240501-201530-9f3a.txt.
    const auto path = exports / ("xiangqi-" + name + std::string(FileSuffix));
    Replace(path, text);
    return path;
}

// The stamp is in UTC, so the order of ids does not shift with the time zone. Its 21 digits, the
// hyphen and 32 hex digits make 54 characters, within the 80 that PathFor allows.
std::string XiangqiHistory::NewId(std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // Rounding down keeps the remainder from being negative. Counted in units of 100 ns it is at
    // most 9999999, which fits the seven digits: a quarter of a second gives 2500000.
    const auto seconds = floor<std::chrono::seconds>(now);
    const auto ticks =
        duration_cast<duration<std::int64_t, std::ratio<1, 10000000>>>(now - seconds);
    const std::time_t time = system_clock::to_time_t(seconds);
    std::tm utc{};
    gmtime_r(&time, &utc);
    std::array<char, 64> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d%02d%02d%02d%02d%02d%07lld", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(ticks.count()));
    std::random_device random;
    std::string id = std::string(stamp.data()) + "-";
    for (int i = 0; i < 4; ++i) {
        // Eight hex digits and the closing zero.
        std::array<char, 9> hex{};
        std::snprintf(hex.data(), hex.size(), "%08x", static_cast<unsigned>(random()));
        id += hex.data();
    }
    return id;
}

// Uses local time, since this text is for the player, whereas the id uses UTC.
std::string XiangqiHistory::Title(std::chrono::system_clock::time_point now,
                                  const std::string& level, bool humanRed) {
    const std::time_t time = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&time, &local);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp.data()) + " · " + level + " · " + (humanRed ? "你执红" : "你执黑");
}

}  // namespace SorrelDesktop
