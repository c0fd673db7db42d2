/*
 * Checks move generation and take-backs in bulk instead of by single positions. One test counts
 * the move tree below the start, which goes wrong if LegalMoves or Play adds or loses a move. The
 * other plays seeded random games, keeps a snapshot after every move and then undoes them step by
 * step against those snapshots.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {
namespace {

// Leaf count of the move tree below a position; the leaves of the last level
// are counted from LegalMoves without being played.
std::int64_t Perft(const XiangqiGame& game, int depth) {
    // Listing and playing are both done on copies, so the caller's game stays as it was.
    XiangqiGame copy = game;
    const auto moves = copy.LegalMoves();
    // The only stop by depth, so depth must be at least 1; a call with 0 would count on downwards
    // past it.
    if (depth == 1) {
        return static_cast<std::int64_t>(moves.size());
    }
    std::int64_t total = 0;
    for (const auto& move : moves) {
        XiangqiGame next = game;
        bool capture = false;
        bool check = false;
        // Also checks that Play accepts what LegalMoves lists.
        EXPECT_TRUE(next.Play(move, capture, check)) << move;
        total += Perft(next, depth - 1);
    }
    return total;
}

TEST(XiangqiPerft, StartingPositionMatchesKnownCounts) {
    const XiangqiGame game(true);
    EXPECT_EQ(Perft(game, 1), 44);
    // Less than 44 * 44 = 1936, because Red's first move changes which replies Black has.
    EXPECT_EQ(Perft(game, 2), 1920);
    EXPECT_EQ(Perft(game, 3), 79666);
}

// Everything a take-back must restore.
struct Snapshot {
    explicit Snapshot(const XiangqiGame& g)
        : board(g.Board),
          moves(g.Moves),
          records(g.Records),
          redTurn(g.RedTurn),
          humanRed(g.HumanRed),
          winner(g.Winner),
          finished(g.Finished),
          result(g.Result),
          positions(g.Positions()),
          checks(g.Checks()),
          quietPlies(g.QuietPlies()),
          captures(g.Captures()),
          quietHistory(g.QuietHistory()) {}

    // Compares all members, so a new one is covered as soon as the constructor fills it.
    bool operator==(const Snapshot&) const = default;

    std::array<char, 90> board;
    std::vector<std::string> moves;
    std::vector<std::string> records;
    bool redTurn;
    bool humanRed;
    int winner;
    bool finished;
    std::string result;
    std::vector<std::string> positions;
    std::vector<bool> checks;
    int quietPlies;
    std::vector<char> captures;
    std::vector<int> quietHistory;
};

TEST(XiangqiPerft, TakeBacksRestoreEveryFieldAfterRandomGames) {
    int captured = 0;
    // Fixed seeds make each run play the same games; odd seeds give the human Black, even seeds
    // Red.
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        XiangqiGame game(seed % 2 == 0);
        // history[n] is the state after n moves, so entry 0 is the untouched start.
        std::vector<Snapshot> history{Snapshot(game)};
        for (int ply = 0; ply < 80; ++ply) {
            const auto moves = game.LegalMoves();
            ASSERT_FALSE(moves.empty());
            const auto& move = moves[random() % moves.size()];
            // The move is tried on a copy: if it ends the game, game stays at the last position
            // that can still be undone.
            XiangqiGame trial = game;
            bool capture = false;
            bool check = false;
            ASSERT_TRUE(trial.Play(move, capture, check));
            if (trial.Finished) {
                // A finished game cannot be taken back at all.
                const Snapshot ended(trial);
                EXPECT_FALSE(trial.UndoHumanMove());
                EXPECT_TRUE(Snapshot(trial) == ended);
                break;
            }
            game = trial;
            captured += capture ? 1 : 0;
            history.emplace_back(game);
        }
        while (true) {
            const auto before = game.Moves.size();
            // With the human to move, the reply and the human's own move both go; otherwise only
            // the human's last move does.
            const auto expected = game.RedTurn == game.HumanRed ? 2u : 1u;
            if (!game.UndoHumanMove()) {
                // Only the computer's opening move, or nothing, may stay.
                EXPECT_LE(game.Moves.size(), game.HumanRed ? 0u : 1u) << "seed " << seed;
                EXPECT_TRUE(Snapshot(game) == history[before]) << "seed " << seed;
                break;
            }
            const auto after = game.Moves.size();
            EXPECT_EQ(before - after, expected);
            EXPECT_EQ(game.RedTurn, game.HumanRed);
            ASSERT_TRUE(Snapshot(game) == history[after]) << "seed " << seed << " at " << after;
        }
    }
    // Without a single capture the games would not show that taken pieces come back.
    EXPECT_GT(captured, 0);
}

}  // namespace
}  // namespace SorrelDesktop
