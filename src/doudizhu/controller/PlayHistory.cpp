/*
 * Keeps the moves of one deal per seat and turns them into card counts or a spoken Chinese
 * summary. Record files a move under its seat and starts over when the deal name changes. Played
 * and Sentence are handed a deal name too, and treat a record of another deal as empty. Sentence
 * words each move through Brief, which leans on Wings and Run for side cards and sequences.
 */
#include "doudizhu/controller/PlayHistory.h"

namespace SorrelDesktop {

namespace {

// Cards of a rank the body of `move` holds.
int BodyCount(const DoudizhuGame::Move& move) {
    // Wings subtracts this number from each rank of the body. The default covers the triples and
    // planes, which hold three cards per rank.
    switch (move.type) {
        case DoudizhuGame::SINGLE:
        case DoudizhuGame::STRAIGHT:
            return 1;
        case DoudizhuGame::PAIR:
        case DoudizhuGame::PAIR_RUN:
            return 2;
        case DoudizhuGame::FOUR_ONE:
        case DoudizhuGame::FOUR_PAIR:
        case DoudizhuGame::BOMB:
            return 4;
        default:
            return 3;
    }
}

// The cards beside the body, each rank as the round names a group: "5、对7".
std::string Wings(const DoudizhuGame::Move& move) {
    // The body covers `span` neighbouring ranks ending at `high`: high 5 with span 2 gives ranks 4
    // and 5.
    const int low = move.high - move.span + 1;
    std::string wings;
    for (int r = 0; r < 15; ++r) {
        int n = move.cards[static_cast<std::size_t>(r)];
        // Taking off just the body's share keeps a side card of the same rank visible: a plane
        // with four cards of a body rank leaves 4 - 3 = 1 to name.
        if (r >= low && r <= move.high) {
            n -= BodyCount(move);
        }
        if (n > 0) {
            wings += (wings.empty() ? "" : "、") + DoudizhuGame::group(r, n);
        }
    }
    return wings;
}

// Names the lowest and highest rank of a sequence: high 4 with span 5 reads RANKS[0] and RANKS[4].
std::string Run(const DoudizhuGame::Move& move) {
    return DoudizhuGame::RANKS[static_cast<std::size_t>(move.high - move.span + 1)] + "到" +
           DoudizhuGame::RANKS[static_cast<std::size_t>(move.high)];
}

}  // namespace

std::string PlayHistory::Brief(const DoudizhuGame::Move& move) {
    const std::string& high = DoudizhuGame::RANKS[static_cast<std::size_t>(move.high)];
    switch (move.type) {
        case DoudizhuGame::SINGLE:
            return "一张" + high;
        case DoudizhuGame::PAIR:
            return "一对" + high;
        case DoudizhuGame::TRIPLE:
            return "三张" + high;
        case DoudizhuGame::TRIPLE_ONE:
        case DoudizhuGame::TRIPLE_PAIR:
            return "三张" + high + "带" + Wings(move);
        case DoudizhuGame::STRAIGHT:
            return "顺子" + Run(move);
        case DoudizhuGame::PAIR_RUN:
            return "连对" + Run(move);
        case DoudizhuGame::TRIPLE_RUN:
            return "三顺" + Run(move);
        case DoudizhuGame::PLANE_ONE:
        case DoudizhuGame::PLANE_PAIR:
            return "飞机" + Run(move) + "带" + Wings(move);
        case DoudizhuGame::FOUR_ONE:
        case DoudizhuGame::FOUR_PAIR:
            return "四张" + high + "带" + Wings(move);
        case DoudizhuGame::BOMB:
            return "炸弹" + high;
        case DoudizhuGame::ROCKET:
            return "王炸";
        default:
            return DoudizhuGame::describeCards(move.cards);
    }
}

void PlayHistory::Record(const std::string& deal, int seat, const DoudizhuGame::Move& move) {
    // `plays` has three slots, so another seat number is dropped here, before it could wipe the
    // record of the current deal.
    if (seat < 0 || seat > 2) {
        return;
    }
    // Clear also empties `recorded`, so the new name has to be stored after it.
    if (deal != recorded) {
        Clear();
        recorded = deal;
    }
    plays[static_cast<std::size_t>(seat)].push_back(move);
}

void PlayHistory::Clear() {
    recorded.clear();
    for (std::vector<DoudizhuGame::Move>& seat : plays) {
        seat.clear();
    }
}

std::array<DoudizhuGame::Cards, 3> PlayHistory::Played(const std::string& deal) const {
    std::array<DoudizhuGame::Cards, 3> cards{};
    // For a deal that is not on record, all counts stay zero.
    if (deal != recorded) {
        return cards;
    }
    for (std::size_t seat = 0; seat < plays.size(); ++seat) {
        for (const DoudizhuGame::Move& move : plays[seat]) {
            for (std::size_t r = 0; r < move.cards.size(); ++r) {
                cards[seat][r] += move.cards[r];
            }
        }
    }
    return cards;
}

std::string PlayHistory::Sentence(const std::string& deal, const DoudizhuGame& game) const {
    const bool ours = deal == recorded;
    int told = 0;
    std::string sentence;
    // Seat 0 is the listener and is left out of the sentence, though its cards still count in the
    // total below.
    for (const int seat : {1, 2}) {
        sentence += seat == 1 ? "" : "；";
        sentence += DoudizhuGame::seat(seat);
        // Both branches of the choice below are const vectors, so `made` refers to one of them
        // without copying; `none` must live as long as `made`.
        const std::vector<DoudizhuGame::Move> none;
        const std::vector<DoudizhuGame::Move>& made =
            ours ? plays[static_cast<std::size_t>(seat)] : none;
        if (made.empty()) {
            sentence += "还没有出牌";
            continue;
        }
        sentence += "出过：";
        for (std::size_t i = 0; i < made.size(); ++i) {
            sentence += (i == 0 ? "" : "，") + Brief(made[i]);
        }
    }
    if (ours) {
        for (const std::vector<DoudizhuGame::Move>& seat : plays) {
            for (const DoudizhuGame::Move& move : seat) {
                told += move.size;
            }
        }
    }
    sentence += "。";
    // Twelve recorded cards against twenty discarded means that plays are absent from the record.
    // For another deal `told` stays 0, so any discarded card brings this line.
    if (told != DoudizhuGame::count(game.discarded)) {
        sentence += "更早的出牌没有记录。";
    }
    return sentence;
}

}  // namespace SorrelDesktop
