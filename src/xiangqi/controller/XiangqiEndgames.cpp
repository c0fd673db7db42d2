/*
 * Supplies the built-in practice endgames as a fixed table of names and start positions.
 */
#include "xiangqi/controller/XiangqiEndgames.h"

namespace SorrelDesktop {

// The table is built on the first call and lives until the program ends, so references to it stay
// valid. Ranks run from Black's side down, digits counting empty points: "4k4" is 4 + 1 + 4 = 9
// files.
const std::vector<XiangqiEndgame>& XiangqiEndgame::All() {
    // Red's king stays off Black's king's file, so that nothing needs
    // screening at the start.
    static const std::vector<XiangqiEndgame> endgames = {
        {"单兵胜单将", "4k4/9/9/9/2P6/9/9/9/9/3K5 w"},
        {"单车胜双士", "3aka3/9/9/9/9/9/9/9/R8/3K5 w"},
        {"单车胜双象", "2b1k1b2/9/9/9/9/9/9/9/R8/3K5 w"},
        {"单车胜单马", "4k4/9/4n4/9/9/9/9/9/R8/3K5 w"},
        {"单车胜单炮", "4k4/4c4/9/9/9/9/9/9/R8/3K5 w"},
        {"单车胜马双士", "3aka3/9/4n4/9/9/9/9/9/R8/3K5 w"},
        {"单马胜单士", "4k4/4a4/9/9/9/9/9/2N6/9/3K5 w"},
        {"马兵胜单将", "4k4/9/9/9/6P2/9/9/2N6/9/3K5 w"},
        {"双马胜双士", "3aka3/9/9/9/9/9/9/9/9/1N1K3N1 w"},
        {"双车胜士象全", "2bakab2/9/9/9/9/9/9/9/R7R/3K5 w"},
        {"车马胜士象全", "2bakab2/9/9/9/9/9/9/9/R8/1N1K5 w"},
        {"车炮胜士象全", "2bakab2/9/9/9/9/9/9/1C7/R8/3K5 w"},
    };
    return endgames;
}

}  // namespace SorrelDesktop
