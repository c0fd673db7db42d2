/*
 * Tests the clock, the settings file and the log directly, without a scene or a frame loop. Most
 * settings tests prepare a file by hand or through one FileSettings and then read it with another,
 * so only what reached the disk can pass between them. Logs write to string streams, which lets
 * the wording of messages be compared.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared/FileSettings.h"
#include "platform/shared/FrameClock.h"
#include "platform/shared/StreamLog.h"
#include "platform/shared/WorkerQueue.h"
#include "support/HeadlessFixture.h"
#include "support/PlantedFiles.h"

namespace SorrelDesktop::Platform::Shared {
namespace {

TEST(FrameClockTest, ManualTimeStartsAtZeroAndOnlyMovesForward) {
    FrameClock clock(ClockMode::Manual);
    EXPECT_EQ(clock.RealtimeSinceStartup(), 0);
    clock.SetVirtualTime(1.5);
    EXPECT_EQ(clock.RealtimeSinceStartup(), 1.5);
    // A refused step back must also leave the time as it was.
    EXPECT_THROW(clock.SetVirtualTime(1.0), std::invalid_argument);
    EXPECT_EQ(clock.RealtimeSinceStartup(), 1.5);
}

TEST(FrameClockTest, RealTimeMovesByItself) {
    FrameClock clock(ClockMode::Real);
    const double start = clock.RealtimeSinceStartup();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GT(clock.RealtimeSinceStartup(), start);
    // Only a manual clock can be set.
    EXPECT_THROW(clock.SetVirtualTime(10), std::logic_error);
}

// A log for the settings tests that look at no warning.
Log& Unread() {
    // Both are static, so the log stays valid for any settings object given it, and the stream is
    // made before the log that writes to it.
    static std::ostringstream lines;
    static StreamLog log(lines);
    return log;
}

TEST(FileSettingsTest, ValuesSurviveASaveAndAReload) {
    Testing::TemporaryDirectory directory;
    // The "config" directory does not exist yet, so Save has to create it.
    const auto file = directory.Path() / "config" / "settings.conf";
    {
        FileSettings settings(file, Unread());
        EXPECT_EQ(settings.GetInt("sorrel.doudizhu.backgroundMusic", 1), 1);
        settings.SetInt("sorrel.doudizhu.backgroundMusic", 0);
        settings.SetInt("other", -42);
        EXPECT_EQ(settings.GetInt("sorrel.doudizhu.backgroundMusic", 1), 0);
        settings.Save();
    }
    FileSettings reloaded(file, Unread());
    EXPECT_EQ(reloaded.GetInt("sorrel.doudizhu.backgroundMusic", 1), 0);
    EXPECT_EQ(reloaded.GetInt("other", 0), -42);
}

TEST(FileSettingsTest, TextsAreKeptBesideNumbersAndReadAsNumbersOnlyWhenWhole) {
    Testing::TemporaryDirectory directory;
    const auto file = directory.Path() / "settings.conf";
    {
        FileSettings settings(file, Unread());
        // The value contains an equals sign itself: a line is split at its first one, and the rest
        // belongs to the value.
        settings.SetText("sorrel.online.nickname", "小林 = 林");
        settings.SetInt("music", 0);
        // A line break would cut the value short, and an equals sign in a key would move the
        // split.
        EXPECT_THROW(settings.SetText("name", "two\nlines"), std::invalid_argument);
        EXPECT_THROW(settings.SetText("a=b", "x"), std::invalid_argument);
        settings.Save();
    }
    const FileSettings reloaded(file, Unread());
    EXPECT_EQ(reloaded.GetText("sorrel.online.nickname", ""), "小林 = 林");
    // The text is no number, so GetInt answers with the default it was given.
    EXPECT_EQ(reloaded.GetInt("sorrel.online.nickname", 7), 7);
    EXPECT_EQ(reloaded.GetText("music", ""), "0");
    EXPECT_EQ(reloaded.GetInt("music", 1), 0);
    EXPECT_EQ(reloaded.GetText("absent", "none"), "none");
}

TEST(FileSettingsTest, AnotherProgramsTextSettingsSurviveASave) {
    Testing::TemporaryDirectory directory;
    const auto file = directory.Path() / "settings.conf";
    std::ofstream(file) << "letters=abc\nmusic=1\n";
    {
        FileSettings settings(file, Unread());
        // Only "music" changes; the "letters" line must be written back although nobody asked for
        // it.
        settings.SetInt("music", 0);
        settings.Save();
    }
    EXPECT_EQ(FileSettings(file, Unread()).GetText("letters", ""), "abc");
}

TEST(FileSettingsTest, UnsavedValuesAreNotKept) {
    Testing::TemporaryDirectory directory;
    const auto file = directory.Path() / "settings.conf";
    // This temporary is destroyed at the end of the statement, so destruction without Save must
    // not write the file.
    FileSettings(file, Unread()).SetInt("music", 0);
    EXPECT_EQ(FileSettings(file, Unread()).GetInt("music", 1), 1);
}

TEST(FileSettingsTest, MalformedLinesAreSkipped) {
    Testing::TemporaryDirectory directory;
    const auto file = directory.Path() / "settings.conf";
    // One fault per bad line: no equals sign, letters for a number, a blank before the digits, a
    // value too large for an int, an empty key, and a character after the digits. The last line is
    // good although no line feed ends it.
    std::ofstream(file) << "good=5\nnoequals\nletters=abc\nspace= 3\nbig=99999999999\n=7\n"
                           "tail=4x\nlast=-1";
    FileSettings settings(file, Unread());
    EXPECT_EQ(settings.GetInt("good", 0), 5);
    EXPECT_EQ(settings.GetInt("last", 0), -1);
    // 9 is no value in the file, so getting it back shows that the default was used.
    for (const char* key : {"noequals", "letters", "space", "big", "", "tail"}) {
        EXPECT_EQ(settings.GetInt(key, 9), 9) << key;
    }
}

TEST(FileSettingsTest, KeysThatWouldBreakTheFileAreRefused) {
    Testing::TemporaryDirectory directory;
    FileSettings settings(directory.Path() / "settings.conf", Unread());
    for (const char* key : {"", "a=b", "a\nb"}) {
        EXPECT_THROW(settings.SetInt(key, 1), std::invalid_argument);
    }
}

TEST(FileSettingsTest, AFailedSaveThrowsAFileError) {
    Testing::TemporaryDirectory directory;
    // "plain" is an ordinary file, so no directory of that name can be made to hold the settings.
    std::ofstream(directory.Path() / "plain") << "x";
    FileSettings settings(directory.Path() / "plain" / "settings.conf", Unread());
    settings.SetInt("music", 0);
    EXPECT_THROW(settings.Save(), FileError);
}

TEST(FileSettingsTest, AFileThatCannotBeReadIsAWarningAndTheDefaults) {
    std::vector<Testing::PlantedFile> planted = Testing::PlantedFiles();
    // The padding alone reaches MaxBytes, and the setting after it goes over. Had the file been
    // read all the same, "music" would be 0 and not the default 1.
    planted.push_back({"a file larger than any settings", [](const std::filesystem::path& path) {
                           std::ofstream(path)
                               << std::string(FileSettings::MaxBytes, '#') << "\nmusic=0\n";
                       }});
    for (const Testing::PlantedFile& plant : planted) {
        SCOPED_TRACE(plant.what);
        Testing::TemporaryDirectory directory;
        const auto file = directory.Path() / "settings.conf";
        plant.plant(file);
        std::ostringstream warnings;
        StreamLog log(warnings);
        const FileSettings settings(file, log);
        EXPECT_EQ(settings.GetInt("music", 1), 1);
        // The start, the path and the ending are fixed; the reason between them may differ with
        // each planted file.
        EXPECT_TRUE(warnings.str().starts_with("warning: ")) << warnings.str();
        EXPECT_NE(warnings.str().find(file.string()), std::string::npos) << warnings.str();
        EXPECT_TRUE(warnings.str().ends_with("; the default settings are used\n"))
            << warnings.str();
    }
}

TEST(StreamLogTest, OneLinePerMessageWithItsLevel) {
    std::ostringstream out;
    StreamLog log(out);
    log.Error("斗地主内置中文字体缺失");
    log.Warning("Xiangqi audio: line\nbreak");
    // The line feed inside the message comes out as a backslash and an n, which keeps one message
    // on one line.
    EXPECT_EQ(out.str(), "error: 斗地主内置中文字体缺失\nwarning: Xiangqi audio: line\\nbreak\n");
}

}  // namespace
}  // namespace SorrelDesktop::Platform::Shared
