#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "coin/CoinAccounts.h"
#include "coin/CoinRequest.h"
#include "coin/CoinWire.h"
#include "coin/RoundAction.h"
#include "doudizhu/rules/DoudizhuGame.h"

namespace SorrelDesktop::Coin {

// One shared table of three seats. The first to sit hosts; the host role
// passes on in seat order when the host leaves. A round looks at the cards for
// 20 seconds after every deal, then gives each turn the table's seconds (30,
// or 60 or 90 at a slow table), after which the table acts for the player. A
// seat whose time ran out twice in a row is played by the computer strategy,
// AutoPlaySeconds into each turn, until its player acts again. Events are
// numbered per table; the revision grows with every change. Seats are the
// table's own, 0 to 2. A player who sends nothing for SilentSeconds while no
// round runs loses the seat, so that those who left without a word do not keep
// a table full.
class OnlineTable {
  public:
    static constexpr double PreviewSeconds = 20;
    static constexpr int DefaultTurnSeconds = 30;
    static constexpr double AutoPlaySeconds = 2;
    static constexpr double SilentSeconds = 120;
    static constexpr std::size_t KeptEvents = 200;
    static constexpr double Never = std::numeric_limits<double>::infinity();

    struct Seat {
        bool occupied = false;
        std::string account;
        std::string nickname;
        std::string token;
        // Number of this player's own "sat" event: nothing before it is theirs.
        std::int32_t joinedAt = 0;
        // The player's last request, or the end of the last round if later.
        double heardAt = 0;
        // Turns in a row the table took because the time ran out.
        int timeouts = 0;
        bool autoPlay = false;
    };

    OnlineTable(int id, CoinAccounts& accounts, int turnSeconds = DefaultTurnSeconds);

    int Id() const { return id; }
    int TurnSeconds() const { return turnSeconds; }
    std::int32_t Revision() const { return revision; }
    std::int32_t EventSeq() const { return nextSeq - 1; }
    int Host() const { return host; }
    int Count() const;
    bool Playing() const;
    const Seat& SeatAt(int seat) const { return seats[static_cast<std::size_t>(seat)]; }
    const std::string& RoundId() const;
    // The player now in this seat took part in the table's current or last round.
    bool InRound(int seat) const;

    // Seats a player in the lowest free seat; -1 when the table is full.
    int Sit(const std::string& account, const std::string& nickname, double now);
    // The player in this seat was heard from.
    void Heard(int seat, double now);
    // The player in this seat is back: the table no longer plays for them,
    // and a turn of theirs gets its full time again.
    void Attend(int seat, double now);
    // A failure sentence, or "" once the round has started. Raises CoinStoreError.
    std::string Start(double now, std::uint32_t seed);
    // A failure sentence, or "" once the move stands. Raises CoinStoreError.
    std::string Move(int seat, const OnlineAction& action, double now);
    // Frees the seat; a round with a landlord is lost by the leaver's side, one
    // without ends with no coin change. Raises CoinStoreError (the seat is kept).
    void Leave(int seat, double now);
    // Ends the preview and acts for players whose time ran out, up to now;
    // then frees the seats of silent players. The accounts whose seats went.
    std::vector<std::string> Advance(double now);

    // The table as the lobby lists it, written out once per revision.
    const std::string& Listing() const;
    // JSON texts: the round as the seat sees it, the seat's events after `after`.
    std::string State(int seat, double now) const;
    std::string Events(int seat, std::int32_t after) const;

    // The whole table as text, for a store that keeps tables as rows; the
    // round as its seed and moves, which replay exactly.
    std::string Text() const;
    // The table that Text() wrote. Raises CoinStoreError on text it did not write.
    static OnlineTable FromText(const std::string& text, CoinAccounts& accounts);
    // When Advance next has work: the preview's end, the turn's deadline, or
    // the release of the earliest silent seat; Never when none.
    double DueAt() const;

  private:
    struct Event {
        std::int32_t seq = 0;
        int player = 0;
        std::string kind;
        std::string nickname;
        std::string reason;
        std::string roundId;
        bool automatic = false;
        std::optional<RoundEvent> action;
    };

    // A move as it was taken, enough to take it again on the same deal.
    struct Taken {
        std::string kind;
        int player = 0;
        int value = 0;
        DoudizhuGame::Cards cards{};
    };

    struct Round {
        Round(std::string roundId, std::uint32_t dealSeed);

        std::string id;
        std::uint32_t seed;
        DoudizhuGame game;
        std::vector<Taken> moves;
        // A round ended by a leave: who won it then (-1: nobody).
        std::optional<int> leftWinner;
        std::array<std::string, 3> accounts;
        std::array<std::string, 3> tokens;
        std::array<std::string, 3> names;
        std::array<std::int64_t, 3> carried{};
        std::array<std::int64_t, 3> deltas{};
        bool preview = false;
        double previewUntil = 0;
        double deadline = Never;
    };

    static std::string DisplayName(const std::string& nickname);
    bool Running() const;
    // Takes the move for the seat in turn on a copy of the round, settles when
    // it ends the round, and keeps the copy only when all of it stood.
    std::string Act(int seat, const std::optional<OnlineAction>& action, double at);
    void Deal(Round& next, double at);
    // Settles a finished round in the store; raises CoinStoreError.
    void Settle(Round& finished, bool landlordWon);
    void Record(Event event);
    std::string EndReason(const DoudizhuGame& game) const;
    // When the turn of the seat to act, beginning at `from`, runs out.
    double TurnDeadline(double from) const;

    int id;
    int turnSeconds;
    CoinAccounts& accounts;
    std::array<Seat, 3> seats;
    int host = -1;
    std::int32_t revision = 1;
    std::int32_t nextSeq = 1;
    std::deque<Event> events;
    std::optional<Round> round;
    mutable std::int32_t listedRevision = 0;
    mutable std::string listing;
};

}  // namespace SorrelDesktop::Coin
