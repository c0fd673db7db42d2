/*
 * Writes each log message as one prefixed line to a stream.
 */
#include "platform/headless/StreamLog.h"

#include "platform/headless/PrintingHostActivity.h"

namespace SorrelDesktop::Platform::Headless {

void StreamLog::Error(const std::string& message) {
    Write("error: ", message);
}

void StreamLog::Warning(const std::string& message) {
    Write("warning: ", message);
}

void StreamLog::Write(const char* level, const std::string& message) {
    // Held through the flush, so messages from several threads do not mix and each is handed on at
    // once.
    const std::lock_guard lock(mutex);
    out << level << EscapeHostText(message) << '\n';
    out.flush();
}

}  // namespace SorrelDesktop::Platform::Headless
