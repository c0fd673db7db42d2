/*
 * Checks what the pointer reaches and does while the online table list is showing. SetUp puts
 * eight tables in the controller with the cursor on the last; the tests then send hits, taps and
 * strokes through the shared fixture and read LobbyIndex and LobbyStage back. Rows come in pages
 * of five, so the cursor decides which table a row stands for.
 */
#include "doudizhu/table/PointerFixture.h"

namespace SorrelDesktop::Testing {
namespace {

// The online table list with eight tables, the cursor on the eighth.
class LobbyGestureTest : public PointerTest {
  protected:
    void SetUp() override {
        Open("33+5+KKK");
        table->Online = true;
        table->LobbyStage = "tables";
        for (int id = 1; id <= 8; ++id) {
            LobbyTable entry;
            entry.id = id;
            table->Tables.push_back(entry);
        }
        table->LobbyIndex = 7;
    }

    int HitRow(int row) const {
        const Point p = Center(layout.LobbyChoice(row));
        return pointer->Hit(layout, p.x, p.y);
    }
};

TEST_F(LobbyGestureTest, RowsShowTheCursorsFiveLabels) {
    // Index 7 lies on the page that starts at label 5, and a row's code is 100 plus its label, so
    // row 0 gives 105.
    EXPECT_EQ(HitRow(0), 105);
    EXPECT_EQ(HitRow(2), 107);
    EXPECT_EQ(HitRow(3), 34);  // the list ends at label 7
    EXPECT_EQ(pointer->Hit(layout, Center(layout.HelpPage(0)).x, Center(layout.HelpPage(0)).y), 32);
    EXPECT_EQ(pointer->Hit(layout, Center(layout.HelpPage(1)).x, Center(layout.HelpPage(1)).y), 33);
    EXPECT_EQ(pointer->Hit(layout, Center(layout.Mode()).x, Center(layout.Mode()).y), 34);

    table->LobbyIndex = 2;
    EXPECT_EQ(HitRow(0), 100);
    EXPECT_EQ(HitRow(4), 104);
}

TEST_F(LobbyGestureTest, TappingARowChoosesItsTable) {
    // Row 1 of the page starting at label 5 is label 6, whose table id is 7.
    Tap(Center(layout.LobbyChoice(1)), 1.0);
    EXPECT_EQ(table->LobbyStage, "detail");
    EXPECT_EQ(table->LobbyTitle(), "第7桌");
}

TEST_F(LobbyGestureTest, StrokesAndPageButtonsMoveTheCursor) {
    Stroke(Center(layout.LobbyChoice(0)), 0, 60, 1.0);  // down, wrapping to the first
    EXPECT_EQ(table->LobbyIndex, 0);
    Stroke({300, 600}, -60, 0, 2.0, true);
    EXPECT_EQ(table->LobbyIndex, 7);
    Tap(Center(layout.HelpPage(1)), 3.0);
    EXPECT_EQ(table->LobbyIndex, 0);
    Tap(Center(layout.HelpPage(0)), 4.0, true);
    EXPECT_EQ(table->LobbyIndex, 7);
    EXPECT_EQ(table->LobbyStage, "tables");
}

TEST_F(LobbyGestureTest, TheHandIsNotBrowsedBehindTheLobby) {
    pointer->Browse(layout, Card(1).x, Card(1).y, 1.0);
    EXPECT_TRUE(spoken.empty());
    EXPECT_EQ(game->cursor, 0);
}

}  // namespace
}  // namespace SorrelDesktop::Testing
