#pragma once

#include <string>

namespace SorrelDesktop::Platform {

// Stored integer settings, kept across runs once saved.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual int GetInt(const std::string& key, int fallback) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    // Writes every setting to disk now.
    virtual void Save() = 0;
};

}  // namespace SorrelDesktop::Platform
