/*
 * Installs the finished build into a temporary prefix and checks what arrives there: the programs,
 * their manual pages and the desktop metadata. The programs are run through the shell for their
 * version and read as raw bytes for debug sections. The build tree must be complete beforehand,
 * since only the install step is run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop::Desktop {
namespace {

// A file that cannot be opened gives an empty string, not an error.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The section names of an ELF file sit in its section name table; a stripped
// program has none of the debug sections.
bool HasDebugInfo(const std::filesystem::path& program) {
    return Contents(program).find(".debug_info") != std::string::npos;
}

std::string Output(const std::string& command) {
    // pclose as the deleter closes the pipe on leaving the function; it is not called when popen
    // returned null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        text += buffer;
    }
    return text;
}

// Single quotes keep spaces and dollar signs from the shell, but the path itself must not contain
// a single quote.
std::string Quoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

TEST(InstallTreeTest, TheInstalledProgramsAreStrippedWithTheirManualPagesAndMetainfo) {
    Testing::TemporaryDirectory prefix;
    const std::string install = Quoted(SORREL_CMAKE) + " --install " + Quoted(SORREL_BUILD_DIR) +
                                " --prefix " + Quoted(prefix.Path()) + " > /dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    const std::filesystem::path bin = prefix.Path() / "bin";
    const std::filesystem::path share = prefix.Path() / "share";

    for (const char* program : {"sorrel", "sorrel-coin-server"}) {
        // Comes first because a missing program would read as empty and so pass for a stripped
        // one.
        ASSERT_TRUE(std::filesystem::exists(bin / program)) << program;
        EXPECT_FALSE(HasDebugInfo(bin / program)) << program;
        EXPECT_EQ(Output(Quoted(bin / program) + " --version"),
                  std::string(program) + " " + SORREL_VERSION + "\n");
        const std::string page = Contents(share / "man/man1" / (std::string(program) + ".1"));
        EXPECT_NE(page.find(".SH OPTIONS"), std::string::npos) << program;
        // Manual page source writes a literal hyphen as \-, so the option is searched for in that
        // form.
        EXPECT_NE(page.find("\\-\\-version"), std::string::npos) << program;
    }
    // The build tree keeps what a debugger needs.
    EXPECT_TRUE(HasDebugInfo(SORREL_PROGRAM));

    EXPECT_TRUE(std::filesystem::exists(share / "applications/sorrel.desktop"));
    const std::string metainfo = Contents(share / "metainfo/sorrel.metainfo.xml");
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">sorrel.desktop</launchable>"),
              std::string::npos);
    EXPECT_NE(metainfo.find(std::string("<release version=\"") + SORREL_VERSION + "\""),
              std::string::npos);
}

}  // namespace
}  // namespace SorrelDesktop::Desktop
