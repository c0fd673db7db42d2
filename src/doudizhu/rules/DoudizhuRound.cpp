/*
 * Runs a round from the deal to the result as a state machine over phase and turn. start shuffles,
 * deals and opens the bidding; bid settles the landlord or redeals; chooseDouble takes one answer
 * per seat; play and pass follow until a hand is empty. These acting methods check phase and turn
 * before changing anything, then update the state, message, voiceCues, effect and action together.
 * The remaining functions derive scores and sentences from that state. Random choices share one
 * generator, so adding, removing or reordering draw calls changes later deals.
 */
#include <algorithm>

#include "doudizhu/rules/CardVoice.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop {

namespace {

constexpr int Seats = 3;
constexpr int DeckSize = 54;

int nextSeat(int seat) {
    return (seat + 1) % Seats;
}

bool isSeat(int player) {
    return player >= 0 && player < Seats;
}

}  // namespace

// Only the low 32 bits of the seed count: two seeds that differ above them produce the same draws.
DoudizhuGame::DoudizhuGame(std::int64_t seed)
    : random(static_cast<std::uint32_t>(seed & 0xffffffff)),
      message("本机人机对局：你与两位电脑。请选择开始对局。"),
      voices{"male", "male", "female"},
      players{"你", "小明", "小雨"} {}

// The distribution includes both ends, hence bound - 1; bound must be at least 1.
int DoudizhuGame::draw(int bound) {
    return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

void DoudizhuGame::chooseCompanions() {
    const std::string previous1 = players[1];
    const std::string previous2 = players[2];
    // Seat 2's drawn voice is overwritten below, yet its draw still advances the generator and so
    // affects the deal.
    for (int seat = 0; seat < Seats; ++seat)
        voices[seat] = draw(2) != 0 ? "female" : "male";
    // The other two seats never share a voice, so their clips tell them apart.
    voices[2] = voices[1] == "male" ? "female" : "male";
    for (int seat = 1; seat < Seats; ++seat) {
        const auto& names = voices[seat] == "male" ? MaleNames : FemaleNames;
        // At most three of the 24 names are left out (both previous companions and, for seat 2,
        // the new seat 1), so the list cannot be empty when it is drawn from.
        std::vector<std::string> kept;
        for (const auto& candidateName : names) {
            if (candidateName == previous1 || candidateName == previous2)
                continue;
            if (seat == 2 && candidateName == players[1])
                continue;
            kept.push_back(candidateName);
        }
        players[seat] = kept[draw(static_cast<int>(kept.size()))];
    }
}

void DoudizhuGame::start() {
    // bid also calls start for a redeal while phase is still BID; the companions then keep their
    // names and voices.
    if (phase == IDLE || phase == END)
        chooseCompanions();

    voiceCues.clear();
    action.reset();
    doubleChoices.fill(-1);
    doubleCount = 0;
    playCounts.fill(0);
    spring = false;
    bombCount = 0;
    rocketCount = 0;
    for (auto& hand : hands)
        hand.fill(0);
    bottom.fill(0);
    discarded.fill(0);
    selected.fill(0);

    std::array<int, DeckSize> deck{};
    // Four cards per rank: 0 to 3 become rank 0 and 48 to 51 become rank 12. The two jokers are
    // added separately.
    for (int i = 0; i < 52; ++i)
        deck[i] = i / 4;
    deck[52] = 13;
    deck[53] = 14;
    // Each position swaps with one at or below it, itself included, which gives an unbiased
    // shuffle.
    for (int i = DeckSize - 1; i >= 1; --i)
        std::swap(deck[i], deck[draw(i + 1)]);
    // Dealing 51 cards in turn gives each seat 17; the last three stay in bottom until a landlord
    // is known.
    for (int j = 0; j < 51; ++j)
        hands[j % Seats][deck[j]] += 1;
    for (int j = 51; j < DeckSize; ++j)
        bottom[deck[j]] += 1;

    phase = BID;
    turn = draw(Seats);
    target.reset();
    lastPlay.reset();
    landlord = bidder = winner = targetPlayer = lastPlayer = -1;
    highBid = bidCount = passCount = 0;

    cursor = firstRank();
    dealNumber += 1;
    message = silent
                  ? ""
                  : "第" + std::to_string(dealNumber) + "局已发牌。" + name(turn) + "叫分抢地主。";
    effect = "deal";
}

// With highBid at 1 the options are 0, 2 and 3, matching what bid accepts.
std::vector<int> DoudizhuGame::bidOptions() const {
    std::vector<int> options{0};
    for (int value = highBid + 1; value <= 3; ++value)
        options.push_back(value);
    return options;
}

std::string DoudizhuGame::bidLabel(int value) {
    return value == 0 ? "不叫地主" : "叫地主，" + std::to_string(value) + "分";
}

std::string DoudizhuGame::bid(int player, int value) {
    if (phase != BID || player != turn)
        return "还没轮到你抢地主。";
    if (value != 0 && (value < 0 || value > 3 || value <= highBid))
        return "请选择有效的叫分。";

    const std::string announcement = silent ? "" : name(player) + "：" + bidLabel(value) + "。";
    bidCount += 1;
    if (value != 0) {
        bidder = player;
        highBid = value;
    }
    const std::vector<std::string> clip{value != 0 ? "order" : "noorder"};

    // Bidding ends at a 3 or after three answers, and the last bidder is the highest because each
    // bid must exceed highBid. Answers of 1, 0 and 2 make the third speaker landlord; three zeros
    // leave bidder at -1 and lead to a redeal.
    if (value != 3 && bidCount < 3) {
        turn = nextSeat(turn);
        message = silent ? "" : announcement + name(turn) + "叫分抢地主。";
        effect = "click";
    } else if (bidder == -1) {
        // start clears voiceCues and action and rewrites message, so this bid's own versions are
        // set after it. The hand count in action therefore belongs to the new deal, and name(turn)
        // is the newly drawn first bidder.
        start();
        if (!silent) {
            voiceCues = CardVoice::WithVoice(voices[player], clip);
            message = announcement + "本轮无人抢地主，重新发牌。" + name(turn) + "先叫分。";
        }
        action = Action{player, "bid", value, {}, std::nullopt, handCount(player), true, false, -1};
        return "";
    } else {
        landlord = turn = bidder;
        phase = DOUBLE;
        // bottom keeps its cards after they join the hand, because the message below still
        // describes them.
        for (int r = 0; r < 15; ++r)
            hands[landlord][r] += bottom[r];
        cursor = firstRank();
        message = silent ? ""
                         : announcement + name(landlord) + "是地主。底牌：" +
                               describeCards(bottom) + "。" + briefTurn();
        effect = "landlord";
    }
    if (!silent)
        voiceCues = CardVoice::WithVoice(voices[player], clip);
    // landlord is -1 throughout the bidding, so landlordChosen is true only for the answer that
    // ended it.
    action = Action{player, "bid",         value,   {}, std::nullopt, handCount(player),
                    false,  landlord >= 0, landlord};
    return "";
}

std::vector<int> DoudizhuGame::choiceOptions() const {
    return phase == DOUBLE ? std::vector<int>{0, 1} : bidOptions();
}

std::string DoudizhuGame::choiceLabel(int value) const {
    if (phase == DOUBLE)
        return value != 0 ? "加倍" : "不加倍";
    return bidLabel(value);
}

std::string DoudizhuGame::choose(int player, int value) {
    return phase == DOUBLE ? chooseDouble(player, value) : bid(player, value);
}

std::string DoudizhuGame::chooseDouble(int player, int value) {
    if (phase != DOUBLE || player != turn)
        return "还没轮到你选择加倍。";
    if (value != 0 && value != 1)
        return "请选择加倍或不加倍。";
    if (doubleChoices[player] != -1)
        return "已经选择过加倍。";

    doubleChoices[player] = value;
    doubleCount += 1;
    if (!silent)
        voiceCues = CardVoice::WithVoice(voices[player], {value == 1 ? "jiabei1" : "jiabei0"});
    effect = "click";
    // The landlord answers first, so the third answer closes the circle and the landlord also
    // leads the first play. Phase and turn change before the message is built, so briefTurn
    // announces the next step.
    if (doubleCount == 3) {
        phase = PLAY;
        turn = landlord;
    } else {
        turn = nextSeat(turn);
    }
    message =
        silent ? ""
               : name(player) + (value == 1 ? "加倍。" : "不加倍。") + scoreSummary() + briefTurn();
    action = Action{player, "double", value,   {}, std::nullopt, handCount(player),
                    false,  false,    landlord};
    return "";
}

std::string DoudizhuGame::play(int player, std::span<const int> cards) {
    if (phase != PLAY || player != turn)
        return "还没轮到你出牌。";
    if (!validCards(cards))
        return "选牌无效。";
    // validCards has confirmed 15 entries, so the spans can be indexed by rank from here on.
    Cards hand = hands[player];
    for (int r = 0; r < 15; ++r) {
        if (cards[r] > hand[r])
            return "手里没有这些牌。";
    }
    std::optional<Move> chosen;
    // Among the readings that beat the target, the lowest type number wins. On a free lead, a set
    // reading as both TRIPLE_RUN (8) and PLANE_ONE (9) counts as TRIPLE_RUN; against a PLANE_ONE
    // target only its PLANE_ONE reading can qualify.
    for (const Move& reading : classify(cards)) {
        if (beats(reading, target) && (!chosen || reading.type < chosen->type))
            chosen = reading;
    }
    if (!chosen) {
        // An empty set passes validCards and the ownership check, so it is told apart here just to
        // word the refusal.
        return count(cards) == 0 ? "请先拿起要出的牌，或选择不出。"
                                 : "这些牌不能组成有效牌型，或压不过上一手。";
    }
    const Move move = *chosen;

    // Each card leaving a hand enters discarded, which the computer's strategy uses to work out
    // the cards still unseen.
    for (int r = 0; r < 15; ++r) {
        hands[player][r] -= move.cards[r];
        discarded[r] += move.cards[r];
    }
    // target is what the next seat must beat and is cleared after two passes, while lastPlay
    // survives until the next deal or the session's end.
    target = lastPlay = move;
    targetPlayer = lastPlayer = player;
    passCount = 0;
    selected.fill(0);

    const int remaining = count(hands[player]);
    if (!silent)
        voiceCues = CardVoice::Play(voices[player], move, remaining);
    action = Action{player, "play", 0, move.cards, move, remaining, false, false, landlord};
    playCounts[player] += 1;
    if (move.type == ROCKET)
        rocketCount += 1;
    if (move.type == BOMB)
        bombCount += 1;

    message = silent ? "" : name(player) + "出" + move.describe() + "。";
    switch (move.type) {
        case BOMB:
        case ROCKET:
            effect = "bomb";
            break;
        case TRIPLE_RUN:
        case PLANE_ONE:
        case PLANE_PAIR:
            effect = "plane";
            break;
        case PAIR_RUN:
            effect = "pair_run";
            break;
        default:
            effect = "play";
    }

    if (remaining > 0) {
        if (remaining <= 2 && !silent)
            message += name(player) + "只剩" + std::to_string(remaining) + "张牌。";
        turn = nextSeat(turn);
        // turn and target are already updated, so the prompt names the next seat and the play just
        // made.
        if (!silent)
            message += turnPrompt();
    } else {
        winner = player;
        phase = END;
        const bool landlordWon = winner == landlord;
        if (landlordWon) {
            // A landlord's spring means neither of the other seats has made a play.
            spring = playCounts[nextSeat(landlord)] == 0 &&
                     playCounts[nextSeat(nextSeat(landlord))] == 0;
            if (spring && !silent)
                message += "春天。";
        } else {
            // The counterpart for the farmers: the landlord made the opening play and no other.
            spring = landlord >= 0 && playCounts[landlord] == 1;
            if (spring && !silent)
                message += "反春天。";
        }
        // Seat 0 wins when its side does. If seat 1 is landlord and loses, both sides of the
        // comparison are false, so seat 0 has won as a farmer.
        const bool seatZeroWon = landlordWon == (landlord == 0);
        // spring must be settled before this point, since multiplier counts it.
        if (!silent)
            message += std::string(landlordWon ? "地主" : "农民") + "获胜。你" +
                       (seatZeroWon ? "赢了" : "输了") + "！本局" + std::to_string(multiplier()) +
                       "倍。选择再来一局重新发牌。";
        effect = seatZeroWon ? "win" : "lose";
    }

    // The play may have used up the rank under the cursor. The range tests come first to guard the
    // index.
    if (cursor < 0 || cursor > 14 || hands[0][cursor] == 0)
        cursor = firstRank();
    return "";
}

std::string DoudizhuGame::pass(int player) {
    if (phase != PLAY || player != turn)
        return "还没轮到你出牌。";
    // Without a target the seat is leading and must play, otherwise the table could go round with
    // nothing to beat.
    if (!target)
        return "本轮由你领出，不能不出。";

    message = silent ? "" : name(player) + "不出。";
    selected.fill(0);
    turn = nextSeat(turn);
    passCount += 1;
    // Two passes return the turn to the seat that played last: after seat 1 plays and seats 2 and
    // 0 pass, seat 1 leads freely. The reset precedes turnPrompt so that the message says so.
    if (passCount == 2) {
        target.reset();
        targetPlayer = -1;
        passCount = 0;
    }
    // The clip is drawn even unheard: the deals that follow come from the same draws.
    const std::string& clip = CardVoice::Passes[draw(4)];
    if (!silent)
        voiceCues = CardVoice::WithVoice(voices[player], {clip});
    action = Action{player, "pass", 0, {}, std::nullopt, handCount(player), false, false, landlord};
    if (!silent)
        message += turnPrompt();
    effect = "put";
    return "";
}

// When networkCounts is present it overrides the hands of seats 1 and 2; seat 0 is counted from
// its own cards. An unknown seat gives 0.
int DoudizhuGame::handCount(int player) const {
    if (player != 0 && networkCounts && isSeat(player))
        return (*networkCounts)[player];
    return isSeat(player) ? count(hands[player]) : 0;
}

// Under rulesVersion 2 each bomb, rocket or spring doubles the value, up to 64; otherwise they add
// up. Two bombs and a rocket give 1 << 3 = 8 or 1 + 2 + 2 = 5. Seats' doubles join only the sum
// here, as version 2 applies them per pair.
int DoudizhuGame::multiplier() const {
    const int springs = spring ? 1 : 0;
    if (rulesVersion == 2)
        return 1 << std::min(6, bombCount + rocketCount + springs);
    const auto doubles =
        static_cast<int>(std::count(doubleChoices.begin(), doubleChoices.end(), 1));
    return 1 + bombCount + 2 * rocketCount + doubles + springs;
}

// With a shared value of 4 and both sides doubling, the pair plays for 16. The cap applies again
// at the end, so 32 with both doubles gives 64, not 128.
int DoudizhuGame::pairMultiplier(int farmer) const {
    if (rulesVersion != 2 || landlord == -1)
        return multiplier();
    int value = multiplier();
    if (doubleChoices[landlord] == 1)
        value *= 2;
    if (isSeat(farmer) && doubleChoices[farmer] == 1)
        value *= 2;
    return std::min(value, 64);
}

std::string DoudizhuGame::scoreSummary() const {
    if (rulesVersion != 2)
        return "本局" + std::to_string(multiplier()) + "倍。";
    std::string text = "底分" + std::to_string(baseScore) + "金币，叫分" + std::to_string(highBid) +
                       "，公共倍率" + std::to_string(multiplier()) + "倍。";
    if (landlord == -1)
        return text;
    for (int farmer = 0; farmer < Seats; ++farmer) {
        if (farmer == landlord)
            continue;
        text += name(farmer) + "与地主" + std::to_string(pairMultiplier(farmer)) + "倍。";
    }
    return text;
}

// Players, voices and the generator are kept: the next start then avoids the previous companions'
// names, and its deal continues the same random sequence.
void DoudizhuGame::finishSession() {
    networkCounts.reset();
    previewRemainingSeconds = cursor = dealNumber = turn = highBid = bidCount = passCount =
        doubleCount = bombCount = rocketCount = 0;
    targetPlayer = landlord = bidder = winner = lastPlayer = -1;
    target.reset();
    lastPlay.reset();
    phase = IDLE;
    effect.clear();
    voiceCues.clear();
    action.reset();
    doubleChoices.fill(-1);
    playCounts.fill(0);
    spring = false;
    for (auto& hand : hands)
        hand.fill(0);
    bottom.fill(0);
    discarded.fill(0);
    selected.fill(0);
    message = "本局已结束。";
}

std::string DoudizhuGame::name(int player) const {
    switch (player) {
        case 0:
            return "你";
        case 1:
            return "下家" + players[1];
        case 2:
            return "上家" + players[2];
        default:
            return "";
    }
}

std::string DoudizhuGame::seat(int player) {
    switch (player) {
        case 0:
            return "你";
        case 1:
            return "下家";
        case 2:
            return "上家";
        default:
            return "";
    }
}

// Relies on target and targetPlayer being set and cleared together.
std::string DoudizhuGame::turnPrompt() const {
    std::string text = "轮到" + name(turn) + "出牌。";
    if (target)
        return text + "要压过" + name(targetPlayer) + "的" + target->describe() + "。";
    return text + "可以自由出牌。";
}

std::string DoudizhuGame::briefTurn() const {
    switch (phase) {
        case BID:
            return "轮到" + seat(turn) + "叫地主。";
        case PLAY:
            return "轮到" + seat(turn) + "出牌。";
        case DOUBLE:
            return "轮到" + seat(turn) + "选择加倍。";
        case END:
            return "本局已结束。";
        case PREVIEW:
            if (previewRemainingSeconds <= 0)
                return "看牌时间结束，正在同步叫地主。";
            return "看牌时间剩余" + std::to_string(previewRemainingSeconds) +
                   "秒，结束后开始叫地主。";
        default:
            return "请开始对局。";
    }
}

std::string DoudizhuGame::playerInfo(int player) const {
    if (!isSeat(player))
        return "";
    if (phase == IDLE)
        return "尚未开始对局。";
    const char* role = landlord == -1 ? "身份未定" : landlord == player ? "地主" : "农民";
    return players[player] + "，" + role + "，" + std::to_string(handCount(player)) + "张牌。";
}

std::string DoudizhuGame::lastPlaySummary() const {
    if (!lastPlay)
        return "本局还没有人出牌。";
    return name(lastPlayer) + "打出" + lastPlay->describe() + "。";
}

std::string DoudizhuGame::status() const {
    // Before a round, message holds the greeting or the note that the session ended, so it serves
    // as the whole status.
    if (phase == IDLE)
        return message;
    // Preview comes before any bidding, so the landlord and score parts below are skipped.
    if (phase == PREVIEW) {
        return briefTurn() + "你有" + std::to_string(handCount(0)) + "张牌，左右浏览手牌。";
    }
    std::string text = landlord == -1 ? "尚未确定地主。" : name(landlord) + "是地主。";
    text += scoreSummary();
    text += "你剩" + std::to_string(handCount(0)) + "张，";
    text += name(1) + "剩" + std::to_string(handCount(1)) + "张，";
    text += name(2) + "剩" + std::to_string(handCount(2)) + "张。";
    switch (phase) {
        case BID:
            text += name(turn) + "叫地主，当前最高" + std::to_string(highBid) + "分。";
            break;
        case PLAY:
            text += turnPrompt();
            break;
        case DOUBLE:
            text += briefTurn();
            break;
        case END:
            // The closing play left the winner and result in message, so it is reused rather than
            // rebuilt.
            text += message;
            break;
        default:
            break;
    }
    return text;
}

}  // namespace SorrelDesktop
