#pragma once

#include <optional>

namespace SorrelDesktop::Desktop {

// How the engine plays at each of the chess table's five levels: a fixed
// thinking time (the table's think time of that level) and fairy-stockfish's
// "Skill Level", which runs from -20 (weakest) to 20 (full strength). The
// engine's UCI_Elo cannot go below 1350, too strong for a beginner, so
// strength is set by skill alone. Below zero the skill, not the time, decides
// the strength, and one step of skill there is already a large one.
//
//   level  name  think    skill  measured with sorrel-xiangqi-match, fairy-stockfish 11.1
//   0      入门   200 ms   -20    scores about a third against our two-ply search
//   1      普通   500 ms    -8    about 75% against 入门
//   2      困难  1000 ms    -5    about 80% against 普通
//   3      大师  2500 ms    -4    about 78% against 困难
//   4      最强  5000 ms    20    full strength; wins every game against 大师
struct EngineLevel {
    static constexpr int FullStrength = 20;

    int ThinkMs;
    int Skill;

    // Absent for a level outside 0 to 4.
    static std::optional<EngineLevel> For(int level);
};

}  // namespace SorrelDesktop::Desktop
