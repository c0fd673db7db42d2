#pragma once

#include <string>

#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

// The card counter: the cards that are neither in seat 0's hand nor played
// yet, which the other seats hold between them (the bottom among them until
// the landlord takes it). Worked out from what seat 0 sees alone.
class CardCounter {
  public:
    static DoudizhuGame::Cards Out(const DoudizhuGame& game);

    // "还有：大王一张，2三张，尖两张。", from the big joker down to 3.
    static std::string Sentence(const DoudizhuGame::Cards& out);

    // "一张", "两张", "三张" or "四张".
    static std::string Number(int n);
};

}  // namespace SorrelDesktop
