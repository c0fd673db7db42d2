#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace SorrelDesktop::Testing {

// Something other than a readable plain file, planted where the program
// expects one.
struct PlantedFile {
    const char* what;
    void (*plant)(const std::filesystem::path& path);
};

// A FIFO without a writer (opening it plainly would wait for ever), a
// directory, a link to an endless device and, unless the tests run as root
// (who reads anything), a file its owner may not read.
inline std::vector<PlantedFile> PlantedFiles() {
    std::vector<PlantedFile> planted{
        {"a FIFO",
         [](const std::filesystem::path& path) {
             if (mkfifo(path.c_str(), 0600) != 0) {
                 throw std::runtime_error("mkfifo " + path.string());
             }
         }},
        {"a directory",
         [](const std::filesystem::path& path) { std::filesystem::create_directories(path); }},
        {"a link to /dev/zero",
         [](const std::filesystem::path& path) {
             std::filesystem::create_symlink("/dev/zero", path);
         }},
    };
    if (geteuid() != 0) {
        planted.push_back({"a file without read permission", [](const std::filesystem::path& path) {
                               std::ofstream(path) << "music=0\n";
                               std::filesystem::permissions(path, std::filesystem::perms::none);
                           }});
    }
    return planted;
}

}  // namespace SorrelDesktop::Testing
