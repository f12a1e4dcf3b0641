// The grid's cells: what each cell holds (text, alignment, colours, row
// data) and how rows of them are made, filled, formatted and removed. The
// views over them, the current cell and the pointer are in Grid.cpp.
#include "platform/forms/Grid.h"

#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"

#include <exception>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace dz::forms {

namespace {
constexpr int kRowData = Qt::UserRole + 1;
// A fixed cell that shows the fixed cells' face (not a colour of its own).
constexpr int kFace = Qt::UserRole + 2;
// The cell's colours as the program gave them.
constexpr int kForeColour = Qt::UserRole + 3;
constexpr int kBackColour = Qt::UserRole + 4;

Qt::Alignment qtAlignment(int a) {
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    switch (a) {
    case flexAlignLeftTop: v = Qt::AlignTop; break;
    case flexAlignLeftBottom: v = Qt::AlignBottom; break;
    case flexAlignCenterTop: h = Qt::AlignHCenter; v = Qt::AlignTop; break;
    case flexAlignCenterCenter: h = Qt::AlignHCenter; break;
    case flexAlignCenterBottom: h = Qt::AlignHCenter; v = Qt::AlignBottom; break;
    case flexAlignRightTop: h = Qt::AlignRight; v = Qt::AlignTop; break;
    case flexAlignRightCenter: h = Qt::AlignRight; break;
    case flexAlignRightBottom: h = Qt::AlignRight; v = Qt::AlignBottom; break;
    default: break;
    }
    return h | v;
}

// A cell: the text, alignment, colours and row data that every cell of a
// grid has are kept in small fields of their own (a plain colour as its
// red, green, blue and alpha, a brush made only when a view asks). The item's own list of values grows,
// and is copied, with each one set, and a brush holds memory of its own: a
// grid of many thousand cells spent most of its fill on those. A value of
// another kind (a gradient brush, a colour finer than 8 bits a channel, a
// number as text) and other roles (the
// font) stay with the item as usual. (The item's own stream and drag data
// see only those; the grid offers neither.)
class GridCell : public QTableWidgetItem {
public:
    GridCell() : QTableWidgetItem(UserType) {}
    GridCell(const GridCell&) = default;
    // Every value and flag of another cell (the item's own values with
    // them); the views are not told.
    GridCell& operator=(const GridCell&) = default;
    QTableWidgetItem* clone() const override { return new GridCell(*this); }

    // The values a fill gives a cell just made (or made again from a new
    // cell): the same as setText, setData of the row data and the colours
    // of setForeColour and setBackColour give it, without wrapping each
    // in a QVariant and a brush; the views are not told.
    void fillText(const QString& text) {
        text_ = text;
        held_ |= bitOf(Qt::DisplayRole);
    }
    void fillRowData(std::int32_t data) {
        rowData_ = data;
        held_ |= bitOf(kRowData);
    }
    void fillForeColour(QRgb colour, std::int32_t given) {
        foreground_ = colour;
        foreColour_ = given;
        held_ |= bitOf(Qt::ForegroundRole) | bitOf(kForeColour);
    }
    void fillBackColour(QRgb colour, std::int32_t given) {
        background_ = colour;
        backColour_ = given;
        held_ = (held_ & ~bitOf(kFace)) | bitOf(Qt::BackgroundRole) | bitOf(kBackColour);
    }

    QVariant data(int role) const override {
        if (role == Qt::EditRole) role = Qt::DisplayRole;
        const unsigned bit = bitOf(role);
        if (!bit || !(held_ & bit)) return QTableWidgetItem::data(role);
        switch (role) {
        case Qt::DisplayRole: return text_;
        case Qt::TextAlignmentRole:
            return flagsAlignment_ ? QVariant::fromValue(Qt::Alignment(alignment_)) : QVariant(alignment_);
        case Qt::BackgroundRole: return QBrush(QColor::fromRgba(background_));
        case Qt::ForegroundRole: return QBrush(QColor::fromRgba(foreground_));
        case kRowData: return rowData_;
        case kFace: return true;
        case kForeColour: return static_cast<qlonglong>(foreColour_);
        default: return static_cast<qlonglong>(backColour_); // kBackColour
        }
    }

    void setData(int role, const QVariant& value) override {
        if (role == Qt::EditRole) role = Qt::DisplayRole;
        const unsigned bit = bitOf(role);
        if (!bit) {
            QTableWidgetItem::setData(role, value);
            return;
        }
        if (!value.isValid()) {
            if (!(held_ & bit)) {
                if (QTableWidgetItem::data(role).isValid()) QTableWidgetItem::setData(role, value);
                return;
            }
            held_ &= ~bit;
            changed(role);
            return;
        }
        if (!take(role, value)) {
            // Not of the kind kept here: the item keeps it.
            held_ &= ~bit;
            QTableWidgetItem::setData(role, value);
            return;
        }
        if (QTableWidgetItem::data(role).isValid()) QTableWidgetItem::setData(role, QVariant());
    }

private:
    static unsigned bitOf(int role) {
        switch (role) {
        case Qt::DisplayRole: return 1u << 0;
        case Qt::TextAlignmentRole: return 1u << 1;
        case Qt::BackgroundRole: return 1u << 2;
        case Qt::ForegroundRole: return 1u << 3;
        case kRowData: return 1u << 4;
        case kFace: return 1u << 5;
        case kForeColour: return 1u << 6;
        case kBackColour: return 1u << 7;
        default: return 0;
        }
    }

    // A plain colour of a brush, when it is one that 8-bit red, green,
    // blue and alpha hold exactly.
    static bool solidColour(const QVariant& value, QRgb& rgb) {
        QColor colour;
        if (value.metaType() == QMetaType::fromType<QColor>()) {
            colour = value.value<QColor>();
        } else {
            if (value.metaType() != QMetaType::fromType<QBrush>()) return false;
            const QBrush brush = value.value<QBrush>();
            if (brush.style() != Qt::SolidPattern || !brush.transform().isIdentity()) return false;
            colour = brush.color();
        }
        rgb = colour.rgba();
        return colour.spec() == QColor::Rgb && QColor::fromRgba(rgb) == colour;
    }

    // Keeps the value when it is of the kind this role keeps here; false
    // leaves it to the item.
    bool take(int role, const QVariant& value) {
        const unsigned bit = bitOf(role);
        const bool had = held_ & bit;
        bool same = false;
        switch (role) {
        case Qt::DisplayRole: {
            if (value.metaType() != QMetaType::fromType<QString>()) return false;
            QString text = value.toString();
            same = had && text == text_;
            text_ = std::move(text);
            break;
        }
        case Qt::TextAlignmentRole: {
            // As a number, or as the alignment flags the item's own setter gives.
            const bool flags = value.metaType() == QMetaType::fromType<Qt::Alignment>();
            if (!flags && value.metaType() != QMetaType::fromType<int>()) return false;
            const int alignment = flags ? static_cast<int>(value.value<Qt::Alignment>()) : value.toInt();
            same = had && alignment_ == alignment && flagsAlignment_ == flags;
            alignment_ = alignment;
            flagsAlignment_ = flags;
            break;
        }
        case Qt::BackgroundRole:
        case Qt::ForegroundRole: {
            QRgb colour = 0;
            if (!solidColour(value, colour)) return false;
            QRgb& slot = role == Qt::BackgroundRole ? background_ : foreground_;
            same = had && slot == colour;
            slot = colour;
            break;
        }
        case kRowData:
            if (value.metaType() != QMetaType::fromType<int>()) return false;
            same = had && rowData_ == value.toInt();
            rowData_ = value.toInt();
            break;
        case kFace:
            if (value.metaType() != QMetaType::fromType<bool>() || !value.toBool()) return false;
            same = had;
            break;
        default: { // the colours as the program gave them
            if (value.metaType() != QMetaType::fromType<qlonglong>()) return false;
            std::int32_t& slot = role == kForeColour ? foreColour_ : backColour_;
            same = had && slot == static_cast<std::int32_t>(value.toLongLong());
            slot = static_cast<std::int32_t>(value.toLongLong());
            break;
        }
        }
        held_ |= bit;
        if (!same) changed(role);
        return true;
    }

    // The views hear of the change as they do of any item's.
    void changed(int role) {
        QTableWidget* table = tableWidget();
        if (!table) return;
        QAbstractItemModel* m = table->model();
        const QModelIndex at = m->index(row(), column());
        emit m->dataChanged(at, at,
                            role == Qt::DisplayRole ? QList<int>{Qt::DisplayRole, Qt::EditRole} : QList<int>{role});
    }

    // Kept small: a grid holds one cell for every row and column.
    QString text_;
    int alignment_ = 0;
    QRgb background_ = 0, foreground_ = 0;
    std::int32_t rowData_ = 0, foreColour_ = 0, backColour_ = 0;
    unsigned held_ = 0;           // the roles kept here
    bool flagsAlignment_ = false; // the alignment given as Qt::Alignment, not a number
};

int flexAlignment(Qt::Alignment a) {
    int col = (a & Qt::AlignHCenter) ? 1 : (a & Qt::AlignRight) ? 2 : 0;
    int row = (a & Qt::AlignTop) ? 0 : (a & Qt::AlignBottom) ? 2 : 1;
    return col * 3 + row;
}

void setForeColour(QTableWidgetItem* it, std::int32_t colour) {
    it->setForeground(qColor(colour));
    it->setData(kForeColour, static_cast<qlonglong>(colour));
}

void setBackColour(QTableWidgetItem* it, std::int32_t colour) {
    it->setData(kFace, QVariant()); // no longer the fixed cells' face
    it->setBackground(qColor(colour));
    it->setData(kBackColour, static_cast<qlonglong>(colour));
}

} // namespace

QTableWidgetItem* FlexGrid::cell(int row, int col) const { return item(row, col); }

void FlexGrid::checkRow(int row) const {
    if (row < 0 || row >= rowCount()) raiseRuntimeError(381, objectName().toStdString(), "Subscript out of range");
}
void FlexGrid::checkCol(int col) const {
    if (col < 0 || col >= columnCount()) raiseRuntimeError(381, objectName().toStdString(), "Subscript out of range");
}

QTableWidgetItem* FlexGrid::newItem(int r, int c) const {
    auto* it = new GridCell;
    it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const bool fixed = r < fixedRows_ || c < fixedCols_;
    it->setFlags(fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    if (fixed) {
        it->setData(kFace, true);
        it->setBackground(palette().color(QPalette::Button));
    }
    return it;
}

template <class F>
void FlexGrid::placeQuietly(int first, int last, F place) {
    // Each item placed, and each property set on a placed item, would
    // otherwise signal every view (the table and its three frozen views).
    QAbstractItemModel* m = model();
    const bool wasBlocked = m->blockSignals(true);
    struct Unblock {
        QAbstractItemModel* m;
        bool was;
        ~Unblock() { m->blockSignals(was); }
    };
    {
        Unblock unblock{m, wasBlocked};
        place();
    }
    if (!wasBlocked && first <= last && columnCount() > 0)
        emit m->dataChanged(m->index(first, 0), m->index(last, columnCount() - 1));
}

void FlexGrid::fillItems() {
    int first = -1, last = -1;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (!item(r, c)) {
                if (first < 0) first = r;
                last = r;
                break;
            }
    if (first < 0) return;
    placeQuietly(first, last, [&] {
        for (int r = first; r <= last; ++r)
            for (int c = 0; c < columnCount(); ++c)
                if (!item(r, c)) setItem(r, c, newItem(r, c));
    });
}

void FlexGrid::styleFixed() {
    const QColor face = palette().color(QPalette::Button);
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) {
            auto* it = item(r, c);
            bool fixed = r < fixedRows_ || c < fixedCols_;
            const Qt::ItemFlags flags = fixed ? Qt::ItemIsEnabled : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // Setting flags signals the views even when nothing changes.
            if (it->flags() != flags) it->setFlags(flags);
            if (fixed && !it->data(Qt::BackgroundRole).isValid()) it->setData(kFace, true);
            if (fixed && it->data(kFace).toBool()) it->setBackground(face);
            if (!fixed && it->data(kFace).toBool()) {
                it->setData(kFace, QVariant());
                it->setData(Qt::BackgroundRole, QVariant());
            }
        }
}

void FlexGrid::setRows(int rows) {
    if (rows < 0) raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString());
    quiet_ = true;
    setRowCount(rows);
    fillItems();
    styleFixed();
    if (row_ >= rows) row_ = rowSel_ = std::max(0, std::min(fixedRows_, rows - 1));
    quiet_ = false;
    updateFrozen();
}

void FlexGrid::setCols(int cols) {
    if (cols < 0) raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString());
    quiet_ = true;
    setColumnCount(cols);
    colData_.resize(cols, 0);
    fillItems();
    styleFixed();
    if (col_ >= cols) col_ = colSel_ = std::max(0, std::min(fixedCols_, cols - 1));
    quiet_ = false;
    updateFrozen();
}

void FlexGrid::setFixedRows(int n) {
    if (n < 0 || n > rowCount()) raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString());
    fixedRows_ = n;
    styleFixed();
    updateFrozen();
}

void FlexGrid::setFixedCols(int n) {
    if (n < 0 || n > columnCount()) raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString());
    fixedCols_ = n;
    styleFixed();
    updateFrozen();
}

std::string FlexGrid::TextMatrix(int row, int col) const {
    checkRow(row);
    checkCol(col);
    return cell(row, col)->text().toStdString();
}

void FlexGrid::setTextMatrix(int row, int col, std::string_view text) {
    checkRow(row);
    checkCol(col);
    cell(row, col)->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

std::int32_t FlexGrid::RowData(int row) const {
    checkRow(row);
    return cell(row, 0) ? cell(row, 0)->data(kRowData).toInt() : 0;
}

void FlexGrid::setRowData(int row, std::int32_t data) {
    checkRow(row);
    if (columnCount() == 0) return;
    cell(row, 0)->setData(kRowData, data);
}

std::int32_t FlexGrid::ColData(int col) const {
    checkCol(col);
    return colData_[col];
}

void FlexGrid::setColData(int col, std::int32_t data) {
    checkCol(col);
    colData_[col] = data;
}

void FlexGrid::setColAlignment(int col, int alignment) {
    checkCol(col);
    for (int r = fixedRows_; r < rowCount(); ++r) cell(r, col)->setTextAlignment(qtAlignment(alignment));
}

template <class F>
void FlexGrid::forSelectedCells(F f) {
    checkRow(row_);
    checkCol(col_);
    if (fillStyle_ == 0) {
        f(cell(row_, col_));
        return;
    }
    for (int r = std::min(row_, rowSel_); r <= std::max(row_, rowSel_); ++r)
        for (int c = std::min(col_, colSel_); c <= std::max(col_, colSel_); ++c) f(cell(r, c));
}

std::int32_t FlexGrid::CellForeColor() const {
    checkRow(row_);
    checkCol(col_);
    QVariant v = cell(row_, col_)->data(kForeColour);
    return v.isValid() ? static_cast<std::int32_t>(v.toLongLong()) : 0;
}

void FlexGrid::setCellForeColor(std::int32_t colour) {
    forSelectedCells([&](QTableWidgetItem* it) { setForeColour(it, colour); });
}

std::int32_t FlexGrid::CellBackColor() const {
    checkRow(row_);
    checkCol(col_);
    QVariant v = cell(row_, col_)->data(kBackColour);
    return v.isValid() ? static_cast<std::int32_t>(v.toLongLong()) : 0;
}

void FlexGrid::setCellBackColor(std::int32_t colour) {
    forSelectedCells([&](QTableWidgetItem* it) { setBackColour(it, colour); });
}

int FlexGrid::CellAlignment() const {
    checkRow(row_);
    checkCol(col_);
    return flexAlignment(Qt::Alignment(cell(row_, col_)->textAlignment()));
}

void FlexGrid::setCellAlignment(int alignment) {
    if (alignment < 0 || alignment > 9) raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString());
    forSelectedCells([&](QTableWidgetItem* it) { it->setTextAlignment(qtAlignment(alignment)); });
}

bool FlexGrid::CellFontBold() const {
    checkRow(row_);
    checkCol(col_);
    return cell(row_, col_)->font().bold();
}

void FlexGrid::setCellFontBold(bool on) {
    forSelectedCells([&](QTableWidgetItem* it) {
        QFont f = it->font();
        f.setBold(on);
        it->setFont(f);
    });
}

void FlexGrid::AddItem(std::string_view cells, int index) {
    int at = index < 0 ? rowCount() : index;
    if (at > rowCount()) raiseRuntimeError(381, objectName().toStdString(), "Subscript out of range");
    quiet_ = true;
    insertRow(at);
    fillItems();
    styleFixed();
    QStringList parts = QString::fromUtf8(cells.data(), static_cast<int>(cells.size())).split('\t');
    for (int c = 0; c < columnCount() && c < parts.size(); ++c) cell(at, c)->setText(parts[c]);
    quiet_ = false;
}

void FlexGrid::RemoveItem(int index) {
    checkRow(index);
    if (index < fixedRows_ || rowCount() - 1 < fixedRows_ + 0)
        raiseRuntimeError(errInvalidPropertyValue, objectName().toStdString(), "Cannot remove a fixed row");
    quiet_ = true;
    removeRow(index);
    if (row_ >= rowCount()) row_ = rowSel_ = std::max(0, rowCount() - 1);
    quiet_ = false;
}

void FlexGrid::FillRows(int first, std::vector<GridRow> rows) {
    FillRows(first, static_cast<int>(rows.size()),
             [&rows](int i, GridRow& row) { row = std::move(rows[static_cast<std::size_t>(i)]); });
}

namespace {
// Texts looked up by their UTF-8 without a copy of it.
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
} // namespace

void FlexGrid::FillRows(int first, int count, const std::function<void(int index, GridRow& row)>& make) {
    if (first < 0 || first > rowCount() || count < 0)
        raiseRuntimeError(381, objectName().toStdString(), "Subscript out of range");
    const int total = first + count;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    quiet_ = true;
    // One change of the row count; the rows kept are made anew in place
    // (their cells given a new cell's state), so that the current cell
    // stays where it was and a refill makes and frees no cells.
    if (rowCount() != total) setRowCount(total);
    const int cols = columnCount();
    // A new cell of each column, copied into every cell of it.
    std::vector<std::unique_ptr<GridCell>> blank;
    blank.reserve(static_cast<std::size_t>(cols));
    for (int c = 0; c < cols; ++c) blank.emplace_back(static_cast<GridCell*>(newItem(std::max(first, fixedRows_), c)));
    const auto blankOf = [&](int r, int c) {
        // Rows above the fixed ones' end are fixed rows: made as such.
        return r < fixedRows_ ? std::unique_ptr<GridCell>(static_cast<GridCell*>(newItem(r, c)))
                              : std::unique_ptr<GridCell>();
    };
    // Lists repeat their texts (names, dates, states) many times over: each
    // distinct text is converted once, its cells sharing the one string.
    std::unordered_map<std::string, QString, TextHash, std::equal_to<>> texts;
    std::unordered_map<std::int32_t, QRgb> colours;
    const auto textOf = [&](const std::string& s) -> const QString& {
        auto it = texts.find(std::string_view(s));
        if (it == texts.end())
            it = texts.emplace(s, QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))).first;
        return it->second;
    };
    const auto colourOf = [&](std::int32_t c) {
        auto it = colours.find(c);
        if (it == colours.end()) it = colours.emplace(c, qColor(c).rgba()).first;
        return it->second;
    };
    GridRow row;
    // A row that fails to be made leaves it and the rows after it empty
    // (every cell there, as setRows makes them) and passes the error on.
    std::exception_ptr failure;
    placeQuietly(first, total - 1, [&] {
        for (int i = 0; i < count; ++i) {
            row.cells.clear();
            row.rowData.reset();
            row.backColor.reset();
            row.foreColors.clear();
            if (!failure) {
                try {
                    make(i, row);
                } catch (...) {
                    failure = std::current_exception();
                    row = GridRow();
                }
            }
            const int r = first + i;
            for (int c = 0; c < cols; ++c) {
                const auto k = static_cast<std::size_t>(c);
                const std::unique_ptr<GridCell> fixedRow = blankOf(r, c);
                const GridCell& made = fixedRow ? *fixedRow : *blank[k];
                QTableWidgetItem* present = item(r, c);
                GridCell* cell = dynamic_cast<GridCell*>(present);
                const bool reuse = cell != nullptr;
                if (reuse) *cell = made;
                else cell = new GridCell(made);
                if (k < row.cells.size()) cell->fillText(textOf(row.cells[k]));
                if (row.backColor) cell->fillBackColour(colourOf(*row.backColor), *row.backColor);
                if (k < row.foreColors.size() && row.foreColors[k])
                    cell->fillForeColour(colourOf(*row.foreColors[k]), *row.foreColors[k]);
                if (c == 0 && row.rowData) cell->fillRowData(*row.rowData);
                if (!reuse) setItem(r, c, cell);
            }
        }
    });
    if (row_ >= total) row_ = rowSel_ = std::max(0, std::min(fixedRows_, total - 1));
    quiet_ = false;
    setUpdatesEnabled(updates);
    updateFrozen();
    if (failure) std::rethrow_exception(failure);
}

void FlexGrid::Clear() {
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c) cell(r, c)->setText(QString());
}

} // namespace dz::forms
