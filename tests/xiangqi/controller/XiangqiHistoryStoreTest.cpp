/*
 * Checks how game records are kept on disk, by calling the store and then looking at the directory
 * itself. The fixture gives each of its tests a new temporary directory, and raw helpers put bytes
 * there or read them back without going through the store, so a fault in saving cannot be hidden
 * by a matching fault in reading. The cases cover replacement through a temporary file, refused
 * ids and bytes, size limits, and the order and wording of the list. The last tests need no
 * directory: they check ids, titles and line splitting from fixed times and strings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/PlantedFiles.h"
#include "xiangqi/controller/XiangqiHistory.h"

namespace SorrelDesktop {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// GoogleTest builds a new fixture object for each test, so no directory or file carries over from
// one test to the next.
class XiangqiHistoryStore : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's directories.
        directory = fs::temp_directory_path() /
                    ("sorrel-xiangqi-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(directory);
    }

    void TearDown() override { fs::remove_all(directory); }

    // Binary mode keeps "\r\n", a byte order mark or broken UTF-8 exactly as given. The unnamed
    // stream is closed at the end of the statement, so the file is complete on return. The name
    // may hold a subdirectory, as in "outside/target", which must already exist.
    void WriteRaw(const std::string& name, const std::string& bytes) const {
        std::ofstream(directory / name, std::ios::binary) << bytes;
    }

    std::string ReadRaw(const std::string& name) const {
        std::ifstream in(directory / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Names directories and links as well as files, so comparing the whole list also catches a
    // forgotten temporary file.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory iterator promises no order, so only a sorted list can be compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path directory;
};

TEST_F(XiangqiHistoryStore, SaveReplaceAndRead) {
    const std::string id = "20240501201530123-ab";
    XiangqiHistory::Save(directory, id, "标题\n你执红，红方行动，轮到你");
    EXPECT_EQ(Names(), std::vector<std::string>{"xiangqi-game-" + id + ".txt"});
    // A second save under the same id must replace the text and still leave a single file, with no
    // temporary file beside it.
    XiangqiHistory::Save(directory, id, "标题\n你，红方炮二平五\n你执红，黑方行动，电脑思考中");
    EXPECT_EQ(Names(), std::vector<std::string>{"xiangqi-game-" + id + ".txt"});
    EXPECT_EQ(XiangqiHistory::Read(directory, id),
              "标题\n你，红方炮二平五\n你执红，黑方行动，电脑思考中");
    EXPECT_EQ(ReadRaw("xiangqi-game-" + id + ".txt"),
              "标题\n你，红方炮二平五\n你执红，黑方行动，电脑思考中");
}

TEST_F(XiangqiHistoryStore, LeftoverTemporaryFileIsOverwrittenAndNeverListed) {
    // The leftover is far longer than the new record: 5000 bytes against the 6 bytes of the two
    // characters. A save that wrote over it without truncating would leave a tail of x for the
    // read below to find.
    WriteRaw("xiangqi-game-a.txt.tmp", std::string(5000, 'x'));
    EXPECT_TRUE(XiangqiHistory::List(directory).empty());
    XiangqiHistory::Save(directory, "a", "标题");
    EXPECT_EQ(Names(), std::vector<std::string>{"xiangqi-game-a.txt"});
    EXPECT_EQ(XiangqiHistory::Read(directory, "a"), "标题");
}

TEST_F(XiangqiHistoryStore, APlantedFileOrLinkAtTheTemporaryPathIsNeverWrittenThrough) {
    const fs::path outside = directory / "outside";
    fs::create_directories(outside);
    WriteRaw("outside/target", "untouched");
    // Each case plants something different at the temporary path. The lambdas capture nothing,
    // which is what lets them convert to plain function pointers.
    const struct {
        const char* what;
        void (*plant)(const fs::path& temporary, const fs::path& target);
    } cases[] = {
        {"a link to a file", [](const fs::path& temporary,
                                const fs::path& target) { fs::create_symlink(target, temporary); }},
        {"a link to where a file would be made",
         [](const fs::path& temporary, const fs::path& target) {
             // The link points to a name that does not exist, so opening it for writing would
             // create "made" outside the record's path.
             fs::create_symlink(target.parent_path() / "made", temporary);
         }},
        {"a hard link to a file",
         [](const fs::path& temporary, const fs::path& target) {
             // A hard link looks like an ordinary file and a check for symbolic links would miss
             // it. Truncating or writing it in place would change the target as well.
             fs::create_hard_link(target, temporary);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path temporary = directory / "xiangqi-game-a.txt.tmp";
        // Planting fails if the path is already taken, so each round relies on the save before it
        // having left nothing there.
        c.plant(temporary, outside / "target");
        XiangqiHistory::Save(directory, "a", "标题\n你执红，红方行动，轮到你");
        EXPECT_EQ(ReadRaw("outside/target"), "untouched");
        EXPECT_FALSE(fs::exists(outside / "made"));
        EXPECT_EQ(XiangqiHistory::Read(directory, "a"), "标题\n你执红，红方行动，轮到你");
        // Looks at the link itself. A plain exists() follows links and would report a dangling one
        // as gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(directory / "xiangqi-game-a.txt")));
    }
}

TEST_F(XiangqiHistoryStore, OpeningMakesThePrivateDirectoryAndClearsLeftoverTemporaryFiles) {
    const fs::path store = directory / "data" / "sorrel";
    // Neither "data" nor "sorrel" exists yet, so opening has to create both levels.
    XiangqiHistory::Open(store);
    EXPECT_EQ(fs::status(store).permissions(), fs::perms::owner_all);

    const std::string record = "xiangqi-game-20240501201530123-ab.txt";
    std::ofstream(store / record) << "标题";
    std::ofstream(store / (record + ".tmp")) << "partial";
    // A dangling link with the name of a temporary file must be removed as a link, without its
    // target being needed.
    fs::create_symlink(directory / "elsewhere", store / "xiangqi-game-b.txt.tmp");
    std::ofstream(store / "notes.txt.tmp") << "not ours";
    // A directory is left alone even though its name matches that of a temporary file.
    fs::create_directory(store / "xiangqi-game-c.txt.tmp");
    XiangqiHistory::Open(store);

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Byte order puts "2" before "c", so the record comes before the directory. The extra
    // parentheses keep the macro from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt.tmp", record, "xiangqi-game-c.txt.tmp"}));
    EXPECT_EQ(XiangqiHistory::Read(store, "20240501201530123-ab"), "标题");
}

TEST_F(XiangqiHistoryStore, ARecordThatIsNoPlainFileFailsToReadWithoutWaiting) {
    for (const Testing::PlantedFile& planted : Testing::PlantedFiles()) {
        SCOPED_TRACE(planted.what);
        // Starts each round from an empty directory, since every kind is planted under the same
        // name.
        fs::remove_all(directory);
        fs::create_directories(directory);
        planted.plant(directory / "xiangqi-game-odd.txt");
        EXPECT_THROW(XiangqiHistory::Read(directory, "odd"), XiangqiHistoryError);
        // Listed only when it looks like a file; then as unreadable.
        for (const XiangqiHistory::Entry& entry : XiangqiHistory::List(directory)) {
            EXPECT_EQ(entry, XiangqiHistory::Entry("odd", "棋局记录暂时无法读取，请选择重试"));
        }
    }
}

TEST_F(XiangqiHistoryStore, IdsThatCouldLeaveTheDirectoryAreRefused) {
    // One character more than the 80 that are allowed.
    const std::string tooLong(81, 'a');
    // The explicit length 3 keeps the zero byte; without it the string would end there and become
    // the valid id "a". "\xE6\xA3" is a UTF-8 sequence cut short, and the last entry is the
    // full-width slash, which is not a letter.
    for (const std::string& id :
         {std::string(), tooLong, std::string("a/b"), std::string("../x"), std::string(".."),
          std::string("a.b"), std::string("a b"), std::string("a\\b"), std::string("a\0b", 3),
          std::string("\xE6\xA3"), std::string("a\nb"), std::string("a_b"),
          std::string("\xEF\xBC\x8F")}) {
        // EXPECT_THROW would check only the type, so the message is compared in a handler.
        // ADD_FAILURE reports a save that did not throw.
        try {
            XiangqiHistory::Save(directory, id, "x");
            ADD_FAILURE() << "saved " << id;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Invalid game record") << id;
        }
        EXPECT_THROW(XiangqiHistory::Read(directory, id), std::invalid_argument) << id;
    }
    // Refusal has to come before a file is created, even a temporary one.
    EXPECT_TRUE(Names().empty());

    // 40 + 39 + 1 = 80 characters, exactly the limit, which also shows that hyphens and digits are
    // accepted.
    const std::string longest = std::string(40, 'a') + std::string(39, '-') + "9";
    XiangqiHistory::Save(directory, longest, "x");
    EXPECT_EQ(XiangqiHistory::Read(directory, longest), "x");
}

TEST_F(XiangqiHistoryStore, LettersCountAsCharactersNotBytes) {
    // 80 characters, 200 bytes: within the limit, and short enough for the file system.
    std::string id(20, 'a');
    for (int i = 0; i < 60; ++i) {
        id += "棋";
    }
    XiangqiHistory::Save(directory, id, "x");
    EXPECT_EQ(XiangqiHistory::Read(directory, id), "x");
    // One more character makes 81. The limit of 80 is what refuses it, as the accepted id already
    // had 200 bytes.
    EXPECT_THROW(XiangqiHistory::Save(directory, id + "棋", "x"), std::invalid_argument);
    // A letter outside the BMP takes two of the 80 units.
    const std::string wide = std::string(78, 'a') + "\xF0\x9D\x90\x80";
    XiangqiHistory::Save(directory, wide, "x");
    // 1 + 78 + 2 = 81 units, though only 80 characters. Counting code points instead of UTF-16
    // units would let this id through.
    EXPECT_THROW(XiangqiHistory::Save(directory, "a" + wide, "x"), std::invalid_argument);
}

// The id "legacy" stands for a file with a fixed name of its own, outside the "xiangqi-game-"
// pattern. It can be read but not saved.
TEST_F(XiangqiHistoryStore, LegacyRecordIsReadOnly) {
    try {
        XiangqiHistory::Save(directory, "legacy", "x");
        ADD_FAILURE() << "legacy saved";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Legacy records are read only");
    }
    EXPECT_TRUE(Names().empty());
    // The first three bytes are a UTF-8 byte order mark, which must not show up in the text that
    // is read.
    WriteRaw("xiangqi-current-game.txt", "\xEF\xBB\xBF旧棋局\n第一步");
    EXPECT_EQ(XiangqiHistory::Read(directory, "legacy"), "旧棋局\n第一步");
}

TEST_F(XiangqiHistoryStore, SizeLimitOnSave) {
    // The limit is inclusive: exactly MaxBytes is saved, and one byte more is refused.
    const std::string exact(XiangqiHistory::MaxBytes, 'a');
    XiangqiHistory::Save(directory, "big", exact);
    EXPECT_EQ(fs::file_size(directory / "xiangqi-game-big.txt"), XiangqiHistory::MaxBytes);
    try {
        XiangqiHistory::Save(directory, "big", exact + "b");
        ADD_FAILURE() << "oversized record saved";
    } catch (const XiangqiHistoryError& e) {
        EXPECT_STREQ(e.what(), "棋局记录过大，原记录已保留。");
    }
    // The refused save must leave the earlier record whole, as its message promises.
    EXPECT_EQ(XiangqiHistory::Read(directory, "big"), exact);
    EXPECT_EQ(Names(), std::vector<std::string>{"xiangqi-game-big.txt"});
}

TEST_F(XiangqiHistoryStore, SizeLimitOnRead) {
    // Written directly, because Save would refuse a record of this size.
    WriteRaw("xiangqi-game-big.txt", std::string(XiangqiHistory::MaxBytes + 1, 'a'));
    try {
        XiangqiHistory::Read(directory, "big");
        ADD_FAILURE() << "oversized record read";
    } catch (const XiangqiHistoryError& e) {
        EXPECT_STREQ(e.what(), "棋局记录过大，无法显示。");
    }
}

TEST_F(XiangqiHistoryStore, BadBytesAndMissingFiles) {
    // 0xFF never occurs in UTF-8, and the next line holds an encoded surrogate, U+D800, which
    // UTF-8 forbids. Bad text from the caller is an invalid argument, while bad bytes found on
    // disk are a history error.
    EXPECT_THROW(XiangqiHistory::Save(directory, "bad", "a\xFF"), std::invalid_argument);
    EXPECT_THROW(XiangqiHistory::Save(directory, "bad", "\xED\xA0\x80"), std::invalid_argument);
    EXPECT_TRUE(Names().empty());
    // 0xC0 0xAF is an overlong form of "/", which a strict decoder has to reject.
    WriteRaw("xiangqi-game-bad.txt", "标题\xC0\xAF");
    EXPECT_THROW(XiangqiHistory::Read(directory, "bad"), XiangqiHistoryError);
    EXPECT_THROW(XiangqiHistory::Read(directory, "missing"), XiangqiHistoryError);
    // Save does not create a missing directory; that is left to Open.
    EXPECT_THROW(XiangqiHistory::Save(directory / "absent", "a", "x"), XiangqiHistoryError);
}

TEST_F(XiangqiHistoryStore, ListsNewestFirstWithTheOldFileLast) {
    const auto start = Clock::now();
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        // Times one millisecond apart give ids that sort in the order of saving, whatever their
        // random parts are.
        ids.push_back(XiangqiHistory::NewId(start + std::chrono::milliseconds(i)));
        XiangqiHistory::Save(
            directory, ids.back(),
            "2024-05-0" + std::to_string(i + 1) + " 20:15:30 · 普通 · 你执红\n" +
                (i == 1 ? std::string("你，红方炮二平五\n将死，你赢了") : std::string()));
    }
    // The title of the old file is replaced by a fixed label, and its last line that is not empty,
    // "the end", is added as the outcome.
    WriteRaw("xiangqi-current-game.txt", "old title\r\nmove one\r\n\r\nthe end\r\n");
    // The id between prefix and suffix is empty. The file is still listed, but as unreadable,
    // although its text is fine.
    WriteRaw("xiangqi-game-.txt", "no id");
    WriteRaw("xiangqi-game-empty.txt", "\n\r\n");
    WriteRaw("notes.txt", "not a record");
    WriteRaw("xiangqi-game-x.txt.tmp", "partial");
    fs::create_directory(directory / "xiangqi-game-folder.txt");

    const auto entries = XiangqiHistory::List(directory);
    const std::string unreadable = "棋局记录暂时无法读取，请选择重试";
    // Ids run in descending order: "empty" is above the digits because letters sort after them,
    // and the empty id comes last of these. The old file follows them all, although "legacy" would
    // sort first. Only the finished game has an outcome after its title. The notes, the temporary
    // file and the folder are left out.
    const std::vector<XiangqiHistory::Entry> expected = {
        {"empty", unreadable},
        {ids[2], "2024-05-03 20:15:30 · 普通 · 你执红"},
        {ids[1], "2024-05-02 20:15:30 · 普通 · 你执红 · 将死，你赢了"},
        {ids[0], "2024-05-01 20:15:30 · 普通 · 你执红"},
        {"", unreadable},
        {"legacy", "以前保存的棋局 · the end"},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(XiangqiHistoryStore, ListingAMissingDirectoryFails) {
    EXPECT_THROW(XiangqiHistory::List(directory / "absent"), std::exception);
}

TEST(XiangqiHistoryIds, TimeThenRandomHex) {
    // 2024-05-01 20:15:30.1234567 UTC
    const auto moment =
        Clock::time_point(std::chrono::seconds(1714594530)) +
        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(123456700));
    const auto id = XiangqiHistory::NewId(moment);
    // 14 digits of date and time, 7 of the fraction, a hyphen and 32 hex digits make 54.
    EXPECT_EQ(id.size(), 54u);
    EXPECT_TRUE(std::regex_match(id, std::regex("202405012015301234567-[0-9a-f]{32}"))) << id;
    EXPECT_NE(XiangqiHistory::NewId(moment), id);
    // One microsecond is ten steps of the last digit, 1234567 to 1234577, so the time decides the
    // order before the random part is reached.
    EXPECT_LT(id, XiangqiHistory::NewId(moment + std::chrono::microseconds(1)));
}

TEST(XiangqiHistoryIds, TitleUsesLocalTime) {
    const char* old = std::getenv("TZ");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const auto moment = Clock::time_point(std::chrono::seconds(1714594530));
    EXPECT_EQ(XiangqiHistory::Title(moment, "普通", true), "2024-05-01 20:15:30 · 普通 · 你执红");
    // Shanghai is eight hours ahead of UTC, so 20:15:30 becomes 04:15:30 on the next day and the
    // date has to change too.
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    EXPECT_EQ(XiangqiHistory::Title(moment, "最强", false), "2024-05-02 04:15:30 · 最强 · 你执黑");
    // The time zone belongs to the whole process, so later tests would see a change left behind. A
    // variable that was not set is removed again rather than set to an empty string.
    if (old) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(XiangqiHistoryIds, LinesDropCarriageReturnsAndEmptyLines) {
    // "b" is followed by two carriage returns, and both have to go, not just one before the
    // newline.
    EXPECT_EQ(XiangqiHistory::Lines("a\r\n\nb\r\r\n\nc"),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(XiangqiHistory::Lines("\r\n\n").empty());
}

}  // namespace
}  // namespace SorrelDesktop
