#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "doudizhu/rules/DoudizhuCards.h"

namespace SorrelDesktop {

// One Doudizhu table of three seats: the round on the card model, the
// computer turns and the browsing of seat 0's hand. Seat 0 is the local player, seat 1
// acts after seat 0 ("下家"), seat 2 before it ("上家").
class DoudizhuGame : public DoudizhuCards {
  public:
    static constexpr int IDLE = 0;
    static constexpr int BID = 1;
    static constexpr int PLAY = 2;
    static constexpr int END = 3;
    static constexpr int DOUBLE = 4;
    static constexpr int PREVIEW = 5;

    static const std::array<std::string, 24> MaleNames;
    static const std::array<std::string, 24> FemaleNames;

    // What a seat did in the last taken action, for the table to tell.
    struct Action {
        int player = -1;
        std::string kind;  // "bid", "double", "play" or "pass"
        int value = 0;     // the bid; 1 for a double
        Cards cards{};     // what was played
        std::optional<Move> move;
        int left = 0;  // cards the seat holds afterwards
        bool redeal = false;
        bool landlordChosen = false;
        int landlord = -1;
    };

    explicit DoudizhuGame(std::int64_t seed);

    // Card model. Spans accept any length so that outside input (a vector of
    // the wrong size) is refused rather than read past its end.
    static int count(std::span<const int> cards);
    static bool validCards(std::span<const int> cards);
    static std::string setKey(std::span<const int> cards);
    static std::string group(int rank, int n);
    static std::string describeCards(std::span<const int> cards);
    static std::vector<Move> classify(std::span<const int> c);
    static bool beats(const Move& move, const std::optional<Move>& previous);

    // Every distinct set the hand can play over target (absent: a free lead).
    static std::vector<Move> legalMoves(std::span<const int> hand,
                                        const std::optional<Move>& target);

    // The round. Acting operations return "" when taken, a refusal otherwise.
    void start();
    std::vector<int> bidOptions() const;
    static std::string bidLabel(int value);
    std::string bid(int player, int value);
    std::vector<int> choiceOptions() const;
    std::string choiceLabel(int value) const;
    std::string choose(int player, int value);
    std::string chooseDouble(int player, int value);
    std::string play(int player, std::span<const int> cards);
    std::string pass(int player);
    int handCount(int player) const;
    int multiplier() const;
    int pairMultiplier(int farmer) const;
    std::string scoreSummary() const;
    void finishSession();
    std::string name(int player) const;
    static std::string seat(int player);
    std::string turnPrompt() const;
    std::string briefTurn() const;
    std::string playerInfo(int player) const;
    std::string lastPlaySummary() const;
    std::string status() const;

    // Computer seats.
    int aiBid(int player) const;
    int aiDouble(int player) const;
    Cards chooseAiCards(int player) const;
    void stepComputer();

    // Browsing and lifting seat 0's hand.
    int firstRank() const;
    int available(int rank) const;
    std::string currentCard() const;
    std::string browse(int direction);
    std::string browseEnd(bool last);
    std::string lift(bool whole);
    std::string lower();

    int previewRemainingSeconds = 0;
    std::array<Cards, 3> hands{};
    Cards bottom{};
    Cards discarded{};
    Cards selected{};
    std::mt19937 random;
    int phase = IDLE;
    int turn = 0;
    int landlord = -1;
    int bidder = -1;
    int highBid = 0;
    int bidCount = 0;
    int passCount = 0;
    int winner = -1;
    int cursor = 0;
    std::optional<Move> target;
    int targetPlayer = -1;
    std::optional<Move> lastPlay;
    int lastPlayer = -1;
    std::string message;
    std::string effect;
    int dealNumber = 0;
    std::array<std::string, 3> voices;
    std::array<std::string, 3> players;
    std::vector<std::string> voiceCues;
    std::optional<Action> action;
    std::array<int, 3> doubleChoices{-1, -1, -1};
    int doubleCount = 0;
    std::array<int, 3> playCounts{};
    int bombCount = 0;
    int rocketCount = 0;
    bool spring = false;
    int rulesVersion = 1;
    int baseScore = 100;
    std::optional<std::array<int, 3>> networkCounts;
    // A game nobody sees or hears (the coin service's): its moves make no
    // sentence (`message`) and no voice cue.
    bool silent = false;

  private:
    int draw(int bound);
    void chooseCompanions();
    int strength(int player) const;
};

}  // namespace SorrelDesktop
