/*
 * Runs the built program through the shell with no display and judges it by its exit code, its two
 * output streams and the pictures it writes. RunWithoutDisplay leaves the streams as files in the
 * test's temporary directory, where Read picks them up afterwards. Control lines such as
 * @screenshot reach the program on standard input and end with @quit.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/HeadlessFixture.h"

namespace SorrelDesktop {
namespace {

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs sorrel with no display in its environment, `input` on its standard
// input; answers its exit code.
int RunWithoutDisplay(const std::filesystem::path& directory, const std::string& arguments,
                      const std::string& input) {
    {
        // The inner scope closes the file, so the whole input is on disk before the shell opens
        // it.
        std::ofstream in(directory / "in");
        in << input;
    }
    // The paths are quoted for the shell, but arguments is not, so that it splits into separate
    // words. A later run in the same directory replaces the out and err files.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '" + std::string(SORREL_PROGRAM) +
        "' " + arguments + " --data-dir '" + (directory / "data").string() + "' < '" +
        (directory / "in").string() + "' > '" + (directory / "out").string() + "' 2> '" +
        (directory / "err").string() + "'";
    const int status = std::system(command.c_str());
    // The shell's status carries the program's exit code; -1 stands for a shell that did not exit
    // normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SorrelProgramTest, TheWindowAskedForWithoutADisplayIsAnError) {
    const Testing::TemporaryDirectory directory;
    EXPECT_EQ(RunWithoutDisplay(directory.Path(), "--host window --speech none --audio none", ""),
              2);
    EXPECT_EQ(Read(directory.Path() / "out"), "");
    // The display libraries may say more before.
    EXPECT_NE(Read(directory.Path() / "err").find("error: no display for the window\n"),
              std::string::npos)
        << Read(directory.Path() / "err");
}

TEST(SorrelProgramTest, TheRelayWritesScreenshotsOfTheTable) {
    const Testing::TemporaryDirectory directory;
    // The space in the name checks that the path runs to the end of the control line.
    const auto picture = directory.Path() / "a table.png";
    ASSERT_EQ(RunWithoutDisplay(directory.Path(), "--host stdio --screen 720 1280 --seed 7",
                                "@frames 2\n@screenshot " + picture.string() + "\n@quit\n"),
              0)
        << Read(directory.Path() / "err");
    png_image image;
    // libpng needs the structure zeroed and its version set before the read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, picture.c_str()), 0);
    // The format must be set before PNG_IMAGE_SIZE, which depends on it: 720 * 1280 * 3 bytes for
    // RGB.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 1280u);
    // The felt of the verification screen, low on the table.
    const std::size_t felt = (1000u * 720u + 360u) * 3u;
    // The offset is row 1000, column 360, at three bytes a pixel: 720360 * 3 = 2161080.
    EXPECT_EQ(pixels[felt], 0x16);
    EXPECT_EQ(pixels[felt + 1], 0x3A);
    EXPECT_EQ(pixels[felt + 2], 0x36);
}

TEST(SorrelProgramTest, ScreensAndScreenshotsLargerThanARealScreenAreRefused) {
    const Testing::TemporaryDirectory directory;
    const auto picture = directory.Path() / "table.png";
    // Both sizes are past the limit of 8192, the first by one. The program must carry on with the
    // size it had, so the picture still comes out at 720 by 1280.
    ASSERT_EQ(RunWithoutDisplay(directory.Path(), "--host stdio --screen 720 1280 --seed 7",
                                "@screen 8193 8193\n@screen 720 65535\n@frames 2\n@screenshot " +
                                    picture.string() + "\n@quit\n"),
              0)
        << Read(directory.Path() / "err");
    const std::string warnings = Read(directory.Path() / "err");
    for (const char* line : {"@screen 8193 8193", "@screen 720 65535"}) {
        EXPECT_NE(warnings.find(std::string("warning: control line ignored: ") + line + "\n"),
                  std::string::npos)
            << warnings;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, picture.c_str()), 0);
    EXPECT_EQ(image.width, 720u);
    EXPECT_EQ(image.height, 1280u);
    // Just the header was read here, so the reader must be freed by hand; in the test above
    // png_image_finish_read does that.
    png_image_free(&image);

    // The same size on the command line ends the program with code 2, where a control line gets a
    // warning.
    EXPECT_EQ(RunWithoutDisplay(directory.Path(), "--host stdio --screen 8193 720", "@quit\n"), 2);
    EXPECT_TRUE(Read(directory.Path() / "err")
                    .starts_with("error: --screen takes two whole numbers from 1 to 8192\n"));
}

TEST(SorrelProgramTest, AScreenshotLineWithoutAPathIsIgnoredWithAWarning) {
    const Testing::TemporaryDirectory directory;
    ASSERT_EQ(RunWithoutDisplay(directory.Path(), "--host stdio", "@screenshot\n@quit\n"), 0);
    EXPECT_NE(Read(directory.Path() / "err").find("warning: control line ignored: @screenshot"),
              std::string::npos)
        << Read(directory.Path() / "err");
}

}  // namespace
}  // namespace SorrelDesktop
