#pragma once

#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace SorrelDesktop::Platform {

using HostArgument = std::variant<std::string, bool>;

// The host activity cannot be reached, or lacks the method asked for.
class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program around the game: it speaks, carries requests and launched the
// game. Methods are reached by name; failures are thrown to the caller.
class HostActivity {
  public:
    virtual ~HostActivity() = default;
    virtual void Call(const std::string& method, const std::vector<HostArgument>& arguments) = 0;
    // A method without arguments that answers a string.
    virtual std::string Query(const std::string& method) = 0;
    // A boolean extra of the launch intent.
    virtual bool LaunchExtra(const std::string& name, bool fallback) = 0;
    // A text extra of the launch intent; empty when it was not given.
    virtual std::string LaunchText(const std::string& /*name*/) { return {}; }
};

}  // namespace SorrelDesktop::Platform
