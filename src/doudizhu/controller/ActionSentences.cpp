#include "doudizhu/controller/ActionSentences.h"

#include <algorithm>

namespace SorrelDesktop {

namespace {

std::string Played(const DoudizhuGame::Action& action) {
    if (!action.move) {
        return DoudizhuGame::describeCards(action.cards);
    }
    // The rocket's two jokers go without saying.
    return action.move->type == DoudizhuGame::ROCKET ? DoudizhuGame::TYPES[DoudizhuGame::ROCKET]
                                                     : action.move->describe();
}

bool Multiplies(const DoudizhuGame::Action& action) {
    return action.move &&
           (action.move->type == DoudizhuGame::BOMB || action.move->type == DoudizhuGame::ROCKET);
}

}  // namespace

std::vector<ActionSentences::Line> ActionSentences::Of(const DoudizhuGame& game,
                                                       const DoudizhuGame::Action& action) {
    std::vector<Line> lines;
    const int seat = action.player;
    const std::string name = seat >= 0 && seat <= 2 ? game.name(seat) : std::string();
    if (name.empty()) {
        // No seat acted: only what the round itself did is told.
    } else if (action.kind == "bid") {
        lines.push_back({name + DoudizhuGame::bidLabel(action.value) + "。", true});
        if (action.redeal) {
            lines.push_back({"本轮无人抢地主，重新发牌。", false});
        }
    } else if (action.kind == "double") {
        lines.push_back({name + (action.value != 0 ? "加倍。" : "不加倍。"), true});
    } else if (action.kind == "pass") {
        lines.push_back({DoudizhuGame::seat(seat) + "不要。", true});
    } else if (action.kind == "play" && !action.move && !DoudizhuGame::validCards(action.cards)) {
        // Cards no round can hold: no clip, and nothing to name but the seat.
        lines.push_back({name + "出牌。", false});
    } else if (action.kind == "play") {
        std::string text = name + "打出" + Played(action);
        if (Multiplies(action)) {
            text += std::string(game.rulesVersion == 2 ? "，公共倍率" : "，本局") +
                    std::to_string(game.multiplier()) + "倍";
        }
        lines.push_back({text + "。", !Multiplies(action)});
        if (action.left == 1 || action.left == 2) {
            lines.push_back(
                {DoudizhuGame::seat(seat) + (action.left == 1 ? "只剩一张牌。" : "只剩两张牌。"),
                 true});
        }
    }
    if (action.landlordChosen && action.landlord >= 0 && action.landlord <= 2) {
        lines.push_back({game.name(action.landlord) + "是地主，底牌：" +
                             DoudizhuGame::describeCards(game.bottom) + "。",
                         false});
    }
    return lines;
}

std::optional<DoudizhuGame::Move> ActionSentences::ReadingOf(const CoinEvent& event) {
    if (event.kind != "play" || event.cards.empty()) {
        return std::nullopt;
    }
    const std::vector<DoudizhuGame::Move> readings = DoudizhuGame::classify(event.cards);
    if (readings.empty()) {
        return std::nullopt;
    }
    if (event.move) {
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
    const std::size_t n = std::min(action.cards.size(), event.cards.size());
    for (std::size_t r = 0; r < n; ++r) {
        action.cards[r] = event.cards[r];
    }
    action.move = ReadingOf(event);
    action.left = event.remaining;
    action.redeal = event.redeal;
    action.landlordChosen = event.landlordChosen;
    action.landlord = event.landlord;
    return action;
}

}  // namespace SorrelDesktop
