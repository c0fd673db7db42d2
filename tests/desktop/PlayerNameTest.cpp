/*
 * Checks how a player's name is cleaned, chosen and kept. The cleaning table needs no state; the
 * store tests write names through a settings file in a temporary directory and steer the fallback
 * through the process environment. That environment is shared by the whole test program, so the
 * fixture records the two login variables first and puts them back after each test.
 */
#include "desktop/host/PlayerName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared/FileSettings.h"
#include "platform/shared/StreamLog.h"
#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Desktop {
namespace {

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

TEST(PlayerNameTest, CleaningKeepsWhatAPlayerWouldCallAName) {
    // A name is cut to 12 characters, not bytes, and trimmed again after the cut: eleven 林, a
    // space and one more 林 make 13, the cut leaves the space at the end, and 11 remain.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"小林", "小林"},
        {"  小 林\u3000", "小 林"},
        {"\u00a0\t\n", ""},
        {"小\x01林\x7f", "小林"},
        {"\xff小林", "小林"},
        // As long as the table shows a name, and no space left at the cut.
        {Repeated("林", 30), Repeated("林", 12)},
        {Repeated("林", 11) + " 林", Repeated("林", 11)},
    };
    for (const auto& [raw, clean] : cases) {
        EXPECT_EQ(PlayerName::Clean(raw), clean) << raw;
    }
}

class PlayerNameStore : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* variable : {"LOGNAME", "USER"}) {
            const char* value = std::getenv(variable);
            // An unset variable is kept as nullopt, apart from an empty one; the value is copied
            // because setenv may invalidate getenv's pointer.
            saved.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [variable, value] : saved) {
            if (value) {
                setenv(variable, value->c_str(), 1);
            } else {
                unsetenv(variable);
            }
        }
    }

    Platform::Shared::FileSettings Settings() {
        return Platform::Shared::FileSettings(directory.Path() / "settings.conf", log);
    }

    Testing::TemporaryDirectory directory;
    std::ostringstream warnings;
    // Takes the stream above, so it must stay declared after it.
    Platform::Shared::StreamLog log{warnings};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_F(PlayerNameStore, TheStoredNameComesFirstThenTheLoginName) {
    setenv("LOGNAME", " 登录名 ", 1);
    setenv("USER", "user", 1);
    {
        auto settings = Settings();
        EXPECT_EQ(PlayerName(settings).Current(), "登录名");
    }
    unsetenv("LOGNAME");
    {
        auto settings = Settings();
        PlayerName name(settings);
        EXPECT_EQ(name.Current(), "user");
        // A name that cleans to nothing is refused and leaves the current one alone.
        EXPECT_FALSE(name.Set(" \u3000"));
        EXPECT_EQ(name.Current(), "user");
        EXPECT_TRUE(name.Set(" 小林 "));
        EXPECT_EQ(name.Current(), "小林");
    }
    // Kept for the next run, ahead of the login name.
    auto settings = Settings();
    EXPECT_EQ(settings.GetText(PlayerName::Setting, ""), "小林");
    EXPECT_EQ(PlayerName(settings).Current(), "小林");
}

TEST_F(PlayerNameStore, WithoutLoginVariablesTheAccountsNameIsTaken) {
    unsetenv("LOGNAME");
    unsetenv("USER");
    auto settings = Settings();
    EXPECT_EQ(PlayerName(settings).Current(), PlayerName::Clean(PlayerName::LoginName()));
    EXPECT_FALSE(PlayerName::LoginName().empty());
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
