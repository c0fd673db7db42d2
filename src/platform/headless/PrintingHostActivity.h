#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HostActivity.h"

namespace SorrelDesktop::Platform::Headless {

// A host activity that is whoever reads the output: each call is one line,
// the method name and then each argument after a TAB, texts escaped,
// booleans as true or false. The string queries print their line too and
// are answered, like the launch extras, from the values given here.
class PrintingHostActivity : public HostActivity {
  public:
    struct Answers {
        // By method.
        std::map<std::string, std::string> queries;
        // By name: the boolean extras and the text extras.
        std::map<std::string, bool> flags;
        std::map<std::string, std::string> texts;
    };

    PrintingHostActivity(std::ostream& output, Answers queryAnswers)
        : out(output), answers(std::move(queryAnswers)) {}

    void Call(const std::string& method, const std::vector<HostArgument>& arguments) override;
    // Runs after each call is printed: the relay's own services take some calls.
    std::function<void(const std::string& method, const std::vector<HostArgument>& arguments)>
        Observer;
    // Throws HostError for a method the host does not answer.
    std::string Query(const std::string& method) override;
    // An extra not given has its fallback, or is empty.
    bool LaunchExtra(const std::string& name, bool fallback) override;
    std::string LaunchText(const std::string& name) override;

  private:
    std::ostream& out;
    Answers answers;
};

}  // namespace SorrelDesktop::Platform::Headless
