/*
 * Reads a stored game record into its parts, replays its written moves to get coordinate moves,
 * and writes the game out again as numbered pairs. Read sorts the lines by position and prefix,
 * and Moves and Export then work from the fields it filled. Both expect Lines to hold nothing but
 * lines that MoveLine accepts, because Mover cuts off one of two known prefixes without checking.
 */
#include "xiangqi/controller/XiangqiRecordText.h"

#include <stdexcept>

#include "xiangqi/controller/XiangqiHistory.h"
#include "xiangqi/rules/XiangqiGame.h"

namespace SorrelDesktop {

namespace {

// The comma belongs to the prefix: a status line that begins with "你执" must not pass for a move.
const std::string Player = "你，";
const std::string Computer = "电脑，";
const std::string RedSide = "红方";
const std::string BlackSide = "黑方";

bool MoveLine(const std::string& line) {
    return line.starts_with(Player) || line.starts_with(Computer);
}

// "红方炮二平五…" without who moved.
std::string Mover(const std::string& line) {
    return line.substr(line.starts_with(Player) ? Player.size() : Computer.size());
}

}  // namespace

XiangqiRecordText XiangqiRecordText::Read(const std::string& text) {
    XiangqiRecordText record;
    const std::vector<std::string> lines = XiangqiHistory::Lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (i == 0) {
            record.Title = line;
            // A title that does not say the player has Black counts as a Red game.
            record.HumanRed = line.find("你执黑") == std::string::npos;
        } else if (line.starts_with(StartLine)) {
            record.Start = line.substr(std::string(StartLine).size());
        } else if (MoveLine(line)) {
            // A line of no known form is kept as the closing line when it is the last one and
            // dropped anywhere else.
            record.Lines.push_back(line);
        } else if (i + 1 == lines.size()) {
            record.Closing = line;
        }
    }
    return record;
}

std::string XiangqiRecordText::Notation(const std::string& line) {
    if (!MoveLine(line)) {
        return "";
    }
    const std::string move = Mover(line);
    if (!move.starts_with(RedSide) && !move.starts_with(BlackSide)) {
        return "";
    }
    // Both side names are two characters, six bytes, so one length serves for either. The text
    // stops at the first comma: "黑方炮8平5，吃红兵" gives "炮8平5". Without a comma the count is still huge
    // and substr runs to the end.
    return move.substr(RedSide.size(), move.find("，") - RedSide.size());
}

std::vector<std::string> XiangqiRecordText::Moves() const {
    std::vector<std::string> moves;
    XiangqiGame game(HumanRed);
    try {
        if (!Start.empty()) {
            game = XiangqiGame(HumanRed, Start);
        }
    } catch (const std::invalid_argument&) {
        // A start position that cannot be played gives an empty list instead of an exception.
        return moves;
    }
    for (const std::string& line : Lines) {
        const std::string notation = Notation(line);
        const bool red = Mover(line).starts_with(RedSide);
        std::string found;
        // Moves are searched for when the line's side is the one to move; otherwise found stays
        // empty and the replay ends.
        if (red == game.RedTurn) {
            // The record holds notation, not squares, so each legal move is written out on the
            // current board until one reads the same. The match is copied, as the list is gone
            // after the loop.
            for (const std::string& move : game.LegalMoves()) {
                const int from = XiangqiGame::Square(move[0], move[1]);
                const int to = XiangqiGame::Square(move[2], move[3]);
                if (game.Notation(from, to) == notation) {
                    found = move;
                    break;
                }
            }
        }
        bool capture = false;
        bool check = false;
        if (found.empty() || !game.Play(found, capture, check)) {
            break;
        }
        moves.push_back(found);
    }
    return moves;
}

std::string XiangqiRecordText::Export() const {
    std::string text = Title + "\n";
    if (!Start.empty()) {
        text += StartLine + Start + "\n";
    }
    // The side of the first move; a record without moves shows its start.
    const bool redFirst =
        Lines.empty() ? !Start.ends_with(" b") : Mover(Lines.front()).starts_with(RedSide);
    text += redFirst ? "红先\n" : "黑先\n";
    int round = 1;
    std::string pair;
    for (const std::string& line : Lines) {
        if (Mover(line).starts_with(RedSide)) {
            // Two Red lines in a row: the first is written out without a reply.
            if (!pair.empty()) {
                text += pair + "\n";
                ++round;
            }
            pair = std::to_string(round) + ". " + Notation(line);
            continue;
        }
        // Black's move ends the round. With no Red move waiting, as when Black begins, the gap is
        // marked: "1. …… 炮8平5", and Red's next move opens round 2.
        pair += pair.empty() ? std::to_string(round) + ". …… " : " ";
        text += pair + Notation(line) + "\n";
        pair.clear();
        ++round;
    }
    // The game ended on Red's move, so the last pair is still waiting.
    if (!pair.empty()) {
        text += pair + "\n";
    }
    if (!Closing.empty()) {
        text += (Closing.starts_with("你执") ? "未完：" : "结果：") + Closing + "\n";
    }
    return text;
}

}  // namespace SorrelDesktop
