/*
 * Saves a round as text and makes it again by replay. The text holds the seed, a few header fields
 * and the recorded moves; reading it deals again from the seed and puts each move through
 * RoundAction::Apply, as when it was first played. Record fills both lists during play and during
 * replay, so a restored round has its turns back as well as its moves. Text that does not parse,
 * or a move the game refuses, raises CoinStoreError.
 */
#include "coin/ComputerRound.h"

#include <sstream>

#include "coin/CoinRules.h"
#include "coin/CoinStoreError.h"

namespace SorrelDesktop::Coin {

namespace {

[[noreturn]] void Unreadable() {
    throw CoinStoreError("coin store: a kept round cannot be read");
}

}  // namespace

ComputerRound::ComputerRound(std::string roundId, std::uint32_t dealSeed, std::int64_t carry,
                             ComputerLevel computerLevel)
    : id(std::move(roundId)), game(dealSeed), carried(carry), level(computerLevel), seed(dealSeed) {
    game.rulesVersion = CoinRules::Edition;
    game.baseScore = CoinRules::BaseStake;
    // Replies carry the state, never the table's sentences.
    game.silent = true;
    game.start();
}

void ComputerRound::Record(const RoundEvent& event) {
    moves.push_back({event.kind, event.player, event.value, event.cards});
    if (event.kind == "play" || event.kind == "pass") {
        turns.push_back({event.player, event.cards});
    }
}

// "edition id seed carried level revision" and one line per move: kind,
// seat, value and the fifteen card counts. A round saved under other rules
// would replay into another deal: it is not read.
std::string ComputerRound::Saved() const {
    std::ostringstream out;
    out << CoinRules::Edition << ' ' << id << ' ' << seed << ' ' << carried << ' '
        << ComputerLevels::Name(level) << ' ' << revision << '\n';
    for (const Move& move : moves) {
        out << move.kind << ' ' << move.player << ' ' << move.value;
        for (const int count : move.cards) {
            out << ' ' << count;
        }
        out << '\n';
    }
    return out.str();
}

ComputerRound ComputerRound::Restored(const std::string& saved) {
    std::istringstream in(saved);
    int edition = 0;
    std::string id;
    std::uint32_t seed = 0;
    std::int64_t carried = 0;
    std::string levelName;
    std::int32_t revision = 0;
    // Fields are split at white space, so neither the id nor the level's name may contain any.
    if (!(in >> edition >> id >> seed >> carried >> levelName >> revision) ||
        edition != CoinRules::Edition) {
        Unreadable();
    }
    const auto level = ComputerLevels::FromName(levelName);
    if (!level) {
        Unreadable();
    }
    ComputerRound round(id, seed, carried, *level);
    Move move;
    while (in >> move.kind >> move.player >> move.value) {
        for (int& count : move.cards) {
            if (!(in >> count)) {
                Unreadable();
            }
        }
        // Computer moves are replayed from the record as well, not chosen again, so the result
        // does not depend on how the computer would play now.
        auto result =
            RoundAction::Apply(round.game, move.kind, move.player, move.value, move.cards);
        if (!std::holds_alternative<RoundEvent>(result)) {
            Unreadable();
        }
        round.Record(std::get<RoundEvent>(result));
    }
    // A word where a number belongs stops the loop before the end of the text, and the round is
    // refused rather than cut short.
    if (!in.eof()) {
        Unreadable();
    }
    // Replay leaves the revision at its initial 1; without this the client's next request would
    // fail the revision check.
    round.revision = revision;
    return round;
}

}  // namespace SorrelDesktop::Coin
