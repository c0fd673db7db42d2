/*
 * Checks which line of a position file is taken and which files are refused. Each case pairs a
 * path with either the expected text or the full refusal message, so one comparison covers both
 * results. The paths lie in a temporary directory.
 */
#include "desktop/PositionFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Desktop {
namespace {

// The text read from a file, or the message it is refused with.
std::string Outcome(const std::filesystem::path& path) {
    try {
        return PositionFile::Read(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
}

TEST(PositionFile, TheFirstLineThatIsNotBlank) {
    Testing::TemporaryDirectory directory;
    const auto file = [&](const std::string& name, const std::string& content) {
        const auto path = directory.Path() / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is read.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    };
    const auto refused = [&](const std::filesystem::path& path, const std::string& why) {
        return "cannot read the position file " + path.string() + ": " + why;
    };
    const auto fifo = directory.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One byte over the limit and all blanks: the size must be the reason given, not the missing
    // position.
    const auto large = file("large", std::string(PositionFile::MaxBytes + 1, ' '));
    const auto blank = file("blank", " \r\n\t\n");
    struct Case {
        std::filesystem::path Path;
        std::string Outcome;
    };
    // The exact case is 4095 line ends and an x, 4096 bytes, so the limit itself is still
    // accepted.
    const Case cases[] = {
        {file("plain", "3k5/9/9/9/9/9/9/9/4R4/4K4 w"), "3k5/9/9/9/9/9/9/9/4R4/4K4 w"},
        {file("spaced", "\r\n  \n\t3k5/9/9/9/9/9/9/9/4R4/4K4 b \r\nsecond\n"),
         "3k5/9/9/9/9/9/9/9/4R4/4K4 b"},
        {file("exact", std::string(PositionFile::MaxBytes - 1, '\n') + "x"), "x"},
        {large, refused(large, "larger than 4096 bytes")},
        {blank, refused(blank, "it holds no position")},
        // Neither a directory nor a FIFO is read; the FIFO does not hold the start up.
        {directory.Path(), refused(directory.Path(), "not a regular file")},
        {fifo, refused(fifo, "not a regular file")},
        {directory.Path() / "missing",
         refused(directory.Path() / "missing", "No such file or directory")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Outcome(c.Path), c.Outcome) << c.Path;
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
