#include "doudizhu/rules/DoudizhuStrategy.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "doudizhu/rules/CardReadings.h"
#include "doudizhu/rules/LegalMoveWalk.h"

namespace SorrelDesktop {

namespace {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

constexpr int LookAhead = 24;
constexpr int NodeBudget = 160;
// Hands this large are only estimated: searching them would not fit the budget.
constexpr int SearchLimit = 11;

// A position's cache key: its four masks together fix every count, and the
// masks are at hand already.
std::uint64_t keyOf(const CardReadings::RankMasks& masks) {
    std::uint64_t key = 0;
    for (int count = 4; count >= 1; --count) {
        key = (key << CardReadings::RankCount) | masks.atLeast[count];
    }
    return key;
}

int total(const Cards& cards) {
    int n = 0;
    for (int c : cards) {
        n += c;
    }
    return n;
}

Cards without(const Cards& hand, const Cards& cards) {
    Cards rest = hand;
    for (int r = 0; r < 15; ++r) {
        rest[r] -= cards[r];
    }
    return rest;
}

// The set must be valid: every set asked about is part of a valid hand.
bool oneCombination(const Cards& cards) {
    return CardReadings::any(cards, CardReadings::RankMasks(cards));
}

bool isBomb(const Move& move) {
    return move.type == DoudizhuGame::BOMB || move.type == DoudizhuGame::ROCKET;
}

// Ranks in a mask of up to 16 ranks; portable builds have no popcount instruction.
int bitCount(unsigned mask) {
    mask = mask - ((mask >> 1) & 0x5555u);
    mask = (mask & 0x3333u) + ((mask >> 2) & 0x3333u);
    mask = (mask + (mask >> 4)) & 0x0F0Fu;
    return static_cast<int>((mask + (mask >> 8)) & 0x1Fu);
}

// Ranks 0 to 11 holding at least one, two and three cards, and the plays taken so far.
struct RunMasks {
    unsigned at1 = 0;
    unsigned at2 = 0;
    unsigned at3 = 0;
    int plays = 0;
};

// Groups of the ranks no run reaches.
struct Loose {
    int triples = 0;
    int pairs = 0;
    int singles = 0;
};

// The ranks where a window of Length held ranks starts.
template <int Length>
unsigned windowStarts(unsigned held) {
    if constexpr (Length == 1) {
        return held;
    } else {
        return held & windowStarts<Length - 1>(held >> 1);
    }
}

// The ranks the windows of Length from those starts cover.
template <int Length>
unsigned windowCover(unsigned starts) {
    if constexpr (Length == 1) {
        return starts;
    } else {
        return starts | windowCover<Length - 1>(starts << 1);
    }
}

// Takes Unit cards from every long enough stretch of ranks holding Unit, a play each.
// Asked three times at every position of the look-ahead: kept inline.
template <int Unit>
[[gnu::always_inline]] inline void takeRuns(RunMasks& m) {
    constexpr int shortest = Unit == 1 ? 5 : Unit == 2 ? 3 : 2;
    const unsigned held = Unit == 1 ? m.at1 : Unit == 2 ? m.at2 : m.at3;
    const unsigned starts = windowStarts<shortest>(held);
    if (starts == 0) {
        return;
    }
    // The windows cover exactly the long enough stretches.
    const unsigned runs = windowCover<shortest>(starts);
    m.plays += bitCount(runs & ~(runs << 1));
    if constexpr (Unit == 1) {
        m.at1 = (m.at1 & ~runs) | (m.at2 & runs);
        m.at2 = (m.at2 & ~runs) | (m.at3 & runs);
        m.at3 &= ~runs;
    } else if constexpr (Unit == 2) {
        m.at1 = (m.at1 & ~runs) | (m.at3 & runs);
        m.at2 &= ~runs;
        m.at3 &= ~runs;
    } else {
        m.at1 &= ~runs;
        m.at2 &= ~runs;
        m.at3 &= ~runs;
    }
}

// The plays taken so far and one for each group left; each triple carries one
// single or pair.
int groupPlays(const RunMasks& m, const Loose& loose) {
    // Each mask lies within the one below it, so the ranks left with one or two
    // cards are those with one or more less those with three.
    const int threes = bitCount(m.at3);
    const int t = loose.triples + threes;
    const int carried = loose.pairs + loose.singles + bitCount(m.at1) - threes;
    return m.plays + t + carried - std::min(t, carried);
}

// The plays a hand needs when its runs are taken in the order A, B, C.
template <int A, int B, int C>
int orderPlays(RunMasks m, const Loose& loose) {
    takeRuns<A>(m);
    takeRuns<B>(m);
    takeRuns<C>(m);
    return groupPlays(m, loose);
}

struct Scored {
    const Move* move;
    double score;
    bool beatable;
};

}  // namespace

Cards DoudizhuStrategy::Choose(const Cards& hand, const std::optional<Move>& target,
                               int targetPlayer, int player, int landlord,
                               const std::array<int, 3>& counts,
                               const std::optional<Cards>& discarded) {
    std::vector<Weighed> weighed;
    if (const auto early =
            Weigh(hand, target, targetPlayer, player, landlord, counts, discarded, weighed)) {
        return *early;
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < weighed.size(); ++i) {
        if (weighed[i].value > weighed[best].value) {
            best = i;
        }
    }
    return weighed[best].cards;
}

std::vector<DoudizhuStrategy::Cards> DoudizhuStrategy::Shortlist(
    const Cards& hand, const std::optional<Move>& target, int targetPlayer, int player,
    int landlord, const std::array<int, 3>& counts, const std::optional<Cards>& discarded) {
    std::vector<Weighed> weighed;
    std::vector<Cards> list;
    if (Weigh(hand, target, targetPlayer, player, landlord, counts, discarded, weighed)) {
        return list;
    }
    std::stable_sort(weighed.begin(), weighed.end(),
                     [](const Weighed& a, const Weighed& b) { return a.value > b.value; });
    for (const Weighed& w : weighed) {
        list.push_back(w.cards);
    }
    return list;
}

std::optional<DoudizhuStrategy::Cards> DoudizhuStrategy::Weigh(
    const Cards& hand, const std::optional<Move>& target, int targetPlayer, int player,
    int landlord, const std::array<int, 3>& counts, const std::optional<Cards>& discarded,
    std::vector<Weighed>& weighed) {
    Cards none{};
    if (player < 0 || player > 2 || landlord < 0 || landlord > 2) {
        return none;
    }
    // No move can be made from a hand that is not one.
    if (!DoudizhuGame::validCards(hand)) {
        return none;
    }
    bool goesOut = false;
    CardReadings::forEach(hand, [&](int type, int high, int span) {
        goesOut = DoudizhuGame::beats(Move(hand, type, high, span), target);
        return !goesOut;
    });
    if (goesOut) {
        return hand;
    }

    Cards known{};
    if (discarded) {
        known = *discarded;
    } else if (target) {
        known = target->cards;
    }
    Cards unseen{};
    for (int r = 0; r < 15; ++r) {
        const int deck = r < 13 ? 4 : 1;
        unseen[r] = std::max(0, deck - hand[r] - known[r]);
    }

    const bool isLandlord = player == landlord;
    const int partner = isLandlord ? -1 : 3 - player - landlord;
    int minOpp = 20;
    int maxOpp = 0;
    for (int seat = 0; seat < 3; ++seat) {
        const bool opponent = isLandlord ? seat != player : seat == landlord;
        if (opponent) {
            minOpp = std::min(minOpp, counts[seat]);
            maxOpp = std::max(maxOpp, counts[seat]);
        }
    }

    const bool free = isLandlord || targetPlayer == landlord || !target;
    if (!free) {
        // The partner holds the table; take over only to stop a landlord about to go out.
        const bool landlordNext = landlord == (player + 1) % 3;
        const int landlordCount = counts[landlord];
        if (!(landlordNext && landlordCount <= 2 && landlordCount == target->size &&
              CouldBeat(unseen, landlordCount, *target))) {
            return none;
        }
    }
    const bool relaxed = !target || minOpp > 2;
    const bool saveBombs =
        target && target->type != DoudizhuGame::BOMB && target->type != DoudizhuGame::ROCKET;

    const std::vector<Move> moves = DoudizhuGame::legalMoves(hand, target);
    std::vector<Scored> kept;
    kept.reserve(moves.size());
    for (const Move& m : moves) {
        const Cards rest = without(hand, m.cards);
        if (saveBombs && isBomb(m) && minOpp >= 5 && Shape(rest) > 2) {
            continue;
        }
        double score = 12 * m.size - 0.8 * m.high;
        if (isBomb(m)) {
            score -= 65;
        }
        for (int r = 0; r < 15; ++r) {
            if (m.cards[r] > 0 && m.cards[r] < hand[r]) {
                score -= hand[r] == 4 ? 22 : hand[r] == 3 ? 8 : 4;
            }
        }
        for (int r = 12; r < 15; ++r) {
            score -= 5 * m.cards[r];
        }
        const bool beatable = CouldBeat(unseen, maxOpp, m);
        if (beatable) {
            if (!relaxed) {
                score += 5 * m.high;
            }
            if (!free) {
                score += 12 * m.high;
            }
        } else {
            if (oneCombination(rest)) {
                score += 2000;
            }
            if (!relaxed) {
                score += 110;
            }
            if (!free) {
                score += 170;
            }
        }
        if (free && !target) {
            if (minOpp == 2 && m.type == DoudizhuGame::PAIR) {
                score += 4 * m.high - 45;
            }
            if (minOpp == 1) {
                score += m.type == DoudizhuGame::SINGLE ? 6 * m.high - 100 : 50;
            }
            if (partner >= 0 && partner == (player + 1) % 3 && counts[partner] <= 2 &&
                m.type == counts[partner]) {
                score += 90 - 5 * m.high;
            }
        }
        kept.push_back({&m, score, beatable});
    }
    if (kept.empty()) {
        return none;
    }

    // Distinct card sets make this a total order: only the searched head is sorted.
    const std::size_t searched = std::min<std::size_t>(LookAhead, kept.size());
    const auto first = [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return Compare(a.move->cards, b.move->cards) < 0;
    };
    const auto head = kept.begin() + static_cast<std::ptrdiff_t>(searched);
    std::nth_element(kept.begin(), head - 1, kept.end(), first);
    std::sort(kept.begin(), head, first);

    Cache cache;
    int budget = NodeBudget;
    weighed.reserve(searched);
    for (std::size_t i = 0; i < searched; ++i) {
        const Scored& s = kept[i];
        const Cards rest = without(hand, s.move->cards);
        const int plays = total(rest) >= SearchLimit ? Shape(rest) : Endgame(rest, cache, budget);
        double value = s.score - 55 * plays;
        if (!target && plays >= 3 && !s.beatable) {
            value -= 25;
        }
        weighed.push_back({s.move->cards, value});
    }
    return std::nullopt;
}

int DoudizhuStrategy::Shape(const Cards& hand) {
    const CardReadings::RankMasks masks(hand);
    if (masks.size == 0) {
        return 0;
    }
    if (CardReadings::any(hand, masks)) {
        return 1;
    }
    return Estimate(hand, masks);
}

// Each rank set is a bit mask over the run ranks 0 to 11: finding every stretch of
// a run length at once keeps this estimate cheap enough to be asked at every
// position of the look-ahead.
int DoudizhuStrategy::Estimate(const Cards& hand, const CardReadings::RankMasks& held) {
    // The fours are taken out first, a play each.
    const unsigned notFour = ~held.atLeast[4] & CardReadings::RunRankMask;
    RunMasks masks;
    masks.at1 = held.atLeast[1] & notFour;
    masks.at2 = held.atLeast[2] & notFour;
    masks.at3 = held.atLeast[3] & notFour;
    masks.plays = bitCount(held.atLeast[4]);
    // Groups outside the run ranks, after the rocket.
    Loose loose;
    if (hand[13] > 0 && hand[14] > 0) {
        masks.plays += 1;
    } else {
        loose.singles = hand[13] + hand[14];
    }
    const int twos = hand[12];
    loose.triples = twos == 3 ? 1 : 0;
    loose.pairs = twos == 2 ? 1 : 0;
    loose.singles += twos == 1 ? 1 : 0;
    // Taking runs only takes cards away: a hand with no run to take gives every
    // order the same plays.
    if (windowStarts<5>(masks.at1) == 0 && windowStarts<3>(masks.at2) == 0 &&
        windowStarts<2>(masks.at3) == 0) {
        return groupPlays(masks, loose);
    }
    return std::min({orderPlays<1, 2, 3>(masks, loose), orderPlays<3, 2, 1>(masks, loose),
                     orderPlays<2, 1, 3>(masks, loose)});
}

int DoudizhuStrategy::Endgame(const Cards& h, Cache& cache, int& budget) {
    const CardReadings::RankMasks masks(h);
    if (masks.size == 0) {
        return 0;
    }
    const std::uint64_t key = keyOf(masks);
    if (const int* found = cache.find(key)) {
        return *found;
    }
    if (CardReadings::any(h, masks)) {
        cache.emplace(key, 1);
        return 1;
    }
    if (budget-- <= 0) {
        return Estimate(h, masks);
    }
    const int low = std::countr_zero(masks.atLeast[1]);
    int best = Estimate(h, masks);
    forEachLegalMove(
        h, masks, std::nullopt,
        [&](const Cards& cards, int, int, int) {
            best = std::min(best, 1 + Endgame(without(h, cards), cache, budget));
            return best > 2;
        },
        low);
    cache.emplace(key, best);
    return best;
}

std::size_t DoudizhuStrategy::Cache::slot(std::uint64_t key) const {
    const std::size_t mask = keys.size() - 1;
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (keys[i] != 0 && keys[i] != key) {
        i = (i + 1) & mask;
    }
    return i;
}

const int* DoudizhuStrategy::Cache::find(std::uint64_t key) const {
    if (keys.empty()) {
        return nullptr;
    }
    const std::size_t i = slot(key);
    return keys[i] == key ? &values[i] : nullptr;
}

void DoudizhuStrategy::Cache::emplace(std::uint64_t key, int value) {
    if (2 * (stored + 1) > keys.size()) {
        std::vector<std::uint64_t> oldKeys(std::max<std::size_t>(256, 2 * keys.size()), 0);
        std::vector<int> oldValues(oldKeys.size(), 0);
        oldKeys.swap(keys);
        oldValues.swap(values);
        for (std::size_t i = 0; i < oldKeys.size(); ++i) {
            if (oldKeys[i] != 0) {
                const std::size_t j = slot(oldKeys[i]);
                keys[j] = oldKeys[i];
                values[j] = oldValues[i];
            }
        }
    }
    const std::size_t i = slot(key);
    if (keys[i] == 0) {
        keys[i] = key;
        values[i] = value;
        ++stored;
    }
}

bool DoudizhuStrategy::CouldBeat(const Cards& unseen, int limit, const Move& move) {
    if (move.type == DoudizhuGame::ROCKET) {
        return false;
    }
    if (limit >= 2 && unseen[13] > 0 && unseen[14] > 0) {
        return true;
    }
    if (limit >= 4) {
        for (int r = 0; r <= 12; ++r) {
            if (unseen[r] >= 4 && !(move.type == DoudizhuGame::BOMB && move.high >= r)) {
                return true;
            }
        }
    }
    if (move.type == DoudizhuGame::BOMB || limit < move.size) {
        return false;
    }

    int height = 0;
    int length = 1;
    int top = 14;
    int unit = 1;
    switch (move.type) {
        case DoudizhuGame::SINGLE:
            height = 1;
            break;
        case DoudizhuGame::PAIR:
            height = 2;
            break;
        case DoudizhuGame::TRIPLE:
        case DoudizhuGame::TRIPLE_ONE:
            height = 3;
            break;
        case DoudizhuGame::TRIPLE_PAIR:
            height = 3;
            unit = 2;
            break;
        case DoudizhuGame::STRAIGHT:
            height = 1;
            length = move.span;
            top = 11;
            break;
        case DoudizhuGame::PAIR_RUN:
            height = 2;
            length = move.span;
            top = 11;
            break;
        case DoudizhuGame::TRIPLE_RUN:
        case DoudizhuGame::PLANE_ONE:
            height = 3;
            length = move.span;
            top = 11;
            break;
        case DoudizhuGame::PLANE_PAIR:
            height = 3;
            length = move.span;
            top = 11;
            unit = 2;
            break;
        case DoudizhuGame::FOUR_ONE:
            height = 4;
            break;
        case DoudizhuGame::FOUR_PAIR:
            height = 4;
            unit = 2;
            break;
        default:
            return false;
    }

    const int wingCards = move.size - height * length;
    for (int t = move.high + 1; t <= top; ++t) {
        const int start = t - length + 1;
        if (start < 0) {
            continue;
        }
        bool body = true;
        for (int r = start; r <= t && body; ++r) {
            body = unseen[r] >= height;
        }
        if (!body) {
            continue;
        }
        int spare = 0;
        for (int r = 0; r < 15; ++r) {
            if (r < start || r > t) {
                spare += unseen[r] / unit * unit;
            }
        }
        if (spare >= wingCards) {
            return true;
        }
    }
    return false;
}

int DoudizhuStrategy::Compare(const Cards& a, const Cards& b) {
    for (int r = 0; r < 15; ++r) {
        if (a[r] != b[r]) {
            return a[r] < b[r] ? -1 : 1;
        }
    }
    return 0;
}

}  // namespace SorrelDesktop
