// The grid adaptor: cells, row data, cell formats, the current cell, the
// row under the mouse and the extent of rows.
#include "platform/base/Error.h"
#include "platform/forms/Colors.h"
#include "platform/forms/Grid.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace dz::forms;

namespace {

class GridTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
    // An awards-like grid: heading row, four columns, three data rows.
    void fill(FlexGrid& g) {
        g.setCols(4);
        g.setFixedCols(0);
        g.setRows(4);
        const char* head[] = {"Name", "Points", "Colour", "Status"};
        for (int c = 0; c < 4; ++c) g.setTextMatrix(0, c, head[c]);
        const char* names[] = {"Adams", "Brown", "Clark"};
        for (int r = 1; r <= 3; ++r) {
            g.setTextMatrix(r, 0, names[r - 1]);
            g.setTextMatrix(r, 1, std::to_string(r * 10));
            g.setRowData(r, 100 + r);
        }
    }
};

TEST_F(GridTest, CellsAndRowData) {
    FlexGrid g;
    fill(g);
    struct Cell {
        int row, col;
        const char* text;
    } cells[] = {{0, 0, "Name"}, {0, 3, "Status"}, {1, 0, "Adams"}, {2, 1, "20"}, {3, 0, "Clark"}, {3, 3, ""}};
    for (const auto& c : cells) EXPECT_EQ(g.TextMatrix(c.row, c.col), c.text) << c.row << "," << c.col;
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(g.RowData(r), 100 + r);
    EXPECT_EQ(g.RowData(0), 0);
    // Growing keeps what is there; new rows are empty with no data.
    g.setRows(6);
    EXPECT_EQ(g.TextMatrix(3, 0), "Clark");
    EXPECT_EQ(g.TextMatrix(5, 0), "");
    EXPECT_EQ(g.RowData(5), 0);
    g.setRows(2);
    EXPECT_EQ(g.Rows(), 2);
    for (auto bad : {std::pair{2, 0}, std::pair{0, 4}, std::pair{-1, 0}}) {
        try {
            g.TextMatrix(bad.first, bad.second);
            FAIL() << bad.first << "," << bad.second;
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.number(), 381);
        }
    }
    EXPECT_THROW(g.setRowData(7, 1), dz::com::Error);
}

TEST_F(GridTest, AddRemoveAndClear) {
    FlexGrid g;
    fill(g);
    g.AddItem("Davies\t40\tGreen");
    EXPECT_EQ(g.Rows(), 5);
    EXPECT_EQ(g.TextMatrix(4, 2), "Green");
    g.AddItem("Early\t5", 1);
    EXPECT_EQ(g.TextMatrix(1, 0), "Early");
    EXPECT_EQ(g.TextMatrix(2, 0), "Adams");
    EXPECT_EQ(g.RowData(2), 101); // row data moves with its row
    g.RemoveItem(1);
    EXPECT_EQ(g.TextMatrix(1, 0), "Adams");
    EXPECT_THROW(g.RemoveItem(0), dz::com::Error); // the heading row stays
    g.Clear();
    EXPECT_EQ(g.TextMatrix(0, 0), "");
    EXPECT_EQ(g.Rows(), 5);
}

TEST_F(GridTest, RowColChooseTheCellThatIsFormatted) {
    FlexGrid g;
    fill(g);
    struct Format {
        int row, col;
        std::int32_t fore, back;
        int align;
        bool bold;
    } formats[] = {
        {1, 0, 0x0000C0, 0xFFFFFF, flexAlignLeftCenter, true},
        {2, 1, 0x000000, 0xC0C0C0, flexAlignRightCenter, false},
        {0, 2, 0x800000, 0x00FFFF, flexAlignCenterCenter, true},
    };
    for (const auto& f : formats) {
        g.setRow(f.row);
        g.setCol(f.col);
        g.setCellForeColor(f.fore);
        g.setCellBackColor(f.back);
        g.setCellAlignment(f.align);
        g.setCellFontBold(f.bold);
    }
    for (const auto& f : formats) {
        SCOPED_TRACE(std::to_string(f.row) + "," + std::to_string(f.col));
        g.setRow(f.row);
        g.setCol(f.col);
        EXPECT_EQ(g.CellForeColor(), f.fore);
        EXPECT_EQ(g.CellBackColor(), f.back);
        EXPECT_EQ(g.CellAlignment(), f.align);
        EXPECT_EQ(g.CellFontBold(), f.bold);
        auto* it = g.item(f.row, f.col);
        EXPECT_EQ(it->foreground().color(), QColor(f.fore & 0xFF, (f.fore >> 8) & 0xFF, (f.fore >> 16) & 0xFF));
        EXPECT_EQ(it->background().color(), QColor(f.back & 0xFF, (f.back >> 8) & 0xFF, (f.back >> 16) & 0xFF));
        EXPECT_EQ(it->font().bold(), f.bold);
    }
    // Other cells are untouched.
    g.setRow(3);
    g.setCol(3);
    EXPECT_FALSE(g.CellFontBold());
    EXPECT_EQ(g.CellAlignment(), flexAlignLeftCenter);
    // With FillStyle repeat, the range Row..RowSel, Col..ColSel.
    g.setFillStyle(1);
    g.setRow(1);
    g.setCol(0);
    g.setRowSel(3);
    g.setColSel(3);
    g.setCellBackColor(vbYellow);
    EXPECT_EQ(g.item(3, 3)->background().color(), QColor(Qt::yellow));
    EXPECT_EQ(g.item(2, 1)->background().color(), QColor(Qt::yellow));
}

TEST_F(GridTest, SettingRowOrColRaisesRowColChangeWhenItMoves) {
    FlexGrid g;
    fill(g);
    int changes = 0;
    QObject::connect(&g, &FlexGrid::RowColChange, [&] { ++changes; });
    g.setRow(2);
    g.setRow(2);
    g.setCol(0);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Text(), "Brown");
}

TEST_F(GridTest, ColumnWidthsAndRowExtentsInTwips) {
    FlexGrid g;
    fill(g);
    g.setColWidth(0, 2400);
    g.setColWidth(1, 900);
    EXPECT_EQ(g.ColWidth(0), 2400);
    EXPECT_EQ(g.ColWidth(1), 900);
    for (int r = 0; r < g.Rows(); ++r) g.setRowHeight(r, 300);
    EXPECT_EQ(g.RowHeight(2), 300);
    EXPECT_EQ(g.RowPos(2) - g.RowPos(1), 300);
    EXPECT_EQ(g.ColPos(1) - g.ColPos(0), 2400);
}

TEST_F(GridTest, MouseRowAndEventsFromTheUsersClick) {
    FlexGrid g;
    fill(g);
    g.resize(600, 300);
    for (int r = 0; r < g.Rows(); ++r) g.setRowHeight(r, 300); // 20 pixels
    g.show();
    struct Up {
        int button;
        float x, y;
        int mouseRow, mouseCol;
    };
    std::vector<Up> ups;
    int clicks = 0, doubles = 0;
    QObject::connect(&g, &FlexGrid::MouseUp, [&](int b, int, float x, float y) {
        ups.push_back({b, x, y, g.MouseRow(), g.MouseCol()});
    });
    QObject::connect(&g, &FlexGrid::Click, [&] { ++clicks; });
    QObject::connect(&g, &FlexGrid::DblClick, [&] { ++doubles; });
    const struct {
        int row, col;
        Qt::MouseButton button;
    } clicksAt[] = {{2, 1, Qt::LeftButton}, {3, 0, Qt::RightButton}, {0, 2, Qt::LeftButton}};
    for (const auto& c : clicksAt) {
        QRect r = g.visualItemRect(g.item(c.row, c.col));
        QTest::mouseClick(g.viewport(), c.button, {}, r.center());
    }
    ASSERT_EQ(ups.size(), 3u);
    EXPECT_EQ(ups[0].mouseRow, 2);
    EXPECT_EQ(ups[0].mouseCol, 1);
    EXPECT_EQ(ups[0].button, 1);
    EXPECT_EQ(ups[1].mouseRow, 3);
    EXPECT_EQ(ups[1].button, 2);
    EXPECT_EQ(ups[2].mouseRow, 0);
    // The position lies inside the row's extent, as the windows check.
    for (const auto& u : ups) {
        EXPECT_GE(u.y, g.RowPos(u.mouseRow));
        EXPECT_LT(u.y, g.RowPos(u.mouseRow) + g.RowHeight(u.mouseRow));
    }
    // A click on a data cell makes it current; a heading click does not.
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(clicks, 2);
    // A double click is a press and release followed by the double click.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualItemRect(g.item(1, 0)).center());
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, g.visualItemRect(g.item(1, 0)).center());
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(g.MouseRow(), 1);
}

TEST_F(GridTest, TopRowScrolls) {
    FlexGrid g;
    g.setCols(2);
    g.setRows(60);
    g.resize(200, 150);
    g.show();
    EXPECT_EQ(g.TopRow(), 1);
    g.setTopRow(30);
    EXPECT_EQ(g.TopRow(), 30);
}

} // namespace
