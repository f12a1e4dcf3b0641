// The grid adaptor: cells, row data, cell formats, the current cell, the
// row under the mouse and the extent of rows.
#include "platform/base/Error.h"
#include "platform/forms/Colors.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QLinearGradient>
#include <QScrollBar>
#include <QItemSelectionModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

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

// What a cell shows and how it behaves, role by role, for comparing two
// grids cell by cell.
std::string cellState(FlexGrid& g, int r, int c) {
    QTableWidgetItem* it = g.item(r, c);
    if (!it) return "(no item)";
    std::string out = it->text().toStdString() + " flags=" + std::to_string(static_cast<int>(it->flags()));
    for (int role : {int(Qt::BackgroundRole), int(Qt::ForegroundRole), int(Qt::TextAlignmentRole), int(Qt::FontRole),
                     int(Qt::UserRole + 1), int(Qt::UserRole + 2), int(Qt::UserRole + 3), int(Qt::UserRole + 4)}) {
        const QVariant v = it->data(role);
        out += " " + std::to_string(role) + "=";
        if (!v.isValid()) out += "-";
        else if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) out += v.value<QBrush>().color().name().toStdString();
        else out += v.toString().toStdString();
    }
    return out;
}

struct FillCase {
    const char* name;
    int fixedCols;
    int rowsBefore; // rows of an earlier fill, with colours of their own
    std::vector<GridRow> rows;
};

// Fills the grid cell by cell, as the windows always have: the earlier
// rows dropped, the row count, then each text, the row data, the row's
// background over the whole row and each cell's text colour.
void fillCellByCell(FlexGrid& g, const std::vector<GridRow>& rows, int first = 1) {
    g.setRows(first);
    g.setRows(first + static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const GridRow& row = rows[static_cast<std::size_t>(i)];
        const int r = first + i;
        for (int c = 0; c < static_cast<int>(row.cells.size()); ++c) g.setTextMatrix(r, c, row.cells[c]);
        if (row.rowData) g.setRowData(r, *row.rowData);
        if (row.backColor) {
            g.setRow(r);
            g.setCol(0);
            g.setColSel(g.Cols() - 1);
            g.setFillStyle(1);
            g.setCellBackColor(*row.backColor);
            g.setFillStyle(0);
        }
        for (int c = 0; c < static_cast<int>(row.foreColors.size()); ++c)
            if (row.foreColors[c]) {
                g.setRow(r);
                g.setCol(c);
                g.setCellForeColor(*row.foreColors[c]);
            }
    }
}

TEST_F(GridTest, FillRowsMakesTheCellsACellByCellFillMakes) {
    const std::vector<FillCase> cases = {
        {"texts and row data only", 0, 1, {{{"Adams", "10"}, 101, {}, {}}, {{"Brown", "20", "x", "y"}, 102, {}, {}}}},
        {"background and one text colour", 0, 1,
         {{{"Adams", "10", "CP", "Jan 1"}, 1, 0xFFFFFF, {std::nullopt, 0x0000C0}},
          {{"Visitor", "2", "", ""}, 2, 0xE0E0E0, {std::nullopt, 0x008000}}}},
        {"a fixed column keeps its face unless coloured", 1, 1,
         {{{"1", "Adams"}, 7, {}, {0x800000}}, {{"2", "Brown"}, 8, 0x00FFFF, {}}}},
        {"over an earlier, longer fill", 0, 5,
         {{{"Only"}, {}, {}, {std::nullopt, std::nullopt, 0xFF}}}},
        {"over an earlier, shorter fill", 0, 2,
         {{{"a"}, 1, 0xC0C0C0, {}}, {{"b"}, 2, {}, {0x10}}, {{"c"}, 3, {}, {}}, {{"d"}, 4, 0xFFFFFF, {}}}},
        {"no rows at all", 0, 3, {}},
    };
    for (const FillCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        FlexGrid byCell, atOnce;
        for (FlexGrid* g : {&byCell, &atOnce}) {
            g->setSelectionMode(flexSelectionByRow);
            g->setCols(4);
            g->setFixedCols(fc.fixedCols);
            // An earlier fill whose rows had colours and data of their own.
            std::vector<GridRow> earlier;
            for (int r = 1; r < fc.rowsBefore; ++r)
                earlier.push_back({{"old" + std::to_string(r), "x", "y", "z"}, 50 + r, 0x123456, {0x654321, 0x111111}});
            fillCellByCell(*g, earlier);
            for (int c = 0; c < 4; ++c) g->setTextMatrix(0, c, "Head" + std::to_string(c));
        }
        fillCellByCell(byCell, fc.rows);
        atOnce.FillRows(1, fc.rows);
        ASSERT_EQ(atOnce.Rows(), byCell.Rows());
        for (int r = 0; r < byCell.Rows(); ++r)
            for (int c = 0; c < byCell.Cols(); ++c)
                EXPECT_EQ(cellState(atOnce, r, c), cellState(byCell, r, c)) << r << "," << c;
        for (int r = 0; r < byCell.Rows(); ++r) EXPECT_EQ(atOnce.RowData(r), byCell.RowData(r)) << r;
        // The current cell chosen after the fill is formatted and selected alike.
        if (byCell.Rows() > 1) {
            for (FlexGrid* g : {&byCell, &atOnce}) {
                g->setRow(1);
                g->setCol(0);
            }
            EXPECT_EQ(atOnce.CellBackColor(), byCell.CellBackColor());
            auto selected = [](FlexGrid& g) {
                std::vector<std::pair<int, int>> cells;
                for (const QModelIndex& i : g.selectionModel()->selectedIndexes()) cells.emplace_back(i.row(), i.column());
                std::sort(cells.begin(), cells.end());
                return cells;
            };
            EXPECT_EQ(selected(atOnce), selected(byCell));
            EXPECT_EQ(selected(atOnce).size(), 4u - fc.fixedCols); // the whole row but its fixed cells
            EXPECT_EQ(atOnce.currentRow(), byCell.currentRow());
            EXPECT_EQ(atOnce.currentColumn(), byCell.currentColumn());
        }
    }
}

// A refill over rows whose cells were formatted by hand (fonts, alignment,
// a gradient, values of other roles, a check box): every cell comes out as
// a fill of new rows makes it, whatever the cell held before, however many
// rows there were, and however often the same text recurs.
TEST_F(GridTest, FillRowsOverFormattedCellsMakesThemAsNewCellsAre) {
    struct RefillCase {
        const char* name;
        int fixedRows, fixedCols, first, rowsBefore;
        std::vector<GridRow> rows;
    };
    const std::vector<RefillCase> cases = {
        {"as many rows as before", 1, 0, 1, 4,
         {{{"Zoë Ōno", "10", "CP"}, 1, 0xFFFFFF, {std::nullopt, 0xC0}},
          {{"Zoë Ōno", "10", ""}, 2, 0xE0E0E0, {std::nullopt, 0xC0}},
          {{"", "10"}, 3, {}, {}}}},
        {"fewer rows, fewer cells", 1, 0, 1, 6, {{{"a"}, {}, {}, {}}, {{}, 9, 0x00FF00, {0x0000FF}}}},
        {"more rows than before", 1, 1, 1, 2,
         {{{"1", "same"}, 7, {}, {0x800000}}, {{"2", "same"}, 8, 0x00FFFF, {}}, {{"3", "same"}, 9, {}, {}}}},
        {"from the heading row on", 1, 0, 0, 3, {{{"Head", "Head"}, {}, {}, {}}, {{"x", "Head"}, 1, 0x123456, {}}}},
    };
    const auto refillState = [](FlexGrid& g, int r, int c) {
        QTableWidgetItem* it = g.item(r, c);
        std::string out = cellState(g, r, c);
        if (!it) return out;
        for (int role : {int(Qt::ToolTipRole), int(Qt::CheckStateRole), int(Qt::UserRole + 9)})
            out += " " + std::to_string(role) + "=" + it->data(role).toString().toStdString();
        return out;
    };
    for (const RefillCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        FlexGrid byCell, atOnce;
        for (FlexGrid* g : {&byCell, &atOnce}) {
            g->setSelectionMode(flexSelectionByRow);
            g->setCols(4);
            g->setRows(rc.rowsBefore);
            g->setFixedRows(rc.fixedRows);
            g->setFixedCols(rc.fixedCols);
            // (The rows above the fill keep their text alone: the reference
            // restyles them as it changes the row count.)
            for (int r = 0; r < rc.first; ++r)
                for (int c = 0; c < 4; ++c) g->setTextMatrix(r, c, "head" + std::to_string(c));
            for (int r = rc.first; r < rc.rowsBefore; ++r) {
                for (int c = 0; c < 4; ++c) {
                    g->setTextMatrix(r, c, "old" + std::to_string(r * 4 + c));
                    QTableWidgetItem* it = g->item(r, c);
                    QFont f = it->font();
                    f.setBold(true);
                    it->setFont(f);
                    it->setTextAlignment(Qt::AlignRight | Qt::AlignBottom);
                    it->setToolTip("tip");
                    it->setData(Qt::UserRole + 9, "extra");
                    it->setCheckState(Qt::Checked);
                    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsEditable);
                }
                g->setRowData(r, 500 + r);
                QLinearGradient gradient(0, 0, 10, 10);
                gradient.setColorAt(0, Qt::red);
                g->item(r, 1)->setBackground(QBrush(gradient));
                g->item(r, 2)->setForeground(QColor(Qt::blue));
            }
        }
        // The reference: the rows from `first` on dropped and made anew,
        // then filled cell by cell.
        fillCellByCell(byCell, rc.rows, rc.first);
        atOnce.FillRows(rc.first, rc.rows);
        ASSERT_EQ(atOnce.Rows(), byCell.Rows());
        for (int r = 0; r < byCell.Rows(); ++r) {
            for (int c = 0; c < byCell.Cols(); ++c)
                EXPECT_EQ(refillState(atOnce, r, c), refillState(byCell, r, c)) << r << "," << c;
            EXPECT_EQ(atOnce.RowData(r), byCell.RowData(r)) << r;
        }
        // A cell's text is its own: changing one of a recurring text leaves the others.
        if (rc.rows.size() >= 2 && atOnce.Rows() > rc.first + 1 && atOnce.TextMatrix(rc.first, 1) != "") {
            const std::string other = atOnce.TextMatrix(rc.first + 1, 1);
            atOnce.setTextMatrix(rc.first, 1, "changed");
            EXPECT_EQ(atOnce.TextMatrix(rc.first + 1, 1), other);
        }
    }
}

// Rows made one at a time into the one GridRow come out as the same rows
// given as a list (what one row set is gone from the next), and a row that
// fails to be made leaves it and the rest empty, the grid whole and painting.
TEST_F(GridTest, FillRowsOneAtATimeMakesWhatTheListMakes) {
    const std::vector<GridRow> rows = {
        {{"Adams", "10", "CP", "Jan 1"}, 1, 0xFFFFFF, {std::nullopt, 0xC0}},
        {{"Brown"}, {}, {}, {}},
        {{"Clark", "", "DC"}, 3, 0xE0E0E0, {0x10, std::nullopt, 0x20}},
        {{}, 4, {}, {}},
    };
    FlexGrid asList, oneByOne;
    for (FlexGrid* g : {&asList, &oneByOne}) {
        fill(*g);
        g->setRows(7);
        g->setTextMatrix(6, 2, "earlier");
    }
    asList.FillRows(1, rows);
    oneByOne.FillRows(1, static_cast<int>(rows.size()), [&](int i, GridRow& row) {
        EXPECT_TRUE(row.cells.empty() && !row.rowData && !row.backColor && row.foreColors.empty()) << i;
        row = rows[static_cast<std::size_t>(i)];
    });
    ASSERT_EQ(oneByOne.Rows(), asList.Rows());
    for (int r = 0; r < asList.Rows(); ++r)
        for (int c = 0; c < asList.Cols(); ++c)
            EXPECT_EQ(cellState(oneByOne, r, c), cellState(asList, r, c)) << r << "," << c;

    FlexGrid failing;
    fill(failing);
    try {
        failing.FillRows(1, 3, [](int i, GridRow& row) {
            if (i == 1) throw std::runtime_error("no row");
            row.cells = {"made"};
        });
        FAIL() << "the row's failure passes on";
    } catch (const std::runtime_error&) {
    }
    ASSERT_EQ(failing.Rows(), 4);
    EXPECT_EQ(failing.TextMatrix(1, 0), "made");
    for (int r : {2, 3}) EXPECT_EQ(failing.TextMatrix(r, 0), "") << r;
    EXPECT_TRUE(failing.updatesEnabled());
}

TEST_F(GridTest, FillRowsTellsTheViewsOnceAndRefusesARowPastTheEnd) {
    FlexGrid g;
    fill(g);
    std::vector<GridRow> rows(500, GridRow{{"Name", "10", "CP", "Jan 1"}, 1, 0xFFFFFF, {std::nullopt, 0xC0}});
    int changes = 0, inserts = 0;
    QObject::connect(g.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    QObject::connect(g.model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    g.FillRows(1, rows);
    EXPECT_EQ(g.Rows(), 501);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(inserts, 1);
    EXPECT_TRUE(g.updatesEnabled());
    EXPECT_EQ(g.TextMatrix(500, 3), "Jan 1");
    EXPECT_EQ(g.TextMatrix(0, 0), "Name"); // the rows above the first are kept
    try {
        g.FillRows(502, rows);
        FAIL() << "a fill past the last row";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 381);
    }
    EXPECT_EQ(g.Rows(), 501);
}

// A cell keeps any value a table item keeps, whatever its kind, and tells
// the views of each change.
TEST_F(GridTest, ACellKeepsValuesOfEveryKindAndSignalsTheirChanges) {
    FlexGrid g;
    fill(g);
    QTableWidgetItem* it = g.item(1, 1);
    int changes = 0;
    QObject::connect(g.model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
    QLinearGradient gradient(0, 0, 10, 10);
    gradient.setColorAt(0, Qt::red);
    it->setBackground(QBrush(gradient));
    EXPECT_EQ(it->background().style(), Qt::LinearGradientPattern);
    it->setBackground(QColor(Qt::green));
    EXPECT_EQ(it->background().style(), Qt::SolidPattern);
    EXPECT_EQ(it->background().color(), QColor(Qt::green));
    it->setData(Qt::DisplayRole, 42);
    EXPECT_EQ(it->text(), "42");
    EXPECT_EQ(g.TextMatrix(1, 1), "42");
    it->setData(Qt::EditRole, QString("forty"));
    EXPECT_EQ(it->data(Qt::DisplayRole).toString(), "forty");
    it->setData(Qt::ForegroundRole, QVariant());
    EXPECT_FALSE(it->data(Qt::ForegroundRole).isValid());
    const int before = changes;
    it->setText("forty"); // no change, no notice
    EXPECT_EQ(changes, before);
    EXPECT_GE(changes, 4); // at least one for each of the four changes
    std::unique_ptr<QTableWidgetItem> copy(it->clone());
    EXPECT_EQ(copy->text(), "forty");
    EXPECT_EQ(copy->background().color(), QColor(Qt::green));
}

// Colours and alignments come back exactly as given, in their own kind:
// a colour of 16 bits a channel or of another model, an alignment given as a
// number or as flags.
TEST_F(GridTest, ACellGivesBackColoursAndAlignmentsExactlyAsGiven) {
    FlexGrid g;
    fill(g);
    QTableWidgetItem* it = g.item(1, 1);
    const QColor colours[] = {QColor(12, 34, 56), QColor::fromRgba64(0x1234, 0x5678, 0x9ABC), QColor::fromHsv(200, 100, 50),
                              QColor(1, 2, 3, 4)};
    for (const QColor& c : colours) {
        it->setBackground(c);
        it->setForeground(QBrush(c));
        EXPECT_EQ(it->background().color(), c) << c.name().toStdString();
        EXPECT_EQ(it->foreground().color(), c) << c.name().toStdString();
        EXPECT_EQ(it->background().color().spec(), c.spec());
    }
    it->setTextAlignment(Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(it->data(Qt::TextAlignmentRole), QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignTop)));
    it->setTextAlignment(static_cast<int>(Qt::AlignHCenter | Qt::AlignBottom));
    EXPECT_EQ(it->data(Qt::TextAlignmentRole), QVariant(static_cast<int>(Qt::AlignHCenter | Qt::AlignBottom)));
    EXPECT_EQ(it->data(Qt::TextAlignmentRole).metaType(), QMetaType::fromType<int>());
    it->setData(Qt::TextAlignmentRole, QString("4"));
    EXPECT_EQ(it->data(Qt::TextAlignmentRole), QVariant(QString("4")));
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

// The fixed heading row and fixed column stay in place while the rest
// scrolls; the numbers the grid answers stay those of the whole grid.
class FrozenGridTest : public GridTest {
protected:
    // 60 rows of 20 pixels, 8 columns of 64 pixels, heading row and first
    // column fixed: headings red, the fixed column green.
    void build(FlexGrid& g) {
        g.setCols(8);
        g.setRows(60);
        g.setFixedRows(1);
        g.setFixedCols(1);
        for (int r = 0; r < g.Rows(); ++r) g.setRowHeight(r, 300);
        for (int c = 0; c < g.Cols(); ++c) {
            g.setColWidth(c, 960);
            g.setTextMatrix(0, c, "H" + std::to_string(c));
        }
        for (int r = 1; r < g.Rows(); ++r) {
            g.setTextMatrix(r, 0, "R" + std::to_string(r));
            g.setRowData(r, 1000 + r);
        }
        g.setFillStyle(1);
        g.setRow(0);
        g.setCol(0);
        g.setRowSel(0);
        g.setColSel(7);
        g.setCellBackColor(vbRed);
        g.setRow(1);
        g.setRowSel(59);
        g.setColSel(0);
        g.setCellBackColor(vbGreen);
        g.setFillStyle(0);
        g.setRow(1);
        g.setCol(1);
        g.resize(300, 200);
        g.show();
    }
    // The colour drawn at a point of the viewport, by name (#rrggbb).
    static std::string pixelAt(FlexGrid& g, QPoint inViewport) {
        return g.grab().toImage().pixelColor(g.viewport()->geometry().topLeft() + inViewport).name().toStdString();
    }
    static std::string named(Qt::GlobalColor c) { return QColor(c).name().toStdString(); }
};

TEST_F(FrozenGridTest, HeadingsStayVisibleAfterTopRowIsSet) {
    FlexGrid g;
    build(g);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    EXPECT_EQ(g.TopRow(), 1);
    for (int top : {30, 45, 2}) {
        SCOPED_TRACE(top);
        g.setTopRow(top);
        EXPECT_EQ(g.TopRow(), top);
        EXPECT_EQ(pixelAt(g, {96, 10}), named(Qt::red));   // heading row
        EXPECT_EQ(pixelAt(g, {32, 10}), named(Qt::red));   // corner
        EXPECT_EQ(pixelAt(g, {32, 50}), named(Qt::green)); // fixed column
        EXPECT_NE(pixelAt(g, {96, 30}), named(Qt::red));   // data below
        EXPECT_EQ(g.TextMatrix(0, 1), "H1");
        EXPECT_EQ(g.Rows(), 60);
        // Fixed rows keep their place; data rows move with the scrolling.
        const int vpTop = g.viewport()->y() * TwipsPerPixel;
        EXPECT_EQ(g.RowPos(0), vpTop);
        EXPECT_EQ(g.RowPos(top), vpTop + 300);
        EXPECT_EQ(g.RowPos(top + 1) - g.RowPos(top), g.RowHeight(top));
    }
    // The heading's text round-trips while scrolled.
    g.setTopRow(40);
    g.setTextMatrix(0, 2, "Points");
    EXPECT_EQ(g.TextMatrix(0, 2), "Points");
    EXPECT_EQ(g.TextMatrix(1, 0), "R1");
    EXPECT_EQ(g.RowData(40), 1040);
    // Moving up from the top data row by key brings it in below the heading.
    g.setTopRow(30);
    g.setRow(30);
    g.setCol(2);
    QTest::keyClick(&g, Qt::Key_Up);
    EXPECT_EQ(g.Row(), 29);
    EXPECT_EQ(g.TopRow(), 29);
    EXPECT_EQ(pixelAt(g, {96, 10}), named(Qt::red));
    // The top row cannot hide under the heading: row 0 or 1 shows row 1.
    g.setTopRow(0);
    EXPECT_EQ(g.TopRow(), 1);
}

TEST_F(FrozenGridTest, MouseRowAndColOverFixedAndScrolledCells) {
    FlexGrid g;
    build(g);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    struct Up {
        int row, col;
        float x, y;
    };
    std::vector<Up> ups;
    int clicks = 0;
    QObject::connect(&g, &FlexGrid::MouseUp, [&](int, int, float x, float y) {
        ups.push_back({g.MouseRow(), g.MouseCol(), x, y});
    });
    QObject::connect(&g, &FlexGrid::Click, [&] { ++clicks; });
    const struct {
        int scrollX;  // pixels scrolled sideways
        QPoint at;    // in the viewport
        int row, col; // grid row and column expected
        bool heading;
    } cases[] = {
        {0, {96, 10}, 0, 1, true},   {0, {96, 30}, 30, 1, false}, {0, {96, 70}, 32, 1, false},
        {0, {32, 50}, 31, 0, true},  {0, {32, 10}, 0, 0, true},   {192, {96, 30}, 30, 4, false},
        {192, {96, 10}, 0, 4, true}, {192, {32, 30}, 30, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()) + " scrolled " + std::to_string(c.scrollX));
        g.setTopRow(30);
        g.horizontalScrollBar()->setValue(c.scrollX);
        ASSERT_EQ(g.horizontalScrollBar()->value(), c.scrollX);
        g.setRow(5);
        g.setCol(5);
        ups.clear();
        int before = clicks;
        QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, c.at);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(ups[0].row, c.row);
        EXPECT_EQ(ups[0].col, c.col);
        EXPECT_EQ(clicks, before + 1);
        // The position lies inside the cell's extent, as the windows check.
        EXPECT_GE(ups[0].y, g.RowPos(c.row));
        EXPECT_LT(ups[0].y, g.RowPos(c.row) + g.RowHeight(c.row));
        EXPECT_GE(ups[0].x, g.ColPos(c.col));
        EXPECT_LT(ups[0].x, g.ColPos(c.col) + g.ColWidth(c.col));
        // A fixed cell never becomes current; a data cell does.
        EXPECT_EQ(g.Row(), c.heading ? 5 : c.row);
        EXPECT_EQ(g.Col(), c.heading ? 5 : c.col);
        EXPECT_EQ(g.TopRow(), 30);
        EXPECT_EQ(g.LeftCol(), c.scrollX == 0 ? 1 : 4);
        EXPECT_EQ(pixelAt(g, {96, 10}), named(Qt::red));
    }
}

} // namespace
