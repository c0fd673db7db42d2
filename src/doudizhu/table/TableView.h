#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "doudizhu/controller/TableController.h"
#include "doudizhu/rules/DoudizhuGame.h"
#include "doudizhu/table/ITableCanvas.h"
#include "doudizhu/table/TableArea.h"
#include "doudizhu/table/TableLayout.h"

namespace SorrelDesktop {

// Composes every screen of the card table from boxes and texts in layout
// units. It only reads the controller and its round.
class TableView {
  public:
    static constexpr std::uint32_t Background = 0x102D2C;
    static constexpr std::uint32_t Felt = 0x163A36;
    static constexpr std::uint32_t Panel = 0x214742;
    static constexpr std::uint32_t Ink = 0x173C36;
    static constexpr std::uint32_t White = 0xF4F3E8;
    static constexpr std::uint32_t Muted = 0xB9D0C5;
    static constexpr std::uint32_t Gold = 0xE9C77F;
    static constexpr std::uint32_t GoldInk = 0x352A14;
    static constexpr std::uint32_t Focus = 0x84D7DB;
    static constexpr std::uint32_t Border = 0x3D6258;
    static constexpr std::uint32_t Shadow = 0x0B2422;
    static constexpr std::uint32_t Paper = 0xFAF6E9;

    // The labels of the four buttons above the card-view hand.
    static const std::array<std::string, 4> Actions;

    // An area whose width and height are at least 0.
    static TableArea A(float x, float y, float w, float h);
    static TableArea Inset(const TableArea& a, float n);
    // A box with a drop shadow and a one-unit border.
    static void PanelBox(ITableCanvas& c, const TableArea& a, std::uint32_t fill,
                         std::uint32_t border, float radius);
    // The rank as shown on a card: the spoken names, but "J", "Q" and "A".
    static std::string Rank(int rank);
    static std::string TurnTitle(const DoudizhuGame& g);
    // The card counter as the card view shows it: "记牌 大王×1 2×3 A×4", the
    // ranks still out from the big joker down.
    static std::string Counter(const DoudizhuGame& g);
    static void Button(ITableCanvas& c, const TableArea& a, const std::string& label, bool selected,
                       bool enabled, bool primary);
    static void Notice(ITableCanvas& c, const TableArea& a, const std::string& value, bool error);
    // `selected` is the lifted count; `hand` tells a card of the player's
    // hand from a tile of the last play.
    static void Card(ITableCanvas& c, const TableArea& a, int rank, int count, int selected,
                     bool focus, bool hand);

    static void BackgroundOnly(ITableCanvas& c, const TableLayout& l);
    static void Draw(ITableCanvas& c, const TableLayout& l, const TableController& t,
                     const std::string& error, bool suspended);
    static void Message(ITableCanvas& c, const TableLayout& l, const std::string& title,
                        const std::string& message);

  private:
    static void Players(ITableCanvas& c, const TableLayout& l, const TableController& t);
    static void Choices(ITableCanvas& c, const TableLayout& l, const TableController& t);
    static void Visual(ITableCanvas& c, const TableLayout& l, const TableController& t,
                       const std::string& error);
    static void Voice(ITableCanvas& c, const TableLayout& l, const TableController& t,
                      const std::string& error, bool suspended);
    static void Lobby(ITableCanvas& c, const TableLayout& l, const TableController& t);
    static void Help(ITableCanvas& c, const TableLayout& l, const TableController& t);
};

}  // namespace SorrelDesktop
