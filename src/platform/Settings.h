#pragma once

#include <string>

namespace SorrelDesktop::Platform {

// Stored settings, whole numbers and one-line texts, kept across runs once saved.
class Settings {
  public:
    virtual ~Settings() = default;
    virtual int GetInt(const std::string& key, int fallback) const = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual std::string GetText(const std::string& key, const std::string& fallback) const = 0;
    virtual void SetText(const std::string& key, const std::string& value) = 0;
    // Writes every setting to disk now.
    virtual void Save() = 0;
};

}  // namespace SorrelDesktop::Platform
