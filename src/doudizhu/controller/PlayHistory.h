#pragma once

#include <array>
#include <string>
#include <vector>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// What each seat has played in one deal, in order, as the table told it.
class PlayHistory {
  public:
    // `deal` names the deal; a play of another deal starts the record afresh.
    void Record(const std::string& deal, int seat, const DoudizhuGame::Move& move);
    void Clear();
    // The cards each seat has played in the deal, as far as they were told.
    std::array<DoudizhuGame::Cards, 3> Played(const std::string& deal) const;

    // "下家出过：一对8，顺子3到7；上家还没有出牌。" The plays of a deal the
    // table did not see from its start (a seat taken back) are said to be missing.
    std::string Sentence(const std::string& deal, const DoudizhuGame& game) const;

    // One play in a few words: "一对8", "顺子3到7", "三张4带3", "炸弹尖".
    static std::string Brief(const DoudizhuGame::Move& move);

  private:
    std::string recorded;
    std::array<std::vector<DoudizhuGame::Move>, 3> plays;
};

}  // namespace SorrelDesktop
