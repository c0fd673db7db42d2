/*
 * Lets the player walk through the hand while a bid or a doubling choice is open, without losing
 * the option chosen before. "down" stores the current phase, deal, round, table and seat along
 * with the option's value, and browsing lasts as long as those still match. "up" finds the option
 * again by that value and returns to the choice. HandleChoiceHandBrowsing tells its caller whether
 * the word was used up.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

bool TableController::ChoicePhase() const {
    return Game.phase == DoudizhuGame::BID || Game.phase == DoudizhuGame::DOUBLE;
}

// Browsing is tied to the moment it began: any new phase, deal, round, table
// or seat ends it without anyone having to reset it.
bool TableController::ChoiceHandBrowsing() const {
    return ChoicePhase() && Game.phase == choiceBrowsePhase &&
           choiceBrowseDeal == Game.dealNumber && choiceBrowseRound == RoundId &&
           choiceBrowseTable == TableId && choiceBrowseSeat == SeatToken && !LobbyVisible();
}

void TableController::BeginChoiceHandBrowsing() {
    // Going down again must not store the option anew or move the cursor.
    if (ChoiceHandBrowsing()) {
        return;
    }
    choiceBrowsePhase = Game.phase;
    choiceBrowseDeal = Game.dealNumber;
    choiceBrowseRound = RoundId;
    choiceBrowseTable = TableId;
    choiceBrowseSeat = SeatToken;
    const std::vector<int> options = Game.choiceOptions();
    // An index of 5 with 3 options becomes 2; with no options the inner max keeps the upper bound
    // at 0.
    BidIndex = std::clamp(BidIndex, 0, std::max(0, static_cast<int>(options.size()) - 1));
    choiceBrowseValue = options.empty() ? 0 : options[static_cast<std::size_t>(BidIndex)];
    // The cursor may rest on a rank the hand does not hold, or outside 0 to 14, which would index
    // past the hand.
    if (Game.cursor < 0 || Game.cursor > 14 ||
        Game.hands[0][static_cast<std::size_t>(Game.cursor)] <= 0) {
        Game.cursor = Game.firstRank();
    }
}

// Follows the option chosen before browsing by its value, since other seats'
// bids change which options are offered.
void TableController::SyncChoiceHandBrowsing() {
    if (choiceBrowsePhase < 0) {
        return;
    }
    // The stored moment has passed, so the next choice starts at its first option.
    if (!ChoiceHandBrowsing()) {
        BidIndex = 0;
        choiceBrowsePhase = -1;
        return;
    }
    const std::vector<int> options = Game.choiceOptions();
    const auto found = std::find(options.begin(), options.end(), choiceBrowseValue);
    // If 2 was chosen from 0, 1, 2, 3 and the options shrink to 0, 2, 3, the index moves from 2 to
    // 1. A value no longer offered falls back to the first option, which is then the one followed.
    BidIndex = found == options.end() ? 0 : static_cast<int>(found - options.begin());
    if (!options.empty()) {
        choiceBrowseValue = options[static_cast<std::size_t>(BidIndex)];
    }
}

bool TableController::HandleChoiceHandBrowsing(const std::string& command, double now) {
    if (!ChoicePhase()) {
        return false;
    }
    if (command == "down") {
        // Read before browsing begins, since afterwards it would be true in either case and the
        // way back would not be explained.
        const bool already = ChoiceHandBrowsing();
        BeginChoiceHandBrowsing();
        Feedback(already ? Game.currentCard()
                         : Game.currentCard() + "。" + ChoiceHandReturnPrompt());
        Schedule(now, false);
        return true;
    }
    if (!ChoiceHandBrowsing()) {
        return false;
    }
    if (command == "up") {
        // Must run before the phase is set to -1, because it does nothing once browsing is marked
        // as over.
        SyncChoiceHandBrowsing();
        choiceBrowsePhase = -1;
        const std::vector<int> options = Game.choiceOptions();
        const int value = options.empty()
                              ? 0
                              : options[static_cast<std::size_t>(
                                    std::clamp(BidIndex, 0, static_cast<int>(options.size()) - 1))];
        Feedback((Game.phase == DoudizhuGame::BID ? "叫地主，" : "选择加倍，") +
                 Game.choiceLabel(value));
        Schedule(now, false);
        return true;
    }
    if (command == "left" || command == "right") {
        Local(Game.browse(command == "left" ? -1 : 1), now);
        return true;
    }
    if (command == "home" || command == "end") {
        Local(Game.browseEnd(command == "end"), now);
        return true;
    }
    if (command == "confirm" || command == "group" || command == "pass" || command == "clear") {
        // Nothing is bid, doubled, lifted or passed while the hand is browsed.
        Feedback(Game.currentCard() + "。" + ChoiceHandReturnPrompt());
        return true;
    }
    // Other words are left to the caller, and browsing goes on.
    return false;
}

}  // namespace SorrelDesktop
