/*
 * Turns moves into lists of voice clip ids. Play picks the codes for a move's body, its
 * attachments and a low-card warning, then WithVoice prefixes them with the voice's folder. Codes
 * lists the whole vocabulary, so a code newly used in Play belongs there as well.
 */
#include "doudizhu/rules/CardVoice.h"

namespace SorrelDesktop {

const std::array<std::string, 4> CardVoice::Passes = {"buyao1", "buyao2", "buyao3", "buyao4"};

// The hundreds hold the count and the rest the face: rank 0 once is 103, a pair of aces (rank 11)
// is 201. The ace and the 2 leave the rank + 3 pattern, and the jokers follow the king's 13 as 14
// and 15.
std::string CardVoice::Rank(int rank, int count) {
    int face = rank + 3;
    if (rank == 11)
        face = 1;
    if (rank == 12)
        face = 2;
    if (rank == 13)
        face = 14;
    if (rank == 14)
        face = 15;
    return std::to_string(count * 100 + face);
}

std::vector<std::string> CardVoice::Codes() {
    std::vector<std::string> codes;
    for (int r = 0; r <= 14; ++r)
        codes.push_back(Rank(r, 1));
    // Jokers are left out, as there is only one of each. That makes 15 singles, 39 groups and 17
    // words.
    for (int count = 2; count <= 4; ++count) {
        for (int r = 0; r <= 12; ++r)
            codes.push_back(Rank(r, count));
    }
    for (const char* word : {"order", "noorder", "jiabei0", "jiabei1", "buyao1", "buyao2", "buyao3",
                             "buyao4", "liandui", "feiji", "daiyige", "daiyidui", "shunzi",
                             "wangzha", "zhadan", "baojing1", "baojing2"}) {
        codes.emplace_back(word);
    }
    return codes;
}

std::vector<std::string> CardVoice::WithVoice(const std::string& voice,
                                              const std::vector<std::string>& codes) {
    std::vector<std::string> ids;
    ids.reserve(codes.size());
    for (const auto& code : codes)
        ids.push_back("voices/" + voice + "/" + code);
    return ids;
}

// Names what is carried besides the body, lowest rank first. Ranks from bodyLow to move.high are
// the body and are skipped.
void CardVoice::Attachments(std::vector<std::string>& codes, const DoudizhuCards::Move& move,
                            int groupSize, int bodyLow) {
    for (int r = 0; r <= 14; ++r) {
        if (r >= bodyLow && r <= move.high)
            continue;
        // Two equal cards carried as singles are named twice, and four of a rank carried as pairs
        // are named as two pairs.
        for (int groups = move.cards[r] / groupSize; groups > 0; --groups) {
            codes.emplace_back(groupSize == 1 ? "daiyige" : "daiyidui");
            codes.push_back(Rank(r, 1));
        }
    }
}

std::vector<std::string> CardVoice::Play(const std::string& voice, const DoudizhuCards::Move& move,
                                         int remaining) {
    using Game = DoudizhuCards;
    std::vector<std::string> codes;
    // A run ending at rank 7 with span 5 starts at 7 - 5 + 1 = 3.
    const int bodyLow = move.high - move.span + 1;
    auto body = [&](int count) {
        for (int r = bodyLow; r <= move.high; ++r)
            codes.push_back(Rank(r, count));
    };
    switch (move.type) {
        case Game::SINGLE:
        case Game::PAIR:
        case Game::TRIPLE:
            // The type doubles as the count here, so these three constants must stay 1, 2 and 3.
            codes.push_back(Rank(move.high, move.type));
            break;
        case Game::TRIPLE_ONE:
        case Game::TRIPLE_PAIR:
            codes.push_back(Rank(move.high, 3));
            Attachments(codes, move, move.type == Game::TRIPLE_ONE ? 1 : 2, move.high);
            break;
        case Game::STRAIGHT:
            body(1);
            codes.emplace_back("shunzi");
            break;
        case Game::PAIR_RUN:
            // Ranks are named singly, since the closing word already says that they are pairs.
            body(1);
            codes.emplace_back("liandui");
            break;
        case Game::TRIPLE_RUN:
            body(3);
            codes.emplace_back("feiji");
            break;
        case Game::PLANE_ONE:
        case Game::PLANE_PAIR:
            body(3);
            codes.emplace_back("feiji");
            Attachments(codes, move, move.type == Game::PLANE_ONE ? 1 : 2, bodyLow);
            break;
        case Game::FOUR_ONE:
        case Game::FOUR_PAIR:
            codes.push_back(Rank(move.high, 4));
            Attachments(codes, move, move.type == Game::FOUR_ONE ? 1 : 2, move.high);
            break;
        case Game::BOMB:
            codes.push_back(Rank(move.high, 4));
            codes.emplace_back("zhadan");
            break;
        case Game::ROCKET:
            codes.emplace_back("wangzha");
            break;
        default:
            break;
    }
    // The warning follows the move, and also stands alone if the type is unknown.
    if (remaining == 1)
        codes.emplace_back("baojing1");
    if (remaining == 2)
        codes.emplace_back("baojing2");
    return WithVoice(voice, codes);
}

}  // namespace SorrelDesktop
