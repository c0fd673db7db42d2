/*
 * Turns engine evaluations of a game's positions into a list of the player's worst moves. The
 * constructor replays the game once to note who is to move and how each move is written. After
 * that the caller alternates NextRequest and Add until Complete, so evaluations[k] belongs to the
 * position before move k. Values are read as seen by the side to move, which is why the value
 * after a move is negated before it is compared.
 */
#include "xiangqi/controller/XiangqiReview.h"

#include <algorithm>
#include <utility>

namespace SorrelDesktop {

XiangqiReview::XiangqiReview(std::string startPosition, std::vector<std::string> played,
                             bool playerRed)
    : start(std::move(startPosition)), moves(std::move(played)), humanRed(playerRed) {
    XiangqiGame game(humanRed, start);
    for (const std::string& move : moves) {
        // Turn and notation are taken before Play, because both depend on the position the move is
        // made from.
        redToMove.push_back(game.RedTurn);
        notations.push_back(game.Notation(XiangqiGame::Square(move[0], move[1]),
                                          XiangqiGame::Square(move[2], move[3])));
        bool capture = false;
        bool check = false;
        game.Play(move, capture, check);
    }
    // The final position has a side to move too, so redToMove is one longer than moves.
    redToMove.push_back(game.RedTurn);
}

std::string XiangqiReview::NextRequest() const {
    // With n evaluations stored, the next position is the one after n moves. Ask only while
    // Complete() is false; beyond that the range would run past the end of moves.
    return RequestMoves(
        start, std::vector<std::string>(
                   moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(evaluations.size())));
}

bool XiangqiReview::RedToMove(std::size_t position) const {
    return redToMove[position];
}

void XiangqiReview::Add(const XiangqiEvaluation& evaluation) {
    evaluations.push_back(evaluation);
}

int XiangqiReview::Round(std::size_t move) const {
    // If Black began, move 0 is round 1 on its own and move 1 is (1 + 1) / 2 + 1 = round 2.
    const std::size_t offset = redToMove.front() ? 0 : 1;
    return static_cast<int>((move + offset) / 2 + 1);
}

std::vector<XiangqiReview::Mistake> XiangqiReview::Mistakes() const {
    std::vector<Mistake> found;
    // Judging move k takes the evaluations on both sides of it, so the last position has no move
    // to judge.
    for (std::size_t k = 0; k + 1 < evaluations.size(); ++k) {
        const XiangqiEvaluation& best = evaluations[k];
        if (redToMove[k] != humanRed || best.Move == moves[k]) {
            continue;
        }
        // If the best move was worth 120 and the opponent then stands at 30, the played move was
        // worth -30 and the loss is 150.
        const int played = -evaluations[k + 1].Value;
        const std::string loss =
            XiangqiEvaluation::Loss(best.Value, played, XiangqiEvaluation::Mistake);
        if (loss.empty()) {
            continue;
        }
        const XiangqiGame before = Before(k);
        // Notation depends on where the pieces stand, so the better move is written on the board
        // as it was before the move.
        const std::string better = before.Notation(XiangqiGame::Square(best.Move[0], best.Move[1]),
                                                   XiangqiGame::Square(best.Move[2], best.Move[3]));
        found.push_back({k, best.Value - played,
                         "第" + std::to_string(Round(k)) + "回合，你走" + notations[k] + "，" +
                             loss + "；好的是" + better + "。"});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Mistake& a, const Mistake& b) { return a.Loss > b.Loss; });
    // Cut after sorting, so that the smallest losses are the ones dropped.
    if (found.size() > MostMistakes) {
        found.resize(MostMistakes);
    }
    return found;
}

XiangqiGame XiangqiReview::Before(std::size_t move) const {
    XiangqiGame game(humanRed, start);
    for (std::size_t i = 0; i < move; ++i) {
        bool capture = false;
        bool check = false;
        game.Play(moves[i], capture, check);
    }
    // A fresh game from here: no record to take back into.
    return XiangqiGame(humanRed, game.Position());
}

std::string XiangqiReview::RequestAfter(std::size_t move, const std::string& tried) const {
    std::vector<std::string> line(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(move));
    line.push_back(tried);
    return RequestMoves(start, line);
}

std::string XiangqiReview::Compare(std::size_t move, const XiangqiEvaluation& after) const {
    static const std::string Given = "失分约";
    // The position after the tried move is valued for the opponent, hence the minus sign. The
    // evaluation at `move` must already have been added.
    const std::string loss = XiangqiEvaluation::Loss(evaluations[move].Value, -after.Value);
    if (loss.empty()) {
        return "和好的着法一样好";
    }
    // Swaps the opening words: "失分约三个兵" becomes "比好的着法差约三个兵". A text that begins otherwise is
    // passed on as it is.
    return loss.starts_with(Given) ? "比好的着法差约" + loss.substr(Given.size()) : loss;
}

}  // namespace SorrelDesktop
