/*
 * Creates a randomly named directory under the system's temporary path and deletes it with all its
 * contents on destruction.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace SorrelDesktop::Testing {

// A private temporary directory, removed with the object.
class TemporaryDirectory {
  public:
    TemporaryDirectory() {
        std::random_device random;
        path = std::filesystem::temp_directory_path() /
               ("sorrel-test-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(path);
    }
    ~TemporaryDirectory() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the test program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // A copy would delete the same directory twice.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& Path() const { return path; }

  private:
    std::filesystem::path path;
};

}  // namespace SorrelDesktop::Testing
