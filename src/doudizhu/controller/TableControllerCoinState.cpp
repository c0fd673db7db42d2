#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/Utf16.h"
#include "doudizhu/controller/TableController.h"

namespace SorrelDesktop {

namespace {

// Copies a wire array into a fixed one. Callers pass states that the rules
// have checked; the bound only keeps a short array from being read past.
template <typename Wire, std::size_t N>
void CopyInto(std::array<int, N>& into, const std::vector<Wire>& from) {
    const std::size_t n = std::min(N, from.size());
    for (std::size_t i = 0; i < n; ++i) {
        into[i] = static_cast<int>(from[i]);
    }
}

std::optional<DoudizhuGame::Move> MoveOf(const std::optional<CoinMove>& move, int player) {
    if (player < 0 || !move) {
        return std::nullopt;
    }
    DoudizhuGame::Cards cards{};
    CopyInto(cards, move->cards);
    return DoudizhuGame::Move(cards, move->type, move->high, move->span);
}

// The seat fields every kind of round copies alike.
void CopyRound(DoudizhuGame& game, const CoinState& g) {
    game.bidCount = g.bidCount;
    game.passCount = g.passCount;
    game.winner = g.winner;
    game.doubleCount = g.doubleCount;
    game.spring = g.spring;
    game.bombCount = g.bombCount;
    game.rocketCount = g.rocketCount;
    game.dealNumber = g.dealNumber;
    CopyInto(game.bottom, g.bottom);
    CopyInto(game.discarded, g.discarded);
    CopyInto(game.doubleChoices, g.doubleChoices);
    CopyInto(game.playCounts, g.playCounts);
    game.target = MoveOf(g.target, g.targetPlayer);
    game.lastPlay = MoveOf(g.lastPlay, g.lastPlayer);
    game.targetPlayer = g.targetPlayer;
    game.lastPlayer = g.lastPlayer;
}

// 32-bit FNV-1a over UTF-16 code units, so every client of a table derives
// the same voice for the same player in the same round.
std::uint32_t Fnv1a(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (const char16_t unit : Utf16::FromUtf8(text)) {
        hash ^= unit;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// Copies a checked state of a round against the computer seats over the
// game, after its event has been replayed there.
void TableController::TakeCoinState(const CoinState& state, double now) {
    Game.phase = state.phase;
    Game.turn = state.turn;
    Game.landlord = state.landlord;
    Game.bidder = state.bidder;
    Game.highBid = state.highBid;
    SyncPreview(state, now);
    CopyRound(Game, state);
    CopyInto(Game.hands[0], state.hand0);
    CopyInto(Game.hands[1], state.hand1);
    CopyInto(Game.hands[2], state.hand2);
}

void TableController::SyncPreview(const CoinState& state, double now) {
    if (state.phase != DoudizhuGame::PREVIEW) {
        previewIdentity.clear();
        previewDeadline = Never;
        Game.previewRemainingSeconds = 0;
        return;
    }
    const std::string identity = RoundId + ":" + std::to_string(state.dealNumber) + ":" +
                                 std::to_string(state.previewUntilMs);
    double deadline = now + state.previewRemainingMs / 1000.0;
    if (identity == previewIdentity) {
        // The same look reported again never lasts longer.
        deadline = std::min(deadline, previewDeadline);
    }
    previewIdentity = identity;
    previewDeadline = deadline;
    UpdatePreviewClock(now);
}

void TableController::UpdatePreviewClock(double now) {
    if (Game.phase != DoudizhuGame::PREVIEW) {
        Game.previewRemainingSeconds = 0;
        return;
    }
    const double left = std::ceil(previewDeadline - now);
    Game.previewRemainingSeconds =
        left > 0 ? static_cast<int>(std::min(left, double{std::numeric_limits<int>::max()})) : 0;
}

void TableController::ApplyOnlineState(const CoinState& g) {
    const bool sameHand = g.hand0.size() == Game.hands[0].size() &&
                          std::equal(g.hand0.begin(), g.hand0.end(), Game.hands[0].begin());
    const bool sameChoice = Game.phase == g.phase && Game.turn == g.turn;

    Game.rulesVersion = 2;
    Game.baseScore = g.baseScore != 0 ? g.baseScore : 100;
    if (g.remaining.size() == 3) {
        std::array<int, 3> counts{};
        CopyInto(counts, g.remaining);
        Game.networkCounts = counts;
    } else {
        Game.networkCounts.reset();
    }

    Game.phase = g.phase;
    Game.turn = g.turn;
    Game.landlord = g.landlord;
    Game.bidder = g.bidder;
    Game.highBid = g.highBid;
    CopyRound(Game, g);
    CopyInto(Game.hands[0], g.hand0);
    Game.hands[1].fill(0);
    Game.hands[2].fill(0);
    for (std::size_t seat = 0; seat < Game.players.size() && seat < g.players.size(); ++seat) {
        Game.players[seat] = ShownName(g.players[seat]);
    }

    for (std::size_t seat = 0; seat < Game.voices.size(); ++seat) {
        if (g.voices.size() == 3) {
            Game.voices[seat] = g.voices[seat];
        } else {
            const std::string player = seat < g.players.size() ? g.players[seat] : std::string();
            Game.voices[seat] = Fnv1a(RoundId + ":" + player) % 2 == 1 ? "female" : "male";
        }
    }

    if (!sameHand) {
        Game.selected.fill(0);
    }
    if (Game.cursor < 0 || Game.cursor > 14 ||
        Game.hands[0][static_cast<std::size_t>(Game.cursor)] == 0) {
        Game.cursor = Game.firstRank();
    }
    CoinDelta = g.deltas.empty() ? 0 : g.deltas[0];
    // A new choice starts on its first option (不叫地主, 不加倍), never on the
    // one the cursor held for an earlier choice.
    const int options = static_cast<int>(Game.choiceOptions().size());
    BidIndex = sameChoice ? std::max(0, std::min(BidIndex, options - 1)) : 0;
    Game.effect.clear();
    Game.voiceCues.clear();
    Game.message = Game.phase == DoudizhuGame::END
                       ? "本局已结束。金币变化" + std::to_string(CoinDelta) + "，余额" +
                             std::to_string(CoinBalance) + "金币。"
                       : Game.briefTurn();
    NextComputer = Never;
}

}  // namespace SorrelDesktop
