/*
 * Turns a game action into the lines that tell it, in a full or a brief wording, each marked as
 * voiced or not. Of picks the kinds of event that apply and fills in the fields, and Say puts them
 * into the pattern from the table. One action can give several lines, such as a play followed by
 * the number of cards left. FromEvent builds the same kind of action from a CoinEvent, with
 * ReadingOf working out which move its cards form, so both sources can be told by the same code.
 */
#include "doudizhu/controller/ActionSentences.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

namespace SorrelDesktop {

namespace {

// Without a reading of the move, the cards themselves are listed.
std::string Played(const DoudizhuGame::Action& action) {
    if (!action.move) {
        return DoudizhuGame::describeCards(action.cards);
    }
    // The rocket's two jokers go without saying.
    return action.move->type == DoudizhuGame::ROCKET ? DoudizhuGame::TYPES[DoudizhuGame::ROCKET]
                                                     : action.move->describe();
}

// What is told of one seat's action, one row per kind of event: its full
// form and, for the other seats' plays and passes, its brief one (none: the
// full form serves). {who} is the seat with its player's name, {seat} the
// seat alone, {cards} what was played (the bottom cards for the landlord),
// {bid} the bid, {rule} and {times} the round's new multiplier, {left} how
// many cards the seat has left.
enum class Told {
    Bid,
    Redeal,
    Double,
    NoDouble,
    Pass,
    Play,
    MultiplyingPlay,
    CardsLeft,
    UnreadablePlay,
    Landlord
};

struct Wordings {
    Told Event;
    const char* Full;
    const char* Brief;
};

constexpr Wordings kWordings[] = {
    {Told::Bid, "{who}{bid}。", nullptr},
    {Told::Redeal, "本轮无人抢地主，重新发牌。", nullptr},
    {Told::Double, "{who}加倍。", nullptr},
    {Told::NoDouble, "{who}不加倍。", nullptr},
    {Told::Pass, "{seat}不要。", "{seat}不要。"},
    {Told::Play, "{who}打出{cards}。", "{seat}，{cards}。"},
    {Told::MultiplyingPlay, "{who}打出{cards}，{rule}{times}倍。", "{seat}，{cards}，{times}倍。"},
    {Told::CardsLeft, "{seat}只剩{left}张牌。", "{seat}剩{left}张。"},
    {Told::UnreadablePlay, "{who}出牌。", nullptr},
    {Told::Landlord, "{who}是地主，底牌：{cards}。", nullptr},
};

struct Fields {
    std::string Who;
    std::string Seat;
    std::string Cards;
    std::string Bid;
    std::string Rule;
    std::string Times;
    std::string Left;
};

std::string Say(Told event, const Fields& fields, bool brief) {
    // The result is used without a check, so every value of Told needs a row in the table.
    const Wordings& row = *std::find_if(std::begin(kWordings), std::end(kWordings),
                                        [event](const Wordings& w) { return w.Event == event; });
    const std::string_view pattern = brief && row.Brief != nullptr ? row.Brief : row.Full;
    const std::pair<std::string_view, const std::string*> values[] = {
        {"{who}", &fields.Who},   {"{seat}", &fields.Seat}, {"{cards}", &fields.Cards},
        {"{bid}", &fields.Bid},   {"{rule}", &fields.Rule}, {"{times}", &fields.Times},
        {"{left}", &fields.Left},
    };
    std::string text;
    // Copies the pattern byte by byte, which leaves its UTF-8 text intact, and replaces a field
    // where one starts. With Left "两", "{left}张" becomes "两张". Inserted text is not searched
    // again, so a player's name containing "{bid}" stays as it is.
    for (std::size_t at = 0; at < pattern.size();) {
        const auto field = std::find_if(std::begin(values), std::end(values), [&](const auto& v) {
            return pattern.substr(at, v.first.size()) == v.first;
        });
        if (field != std::end(values)) {
            text += *field->second;
            at += field->first.size();
        } else {
            text += pattern[at++];
        }
    }
    return text;
}

bool Multiplies(const DoudizhuGame::Action& action) {
    return action.move &&
           (action.move->type == DoudizhuGame::BOMB || action.move->type == DoudizhuGame::ROCKET);
}

}  // namespace

std::vector<ActionSentences::Line> ActionSentences::Of(const DoudizhuGame& game,
                                                       const DoudizhuGame::Action& action,
                                                       Wording wording) {
    std::vector<Line> lines;
    const int seat = action.player;
    // Empty for a seat outside 0 to 2, which skips the whole chain of action kinds below.
    const std::string name = seat >= 0 && seat <= 2 ? game.name(seat) : std::string();
    Fields fields;
    fields.Who = name;
    fields.Seat = DoudizhuGame::seat(seat);
    // Seat 0 gets the full wording even when the brief one is asked for.
    const bool brief = wording == Wording::Brief && seat != 0;
    // Reads `fields` at the moment of the call, so the values a pattern needs must be set before
    // it.
    auto tell = [&](Told event, bool voiced) {
        lines.push_back({Say(event, fields, brief), voiced});
    };
    if (name.empty()) {
        // No seat acted: only what the round itself did is told.
    } else if (action.kind == "bid") {
        fields.Bid = DoudizhuGame::bidLabel(action.value);
        tell(Told::Bid, true);
        if (action.redeal) {
            tell(Told::Redeal, false);
        }
    } else if (action.kind == "double") {
        tell(action.value != 0 ? Told::Double : Told::NoDouble, true);
    } else if (action.kind == "pass") {
        tell(Told::Pass, true);
    } else if (action.kind == "play" && !action.move && !DoudizhuGame::validCards(action.cards)) {
        // Cards no round can hold: no clip, and nothing to name but the seat.
        tell(Told::UnreadablePlay, false);
    } else if (action.kind == "play") {
        fields.Cards = Played(action);
        if (Multiplies(action)) {
            fields.Rule = game.rulesVersion == 2 ? "公共倍率" : "本局";
            // Taken from the game and not from the action, so the game must already have counted
            // this play for the new multiplier to be told.
            fields.Times = std::to_string(game.multiplier());
            tell(Told::MultiplyingPlay, false);
        } else {
            tell(Told::Play, true);
        }
        // Only the last two cards are announced; with 0 or with 3 and more left nothing is added.
        if (action.left == 1 || action.left == 2) {
            fields.Left = action.left == 1 ? "一" : "两";
            tell(Told::CardsLeft, true);
        }
    }
    // Not part of the chain above, so it can follow a bid or stand alone when no seat acted. It
    // overwrites Who and Cards, which is why it comes last.
    if (action.landlordChosen && action.landlord >= 0 && action.landlord <= 2) {
        fields.Who = game.name(action.landlord);
        fields.Cards = DoudizhuGame::describeCards(game.bottom);
        tell(Told::Landlord, false);
    }
    return lines;
}

// Works out the move from the cards, so a move named by the event counts only if the cards can be
// read that way.
std::optional<DoudizhuGame::Move> ActionSentences::ReadingOf(const CoinEvent& event) {
    if (event.kind != "play" || event.cards.empty()) {
        return std::nullopt;
    }
    const std::vector<DoudizhuGame::Move> readings = DoudizhuGame::classify(event.cards);
    if (readings.empty()) {
        return std::nullopt;
    }
    if (event.move) {
        // The same cards may have several readings; type, high and span together pick the one the
        // event means. If none matches, the first reading serves.
        const auto same =
            std::find_if(readings.begin(), readings.end(), [&event](const DoudizhuGame::Move& m) {
                return m.type == event.move->type && m.high == event.move->high &&
                       m.span == event.move->span;
            });
        if (same != readings.end()) {
            return *same;
        }
    }
    return readings.front();
}

DoudizhuGame::Action ActionSentences::FromEvent(const CoinEvent& event) {
    DoudizhuGame::Action action;
    action.player = event.player;
    action.kind = event.kind;
    action.value = event.value;
    // The two lists may differ in length: entries past the end of the shorter one are not copied,
    // and the action keeps its initial values there.
    const std::size_t n = std::min(action.cards.size(), event.cards.size());
    for (std::size_t r = 0; r < n; ++r) {
        action.cards[r] = event.cards[r];
    }
    // Empty for anything but a play, and for cards that form no move. For such a play, Of then
    // lists the cards if validCards accepts them, and otherwise names only the player.
    action.move = ReadingOf(event);
    action.left = event.remaining;
    action.redeal = event.redeal;
    action.landlordChosen = event.landlordChosen;
    action.landlord = event.landlord;
    return action;
}

}  // namespace SorrelDesktop
