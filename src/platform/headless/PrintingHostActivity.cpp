/*
 * Turns host calls into lines of output and answers queries and launch extras from fixed maps.
 * Launch extras print nothing.
 */
#include "platform/headless/PrintingHostActivity.h"

#include "base/LineEscape.h"

namespace SorrelDesktop::Platform::Headless {

void PrintingHostActivity::Call(const std::string& method,
                                const std::vector<HostArgument>& arguments) {
    // A call Show with the text a and true becomes Show, TAB, a, TAB, true. The method name is
    // written unescaped.
    std::string line = method;
    for (const HostArgument& argument : arguments) {
        line += '\t';
        if (const auto* text = std::get_if<std::string>(&argument)) {
            line += EscapeLine(*text);
        } else {
            line += std::get<bool>(argument) ? "true" : "false";
        }
    }
    line += '\n';
    out << line;
    // Calling an empty std::function would throw, so the observer is optional. It runs after the
    // line is written.
    if (Observer) {
        Observer(method, arguments);
    }
}

std::string PrintingHostActivity::Query(const std::string& method) {
    const auto answer = answers.queries.find(method);
    // An unknown method throws before anything is printed. Queries that succeed print their line
    // but do not reach the observer.
    if (answer == answers.queries.end()) {
        throw HostError("the host has no method " + method);
    }
    out << method << '\n';
    return answer->second;
}

bool PrintingHostActivity::LaunchExtra(const std::string& name, bool fallback) {
    const auto extra = answers.flags.find(name);
    return extra == answers.flags.end() ? fallback : extra->second;
}

std::string PrintingHostActivity::LaunchText(const std::string& name) {
    const auto extra = answers.texts.find(name);
    return extra == answers.texts.end() ? std::string() : extra->second;
}

}  // namespace SorrelDesktop::Platform::Headless
