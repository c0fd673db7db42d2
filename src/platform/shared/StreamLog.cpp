/*
 * Writes each log message as one escaped line, under a lock so that lines from different threads
 * do not mix, and flushes it at once so it does not wait in the stream's buffer.
 */
#include "platform/shared/StreamLog.h"

#include "base/LineEscape.h"

namespace SorrelDesktop::Platform::Shared {

void StreamLog::Error(const std::string& message) {
    Write("error: ", message);
}

void StreamLog::Warning(const std::string& message) {
    Write("warning: ", message);
}

void StreamLog::Write(const char* level, const std::string& message) {
    const std::lock_guard lock(mutex);
    out << level << EscapeLine(message) << '\n';
    out.flush();
}

}  // namespace SorrelDesktop::Platform::Shared
