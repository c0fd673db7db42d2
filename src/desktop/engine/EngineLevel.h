#pragma once

#include <optional>

namespace SorrelDesktop::Desktop {

// How the engine plays at each of the chess table's five levels: a fixed
// thinking time (the table's think time of that level) and fairy-stockfish's
// "Skill Level", which runs from -20 (weakest) to 20 (full strength). The
// engine's UCI_Elo cannot go below 1350, too strong for a beginner, so
// strength is set by skill alone.
//
//   level  name  think   skill   measured at these settings, fairy-stockfish 11.1
//   0      入门   200 ms  -20     loses every game to a one-ply search
//   1      普通   500 ms    2     beats a one-ply search most games, even against three plies
//   2      困难  1000 ms   10     beats a three-ply search every game
//   3      大师  2500 ms   15
//   4      最强  5000 ms   20     full strength
struct EngineLevel {
    static constexpr int FullStrength = 20;

    int ThinkMs;
    int Skill;

    // Absent for a level outside 0 to 4.
    static std::optional<EngineLevel> For(int level);
};

}  // namespace SorrelDesktop::Desktop
