#include "doudizhu/rules/DoudizhuStrategy.h"

#include <algorithm>
#include <vector>

namespace SorrelDesktop {

namespace {

using Cards = DoudizhuGame::Cards;
using Move = DoudizhuGame::Move;

constexpr int LookAhead = 24;
constexpr int NodeBudget = 160;
// Hands this large are only estimated: searching them would not fit the budget.
constexpr int SearchLimit = 11;

std::uint64_t packed(const Cards& cards) {
    std::uint64_t key = 0;
    for (int r = 14; r >= 0; --r) {
        key = (key << 3) | static_cast<std::uint64_t>(cards[r]);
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

bool oneCombination(const Cards& cards) {
    return !DoudizhuGame::classify(cards).empty();
}

bool isBomb(const Move& move) {
    return move.type == DoudizhuGame::BOMB || move.type == DoudizhuGame::ROCKET;
}

struct Scored {
    Move move;
    double score;
    bool beatable;
};

}  // namespace

Cards DoudizhuStrategy::Choose(const Cards& hand, const std::optional<Move>& target,
                               int targetPlayer, int player, int landlord,
                               const std::array<int, 3>& counts,
                               const std::optional<Cards>& discarded) {
    Cards none{};
    if (player < 0 || player > 2 || landlord < 0 || landlord > 2) {
        return none;
    }
    for (const Move& reading : DoudizhuGame::classify(hand)) {
        if (DoudizhuGame::beats(reading, target)) {
            return hand;
        }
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

    std::vector<Scored> kept;
    for (const Move& m : DoudizhuGame::legalMoves(hand, target)) {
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
        kept.push_back({m, score, beatable});
    }
    if (kept.empty()) {
        return none;
    }

    std::sort(kept.begin(), kept.end(), [](const Scored& a, const Scored& b) {
        if (a.score != b.score) {
            return a.score > b.score;
        }
        return Compare(a.move.cards, b.move.cards) < 0;
    });

    Cache cache;
    int budget = NodeBudget;
    const std::size_t searched = std::min<std::size_t>(LookAhead, kept.size());
    std::size_t best = 0;
    double bestValue = 0;
    for (std::size_t i = 0; i < searched; ++i) {
        const Scored& s = kept[i];
        const Cards rest = without(hand, s.move.cards);
        const int plays = total(rest) >= SearchLimit ? Shape(rest) : Endgame(rest, cache, budget);
        double value = s.score - 55 * plays;
        if (!target && plays >= 3 && !s.beatable) {
            value -= 25;
        }
        if (i == 0 || value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return kept[best].move.cards;
}

int DoudizhuStrategy::Shape(const Cards& hand) {
    if (total(hand) == 0) {
        return 0;
    }
    if (oneCombination(hand)) {
        return 1;
    }
    static constexpr int orders[3][3] = {{1, 2, 3}, {3, 2, 1}, {2, 1, 3}};
    int best = 20;
    for (const auto& order : orders) {
        Cards c = hand;
        int plays = 0;
        if (c[13] > 0 && c[14] > 0) {
            c[13] = 0;
            c[14] = 0;
            plays = 1;
        }
        for (int r = 0; r <= 12; ++r) {
            if (c[r] == 4) {
                c[r] = 0;
                ++plays;
            }
        }
        for (int unit : order) {
            const int shortest = unit == 1 ? 5 : unit == 2 ? 3 : 2;
            int r = 0;
            while (r <= 11) {
                if (c[r] < unit) {
                    ++r;
                    continue;
                }
                int end = r;
                while (end + 1 <= 11 && c[end + 1] >= unit) {
                    ++end;
                }
                if (end - r + 1 >= shortest) {
                    for (int x = r; x <= end; ++x) {
                        c[x] -= unit;
                    }
                    ++plays;
                }
                r = end + 1;
            }
        }
        int triples = 0;
        int pairs = 0;
        int singles = 0;
        for (int n : c) {
            triples += n == 3 ? 1 : 0;
            pairs += n == 2 ? 1 : 0;
            singles += n == 1 ? 1 : 0;
        }
        best =
            std::min(best, plays + triples + pairs + singles - std::min(triples, pairs + singles));
    }
    return best;
}

int DoudizhuStrategy::Endgame(const Cards& h, Cache& cache, int& budget) {
    if (total(h) == 0) {
        return 0;
    }
    const std::uint64_t key = packed(h);
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    if (oneCombination(h)) {
        cache.emplace(key, 1);
        return 1;
    }
    if (budget-- <= 0) {
        return Shape(h);
    }
    int low = 0;
    while (h[low] == 0) {
        ++low;
    }
    int best = Shape(h);
    for (const Move& m : DoudizhuGame::legalMoves(h, std::nullopt)) {
        if (m.cards[low] == 0) {
            continue;
        }
        best = std::min(best, 1 + Endgame(without(h, m.cards), cache, budget));
        if (best <= 2) {
            break;
        }
    }
    cache.emplace(key, best);
    return best;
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
