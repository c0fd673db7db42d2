/*
 * Builds clip ids through static functions alone, with no state but the constant pass wordings:
 * Play and Codes get card codes from Rank, and WithVoice puts the voice's folder in front.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "doudizhu/rules/DoudizhuCards.h"

namespace SorrelDesktop {

// Names of the voice clips that speak bids, doubles, passes and moves.
class CardVoice {
  public:
    static const std::array<std::string, 4> Passes;

    static std::string Rank(int rank, int count);
    static std::vector<std::string> Codes();
    static std::vector<std::string> WithVoice(const std::string& voice,
                                              const std::vector<std::string>& codes);
    // A remaining count of 1 or 2 appends a warning clip; other values add nothing.
    static std::vector<std::string> Play(const std::string& voice, const DoudizhuCards::Move& move,
                                         int remaining);

  private:
    static void Attachments(std::vector<std::string>& codes, const DoudizhuCards::Move& move,
                            int groupSize, int bodyLow);
};

}  // namespace SorrelDesktop
