// The grid of text cells the windows use (FlexGrid), over a Qt table:
// Rows and Cols with fixed heading rows and columns (FixedRows and
// FixedCols, 1 and 1 unless set), TextMatrix, ColWidth and RowHeight in
// twips, RowData per row, Row/Col choosing the cell that CellForeColor,
// CellBackColor, CellAlignment and CellFontBold then format, TopRow,
// MouseRow/MouseCol, RowPos/ColPos, and the Click, DblClick, MouseDown,
// MouseUp and RowColChange events. A row or column index out of range
// raises error 381 ("Subscript out of range"), as the original grid does.
// The fixed rows and columns never scroll: they stay in place above and to
// the left of the others, drawn by frozen views over the table that share
// its cells. Row and column numbers stay those of the whole grid (the
// heading is row 0), TopRow is the first non-fixed row shown below the
// fixed ones, and positions are measured from the grid's top-left corner.
#pragma once

#include <QTableView>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {

inline constexpr int flexAlignLeftTop = 0;
inline constexpr int flexAlignLeftCenter = 1;
inline constexpr int flexAlignLeftBottom = 2;
inline constexpr int flexAlignCenterTop = 3;
inline constexpr int flexAlignCenterCenter = 4;
inline constexpr int flexAlignCenterBottom = 5;
inline constexpr int flexAlignRightTop = 6;
inline constexpr int flexAlignRightCenter = 7;
inline constexpr int flexAlignRightBottom = 8;
inline constexpr int flexAlignGeneral = 9;

inline constexpr int flexSelectionFree = 0;
inline constexpr int flexSelectionByRow = 1;
inline constexpr int flexSelectionByColumn = 2;

// One row for FlexGrid::FillRows: the texts of its cells from column 0 on
// (cells past the end stay empty), its RowData, one background colour for
// all its cells and a text colour per cell; what is not given is left as a
// new row has it.
struct GridRow {
    std::vector<std::string> cells;
    std::optional<std::int32_t> rowData;
    std::optional<std::int32_t> backColor;
    std::vector<std::optional<std::int32_t>> foreColors;
};

class FlexGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    int Rows() const { return rowCount(); }
    void setRows(int rows);
    int Cols() const { return columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    std::string TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, std::string_view text);
    // The text of the current cell.
    std::string Text() const { return TextMatrix(row_, col_); }
    void setText(std::string_view text) { setTextMatrix(row_, col_, text); }

    std::int32_t RowData(int row) const;
    void setRowData(int row, std::int32_t data);
    std::int32_t ColData(int col) const;
    void setColData(int col, std::int32_t data);

    // Widths and heights in twips; -1 restores the default.
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    // Alignment of a whole column's cells (flexAlign...).
    void setColAlignment(int col, int alignment);

    // The current cell. Setting Row or Col raises RowColChange when it moves.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);

    // Format of the current cell (or of the range Row..RowSel, Col..ColSel
    // when FillStyle is flexFillRepeat, 1).
    std::int32_t CellForeColor() const;
    void setCellForeColor(std::int32_t colour);
    std::int32_t CellBackColor() const;
    void setCellBackColor(std::int32_t colour);
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    bool CellFontBold() const;
    void setCellFontBold(bool on);
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int style) { fillStyle_ = style; }

    int TopRow() const;
    void setTopRow(int row);
    int LeftCol() const;

    // The cell under the mouse pointer (kept by the mouse events).
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }
    // Positions of a row's top and a column's left edge in the control, twips.
    int RowPos(int row) const;
    int ColPos(int col) const;

    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode);

    // Adds a row with the cells separated by tab characters (-1: at the end).
    void AddItem(std::string_view cells, int index = -1);
    void RemoveItem(int index);
    // Empties every cell's text (the layout stays).
    void Clear();
    // Rows becomes first + rows.size(), and the rows from first on are made
    // anew from `rows`, each cell whole (text, colours, flags) at once (a
    // cell already there is given a new cell's state in place), with
    // painting held until the end: the views hear of the new cells once,
    // not of every cell and property. The same cells as
    // setRows followed by TextMatrix, RowData and the Cell colours, with the
    // current cell left alone (moved only off rows that are gone).
    void FillRows(int first, std::vector<GridRow> rows);
    // The same for `count` rows made one at a time: `make` is given each
    // row's index (from 0) and an empty GridRow to fill (the same one each
    // time, emptied, its room kept), so that a list of many thousand rows
    // is never held whole a second time.
    void FillRows(int first, int count, const std::function<void(int index, GridRow& row)>& make);

    // Keeps the cell in view below and to the right of the fixed cells.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void RowColChange();
    void EnterCell();

protected:
    bool viewportEvent(QEvent* e) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QTableWidgetItem* cell(int row, int col) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void fillItems();
    void styleFixed();
    // A new cell as row r, column c starts: left-aligned, with the fixed
    // cells' flags and face.
    QTableWidgetItem* newItem(int r, int c) const;
    // Runs `place` (which puts new items in cells) with the model's signals
    // held, then tells the views once of the rows first..last.
    template <class F>
    void placeQuietly(int first, int last, F place);
    template <class F>
    void forSelectedCells(F f);
    void moveTo(int row, int col);
    void trackMouse(const QPointF& viewportPos);
    QTableView* makeFrozenView();
    void updateFrozen();
    // Extent in pixels of the fixed rows (from the top) and fixed columns.
    int fixedHeight() const;
    int fixedWidth() const;
    // The fixed row or column at a viewport position, or -1.
    int fixedRowAt(int y) const;
    int fixedColAt(int x) const;

    int fixedRows_ = 1, fixedCols_ = 1;
    int row_ = 1, col_ = 1, rowSel_ = 1, colSel_ = 1;
    int mouseRow_ = 0, mouseCol_ = 0;
    int fillStyle_ = 0;
    int selectionMode_ = flexSelectionFree;
    int defaultRowHeight_ = 0;
    int defaultColWidth_ = 0;
    bool quiet_ = false;
    std::vector<std::int32_t> colData_;
    // Frozen views of the fixed rows, the fixed columns and their corner.
    QTableView* frozenTop_ = nullptr;
    QTableView* frozenLeft_ = nullptr;
    QTableView* frozenCorner_ = nullptr;
    // A press on a fixed cell (its cell), so that its release makes a Click.
    bool pressOnFixed_ = false;
    int pressRow_ = -1, pressCol_ = -1;
};

} // namespace dz::forms
