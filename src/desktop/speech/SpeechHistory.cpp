/*
 * Keeps the recorded sentences in a bounded queue with one cursor that the navigating calls share;
 * recording puts it on the newest, and the steps move it before they read.
 */
#include "desktop/speech/SpeechHistory.h"

namespace SorrelDesktop::Desktop {

namespace {

constexpr const char* kNothingSaid = "桌上还没有播报。";

}  // namespace

void SpeechHistory::Record(const std::string& line, bool fromTable) {
    lines.push_back(line);
    // The 501st sentence drops the first, so 500 stay and the cursor lands on index 499.
    if (lines.size() > Capacity) {
        lines.pop_front();
    }
    cursor = lines.size() - 1;
    // Held apart from the queue, so Repeat still has it after the queue has dropped it.
    if (fromTable) {
        lastFromTable = line;
    }
}

std::string SpeechHistory::Previous() {
    if (lines.empty() || cursor == 0) {
        return NothingEarlier;
    }
    return lines[--cursor];
}

std::string SpeechHistory::Next() {
    if (lines.empty() || cursor + 1 >= lines.size()) {
        return NothingLater;
    }
    return lines[++cursor];
}

std::string SpeechHistory::Oldest() {
    if (lines.empty()) {
        return NothingEarlier;
    }
    cursor = 0;
    return lines.front();
}

std::string SpeechHistory::Newest() {
    if (lines.empty()) {
        return NothingLater;
    }
    cursor = lines.size() - 1;
    return lines.back();
}

std::string SpeechHistory::Repeat() const {
    return lastFromTable.empty() ? kNothingSaid : lastFromTable;
}

}  // namespace SorrelDesktop::Desktop
