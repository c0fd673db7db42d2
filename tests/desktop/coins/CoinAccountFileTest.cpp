/*
 * Checks CoinAccountFile against real files in a temporary directory: what it stores, with which
 * permissions, and what it refuses to read. A file that is absent means no account yet, while one
 * that is present but unreadable makes both Find and Store throw and must stay as it was. The last
 * test covers the default path, which depends on the environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "desktop/coins/CoinAccountFile.h"
#include "support/PlantedFiles.h"

namespace SorrelDesktop::Desktop {
namespace {

class CoinAccountFileTest : public ::testing::Test {
  public:
    void SetUp() override {
        std::random_device random;
        // Only the name is chosen here. The directory is not created, so the first test also shows
        // that Store makes the missing parents.
        dir = std::filesystem::temp_directory_path() /
              ("sorrel-account-" + std::to_string(random()) + std::to_string(random()));
    }
    void TearDown() override {
        // The error_code overload does not throw, so a failed removal cannot break the teardown.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    static unsigned Mode(const std::filesystem::path& path) {
        struct stat info {};
        // A failed stat gives 0, which matches neither of the modes expected below.
        return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
    }

    std::filesystem::path dir;
    const CoinAccountFile::Account alice{std::string(32, 'a'), std::string(64, '1')};
    const CoinAccountFile::Account bob{std::string(32, 'b'), std::string(64, '2')};
};

TEST_F(CoinAccountFileTest, KeepsOneAccountPerServerForTheUserAlone) {
    const CoinAccountFile file(dir / "sorrel" / "coin-account");
    EXPECT_FALSE(file.Find("http://a:1"));

    file.Store("http://a:1", alice);
    file.Store("https://b:2", bob);
    EXPECT_EQ(Mode(file.Path()), 0600u);
    EXPECT_EQ(Mode(file.Path().parent_path()), 0700u);

    const CoinAccountFile reread(file.Path());
    ASSERT_TRUE(reread.Find("http://a:1"));
    EXPECT_EQ(reread.Find("http://a:1")->token, alice.token);
    ASSERT_TRUE(reread.Find("https://b:2"));
    EXPECT_EQ(reread.Find("https://b:2")->account, bob.account);
    // The port belongs to the key: the same host at another port is another server.
    EXPECT_FALSE(reread.Find("http://a:2"));

    // A new account at a server replaces the old one there only.
    file.Store("http://a:1", bob);
    // reread was made before this Store and has already been asked once, yet it must give the new
    // account, so Find may not answer from what it read earlier.
    EXPECT_EQ(reread.Find("http://a:1")->account, bob.account);
    EXPECT_EQ(reread.Find("https://b:2")->account, bob.account);
    // Exactly one entry in the directory means that no temporary or backup file is left beside the
    // account file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.Path().parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(CoinAccountFileTest, AFileItCannotReadIsRefusedAndLeftAlone) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "coin-account";
    for (const std::string text :
         {"", "not json", "[]", R"({"servers":[]})", R"({"servers":{"x":{"account":"a"}}})",
          R"({"servers":{"x":{"account":"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","token":"1"}}})"}) {
        SCOPED_TRACE(text);
        // The temporary stream truncates the file and closes at the end of the statement, so the
        // text is on disk before it is read.
        std::ofstream(path) << text;
        const CoinAccountFile file(path);
        EXPECT_THROW(file.Find("x"), CoinAccountFileError);
        // Store has to refuse too, or it would replace contents it could not understand.
        EXPECT_THROW(file.Store("x", alice), CoinAccountFileError);
        std::ifstream in(path);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    }
}

TEST_F(CoinAccountFileTest, SomethingElseAtItsPathIsRefusedAndLeftThere) {
    for (const Testing::PlantedFile& planted : Testing::PlantedFiles()) {
        SCOPED_TRACE(planted.what);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::filesystem::path path = dir / "coin-account";
        planted.plant(path);
        // symlink_status does not follow links, so a planted link is compared as a link and not as
        // its target.
        const auto kind = std::filesystem::symlink_status(path).type();
        const CoinAccountFile file(path);
        EXPECT_THROW(file.Find("x"), CoinAccountFileError);
        EXPECT_THROW(file.Store("x", alice), CoinAccountFileError);
        EXPECT_EQ(std::filesystem::symlink_status(path).type(), kind);
    }
}

TEST_F(CoinAccountFileTest, TheDefaultIsInTheUsersConfigDirectory) {
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because setenv may invalidate the pointer getenv returned.
    const std::string before = saved != nullptr ? saved : "";
    setenv("XDG_CONFIG_HOME", "/home/u/.cfg", 1);
    EXPECT_EQ(CoinAccountFile::DefaultPath(), "/home/u/.cfg/sorrel/coin-account");
    // A relative XDG_CONFIG_HOME is to be ignored.
    setenv("XDG_CONFIG_HOME", "relative", 1);
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        EXPECT_EQ(CoinAccountFile::DefaultPath(),
                  std::filesystem::path(home) / ".config" / "sorrel" / "coin-account");
    }
    // A variable that was unset is removed again, since set but empty is a different state.
    if (saved != nullptr) {
        setenv("XDG_CONFIG_HOME", before.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
