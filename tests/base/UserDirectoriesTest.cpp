/*
 * Checks how the data and configuration folders are chosen from the XDG variables, then HOME, then
 * the user's password entry. The environment is shared by the whole process, so a scoped object
 * changes a variable and puts it back before the next case. The folders are asked for while those
 * objects are alive.
 */
#include "base/UserDirectories.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace SorrelDesktop {
namespace {

// Sets an environment variable (none: unsets it) for the life of the object.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : variable(name) {
        // The old value is copied before Set runs, because changing the environment may invalidate
        // the pointer from getenv.
        if (const char* old = std::getenv(name)) {
            saved = old;
        }
        Set(value);
    }
    ~ScopedVariable() { Set(saved); }
    // A copy would restore the variable a second time, possibly over a later change.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
        if (value) {
            setenv(variable, value->c_str(), 1);
        } else {
            unsetenv(variable);
        }
    }

    // Held as a bare pointer, so the name must outlive the object; the tests pass string literals.
    const char* variable;
    // Empty means the variable was not set, so the destructor unsets it again rather than leaving
    // an empty value.
    std::optional<std::string> saved;
};

// Reads the home from the password database, independent of HOME; a missing entry or folder gives
// an empty string.
std::string PasswordHome() {
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST(UserDirectoriesTest, XdgFoldersWinWhenAbsoluteElseTheHome) {
    struct Case {
        const char* what;
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::string data;
        std::string config;
    };
    const std::string account = PasswordHome();
    const Case cases[] = {
        {"absolute XDG folders", "/x", "/h", "/x/sorrel", "/x/sorrel"},
        {"no XDG folders", std::nullopt, "/h", "/h/.local/share/sorrel", "/h/.config/sorrel"},
        {"relative XDG folders are ignored", "rel", "/h", "/h/.local/share/sorrel",
         "/h/.config/sorrel"},
        {"no HOME: the user's entry", std::nullopt, std::nullopt, account + "/.local/share/sorrel",
         account + "/.config/sorrel"},
        {"a relative HOME: the user's entry", std::nullopt, "rel", account + "/.local/share/sorrel",
         account + "/.config/sorrel"},
    };
    for (const Case& c : cases) {
        // Both XDG variables get the same value. The three objects go at the end of each pass, so
        // a case starts from the original environment.
        const ScopedVariable data("XDG_DATA_HOME", c.xdg);
        const ScopedVariable config("XDG_CONFIG_HOME", c.xdg);
        const ScopedVariable home("HOME", c.home);
        EXPECT_EQ(UserDataDirectory(), c.data) << c.what;
        EXPECT_EQ(UserConfigDirectory(), c.config) << c.what;
    }
}

TEST(UserDirectoriesTest, EachProgramHasItsOwnFolder) {
    const ScopedVariable data("XDG_DATA_HOME", "/x");
    // The given name takes the place of "sorrel" as the last path part.
    EXPECT_EQ(UserDataDirectory("sorrel-coin-server"), "/x/sorrel-coin-server");
}

}  // namespace
}  // namespace SorrelDesktop
