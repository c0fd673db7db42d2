/*
 * Exercises file reading, listing, atomic replacement and descriptor ownership against the real
 * file system. The tests that touch files work in a temporary directory of their own, so they
 * share no state. Content is written through WriteAtomic or a plain stream and then read back, and
 * the directory is inspected for leftovers. Failures are expected as FileError, with the earlier
 * content still in place.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "support/PlantedFiles.h"
#include "support/TemporaryDirectory.h"

namespace SorrelDesktop {
namespace {

namespace fs = std::filesystem;

TEST(FilesTest, WriteAtomicCreatesFoldersReplacesAndLeavesNothingBehind) {
    Testing::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "a" / "b" / "record.txt";
    Files::WriteAtomic(file, "first");
    // The second text is longer and the third empty, so a replacement must neither cut off new
    // content nor leave old bytes behind.
    Files::WriteAtomic(file, "second, longer");
    EXPECT_EQ(Files::Read(file), "second, longer");
    EXPECT_EQ(Files::List(file.parent_path(), "*"), (std::vector<std::string>{"record.txt"}));
    Files::WriteAtomic(file, "");
    EXPECT_EQ(Files::Read(file), "");
}

TEST(FilesTest, AFailedReplaceKeepsWhatWasThereAndNoTemporaryFile) {
    Testing::TemporaryDirectory directory;
    Files::WriteAtomic(directory.Path() / "record.txt", "kept");
    // A folder where the file would go cannot be replaced by it.
    const fs::path blocked = directory.Path() / "blocked";
    // The inner folder makes the target a non-empty directory, which a rename cannot replace.
    fs::create_directories(blocked / "inner");
    EXPECT_THROW(Files::WriteAtomic(blocked, "x"), FileError);
    EXPECT_TRUE(fs::is_directory(blocked / "inner"));
    // List reports regular files, so a leftover temporary file would show up here beside
    // record.txt.
    EXPECT_EQ(Files::List(directory.Path(), "*"), (std::vector<std::string>{"record.txt"}));
    EXPECT_EQ(Files::Read(directory.Path() / "record.txt"), "kept");
}

TEST(FilesTest, ReadOfAMissingFileThrows) {
    Testing::TemporaryDirectory directory;
    EXPECT_THROW(Files::Read(directory.Path() / "missing.txt"), FileError);
    EXPECT_FALSE(Files::Exists(directory.Path() / "missing.txt"));
    EXPECT_TRUE(Files::Exists(directory.Path()));
}

TEST(FilesTest, AnythingButARegularFileIsRefusedWithoutWaiting) {
    for (const Testing::PlantedFile& planted : Testing::PlantedFiles()) {
        SCOPED_TRACE(planted.what);
        Testing::TemporaryDirectory directory;
        const fs::path path = directory.Path() / "settings.conf";
        planted.plant(path);
        // All three entry points must refuse the planted path; opening a FIFO for reading, for
        // example, would normally block until a writer came.
        EXPECT_THROW(Files::OpenRegular(path), FileError);
        EXPECT_THROW(Files::Read(path), FileError);
        EXPECT_THROW(Files::ReadCapped(path, 16), FileError);
    }
}

TEST(FilesTest, ReadCappedStopsOneBytePastItsLimit) {
    Testing::TemporaryDirectory directory;
    const std::string content = "0123456789abcdefghij";
    // The stream is a temporary that closes at the end of the statement, so the content is on file
    // before it is read.
    std::ofstream(directory.Path() / "file") << content;
    // A link to a regular file is read through.
    fs::create_symlink(directory.Path() / "file", directory.Path() / "link");
    for (const char* name : {"file", "link"}) {
        const fs::path path = directory.Path() / name;
        // The extra byte tells a caller that the file exceeds the limit: with 20 bytes, limit 19
        // returns 20 bytes, more than allowed, while limit 20 returns 20 and fits.
        EXPECT_EQ(Files::ReadCapped(path, 5), "012345") << name;
        EXPECT_EQ(Files::ReadCapped(path, 19), content) << name;
        EXPECT_EQ(Files::ReadCapped(path, 20), content) << name;
        EXPECT_EQ(Files::ReadCapped(path, 0), "0") << name;
    }
}

TEST(FilesTest, ListMatchesRegularFilesByPatternSorted) {
    Testing::TemporaryDirectory directory;
    // b is created before a because directory order is unspecified and the result must be sorted.
    // The .tmp name fails since the pattern has to cover the whole name.
    for (const char* name : {"xiangqi-game-b.txt", "xiangqi-game-a.txt", "xiangqi-current-game.txt",
                             "xiangqi-game-c.txt.tmp", "other.txt"}) {
        std::ofstream(directory.Path() / name) << "x";
    }
    fs::create_directory(directory.Path() / "xiangqi-game-dir.txt");
    EXPECT_EQ(Files::List(directory.Path(), "xiangqi-game-*.txt"),
              (std::vector<std::string>{"xiangqi-game-a.txt", "xiangqi-game-b.txt"}));
    EXPECT_TRUE(Files::List(directory.Path() / "missing", "*").empty());
}

TEST(FilesTest, AFixedTemporaryNameNeverWritesThroughWhatWasPlantedThere) {
    struct Plant {
        const char* what;
        void (*plant)(const fs::path& temporary, const fs::path& target);
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers in
    // Plant.
    const Plant plants[] = {
        {"nothing", [](const fs::path&, const fs::path&) {}},
        {"a leftover file", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "old"; }},
        {"a symbolic link",
         [](const fs::path& t, const fs::path& target) { fs::create_symlink(target, t); }},
        {"a hard link",
         [](const fs::path& t, const fs::path& target) { fs::create_hard_link(target, t); }},
    };
    for (const Plant& p : plants) {
        SCOPED_TRACE(p.what);
        Testing::TemporaryDirectory directory;
        const fs::path target = directory.Path() / "elsewhere";
        std::ofstream(target) << "untouched";
        const fs::path file = directory.Path() / "record.txt";
        const fs::path temporary = directory.Path() / "record.txt.tmp";
        p.plant(temporary, target);
        // Opening the planted link and truncating it would overwrite the target, so the name has
        // to be freed before new content is written.
        Files::WriteAtomic(file, "new", {temporary, 0640});
        EXPECT_EQ(Files::Read(file), "new");
        EXPECT_EQ(Files::Read(target), "untouched");
        // symlink_status looks at the link itself; a plain exists would follow it and miss a
        // dangling one.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // Checks that no permission bit lies outside 0640 rather than testing equality, because
        // the umask may clear more: 0600 passes, 0644 leaves 0004 and fails.
        EXPECT_EQ(info.st_mode & 0777 & ~0640u, 0u);
    }
}

TEST(FilesTest, WithoutMakingFoldersAMissingFolderIsAFileError) {
    Testing::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "absent" / "record.txt";
    Files::Replacement how;
    how.makeFolders = false;
    EXPECT_THROW(Files::WriteAtomic(file, "x", how), FileError);
    EXPECT_FALSE(fs::exists(file.parent_path()));
}

TEST(FileDescriptorTest, ClosesOnceWhetherByHandOrWhenItGoes) {
    Testing::TemporaryDirectory directory;
    std::ofstream(directory.Path() / "file") << "x";
    FileDescriptor file = Files::OpenRegular(directory.Path() / "file");
    const int fd = file.Get();
    // F_GETFD succeeds just for an open descriptor, which makes it a probe for whether the number
    // is still in use.
    ASSERT_GE(fcntl(fd, F_GETFD), 0);
    FileDescriptor moved = std::move(file);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(moved.Get(), fd);
    EXPECT_TRUE(moved.Close());
    // A repeated Close reports success and must not close the number again, since another file
    // could have received it by then.
    EXPECT_TRUE(moved.Close());
    EXPECT_LT(fcntl(fd, F_GETFD), 0);
    {
        const FileDescriptor scoped = Files::OpenRegular(directory.Path() / "file");
        // Getting the same number back makes the last probe below test the descriptor that the
        // scope closed.
        ASSERT_EQ(scoped.Get(), fd);  // the lowest free number again
    }
    EXPECT_LT(fcntl(fd, F_GETFD), 0);
}

TEST(FilesTest, PatternMatching) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // The cases pin that * may match nothing, ? needs exactly one character, and a * must be able
    // to give back text: "*ab" on "abab" has to pass over the first "ab".
    for (const Case& c :
         {Case{"abc", "abc", true}, Case{"abc", "a*", true}, Case{"abc", "*c", true},
          Case{"abc", "a?c", true}, Case{"abc", "a?", false}, Case{"", "*", true},
          Case{"", "?", false}, Case{"aXbXc", "a*b*c", true}, Case{"ab", "a*b*c", false},
          Case{"a.txt.tmp", "*.txt", false}, Case{"abab", "*ab", true}}) {
        EXPECT_EQ(Files::Matches(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

}  // namespace
}  // namespace SorrelDesktop
