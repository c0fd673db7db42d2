#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace SorrelDesktop::Desktop {

// The sentences the host spoke or printed, oldest first, for reviewing what
// was missed. A review cursor starts at the newest and goes back to it with
// every new sentence; stepping past either end answers a sentence saying so.
class SpeechHistory {
  public:
    static constexpr std::size_t Capacity = 500;
    static constexpr const char* NothingEarlier = "没有更早的了。";
    static constexpr const char* NothingLater = "没有更新的了。";

    // `fromTable`: the table said it, so that the repeat key says it again.
    void Record(const std::string& line, bool fromTable);

    // Each answers the sentence to say.
    std::string Previous();
    std::string Next();
    std::string Oldest();
    std::string Newest();
    // The last sentence the table said.
    std::string Repeat() const;

    const std::deque<std::string>& Lines() const { return lines; }

  private:
    std::deque<std::string> lines;
    std::size_t cursor = 0;
    std::string lastFromTable;
};

}  // namespace SorrelDesktop::Desktop
