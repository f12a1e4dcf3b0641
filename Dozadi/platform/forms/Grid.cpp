// The grid's views: the table and the frozen views of its fixed cells over
// it, scrolling, row and column sizes, the current cell and the pointer. The
// cells themselves are in GridCells.cpp.
#include "platform/forms/Grid.h"

#include "platform/forms/Events.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

namespace dz::forms {

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(2, 2, parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(flexSelectionFree);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The original's default cell: 240 twips high, 960 wide.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(twipsToPixels(240));
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(twipsToPixels(960));
    defaultRowHeight_ = verticalHeader()->defaultSectionSize();
    defaultColWidth_ = horizontalHeader()->defaultSectionSize();
    colData_.assign(2, 0);
    // Scrolling by pixels lets the first row below the fixed ones start
    // exactly at their lower edge whatever the heights of the rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    frozenCorner_ = makeFrozenView();
    frozenTop_ = makeFrozenView();
    frozenLeft_ = makeFrozenView();
    frozenCorner_->raise();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        for (auto* v : {frozenTop_, frozenLeft_, frozenCorner_}) v->setColumnWidth(c, size);
        updateFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, this, [this](int r, int, int size) {
        for (auto* v : {frozenTop_, frozenLeft_, frozenCorner_}) v->setRowHeight(r, size);
        updateFrozen();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFrozen(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateFrozen(); });
    fillItems();
    styleFixed();
    setCurrentCell(1, 1);
    updateFrozen();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int r, int c, int pr, int pc) {
        if (r < 0 || c < 0) return;
        if (r < fixedRows_ || c < fixedCols_) {
            // Heading cells never become current.
            bool was = quiet_;
            quiet_ = true;
            if (pr >= 0 && pc >= 0) setCurrentCell(pr, pc);
            quiet_ = was;
            return;
        }
        row_ = rowSel_ = r;
        col_ = colSel_ = c;
        if (!quiet_) {
            emit RowColChange();
            emit EnterCell();
        }
    });
    connect(this, &QTableWidget::cellClicked, this, [this](int, int) { emit Click(); });
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int, int) { emit DblClick(); });
}

QTableView* FlexGrid::makeFrozenView() {
    // A view of the same cells laid over the table's viewport (as a sibling,
    // so that the table's scrolling does not move it). The pointer passes
    // through it to the table, which knows what lies under it.
    auto* v = new QTableView(this);
    v->setModel(model());
    v->setFocusPolicy(Qt::NoFocus);
    v->setAttribute(Qt::WA_TransparentForMouseEvents);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setFrameShape(QFrame::NoFrame);
    v->setShowGrid(showGrid());
    v->verticalHeader()->setMinimumSectionSize(1);
    v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    v->horizontalHeader()->setMinimumSectionSize(1);
    v->horizontalHeader()->setDefaultSectionSize(horizontalHeader()->defaultSectionSize());
    v->hide();
    return v;
}

int FlexGrid::fixedHeight() const {
    int h = 0;
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r) h += rowHeight(r);
    return h;
}

int FlexGrid::fixedWidth() const {
    int w = 0;
    for (int c = 0; c < fixedCols_ && c < columnCount(); ++c) w += columnWidth(c);
    return w;
}

int FlexGrid::fixedRowAt(int y) const {
    int top = 0;
    for (int r = 0; r < fixedRows_ && r < rowCount(); ++r) {
        if (y >= top && y < top + rowHeight(r)) return r;
        top += rowHeight(r);
    }
    return -1;
}

int FlexGrid::fixedColAt(int x) const {
    int left = 0;
    for (int c = 0; c < fixedCols_ && c < columnCount(); ++c) {
        if (x >= left && x < left + columnWidth(c)) return c;
        left += columnWidth(c);
    }
    return -1;
}

void FlexGrid::updateFrozen() {
    if (!frozenTop_) return;
    const QRect vp = viewport()->geometry();
    const int h = std::min(fixedHeight(), vp.height());
    const int w = std::min(fixedWidth(), vp.width());
    auto place = [&](QTableView* v, bool show, const QRect& r, int dx, int dy) {
        if (!show || r.isEmpty()) {
            v->hide();
            return;
        }
        v->setGeometry(r);
        // The frozen view follows the table's scrolling along its free
        // direction; its own range may lag behind its size, so set it too.
        v->horizontalScrollBar()->setRange(0, std::max(dx, horizontalScrollBar()->maximum()));
        v->verticalScrollBar()->setRange(0, std::max(dy, verticalScrollBar()->maximum()));
        v->horizontalScrollBar()->setValue(dx);
        v->verticalScrollBar()->setValue(dy);
        v->show();
    };
    const int dx = horizontalScrollBar()->value(), dy = verticalScrollBar()->value();
    place(frozenTop_, h > 0, QRect(vp.x(), vp.y(), vp.width(), h), dx, 0);
    place(frozenLeft_, w > 0, QRect(vp.x(), vp.y(), w, vp.height()), 0, dy);
    place(frozenCorner_, h > 0 && w > 0, QRect(vp.x(), vp.y(), w, h), 0, 0);
    frozenCorner_->raise();
}

void FlexGrid::updateGeometries() {
    QTableWidget::updateGeometries();
    updateFrozen();
}

void FlexGrid::resizeEvent(QResizeEvent* e) {
    QTableWidget::resizeEvent(e);
    updateFrozen();
}

void FlexGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!index.isValid()) return;
    const int r = index.row(), c = index.column();
    const int vpH = viewport()->height(), vpW = viewport()->width();
    if (r >= fixedRows_) {
        // Content coordinates: the fixed rows cover [v, v + fixedHeight).
        const int v = verticalScrollBar()->value();
        const int top = rowViewportPosition(r) + v, bottom = top + rowHeight(r);
        const int fh = fixedHeight();
        int nv = v;
        if (hint == PositionAtTop || top < v + fh) nv = top - fh;
        else if (hint == PositionAtBottom || bottom > v + vpH) nv = std::max(top - fh, bottom - vpH);
        else if (hint == PositionAtCenter) nv = std::max(top - fh, top - (vpH + fh - rowHeight(r)) / 2);
        if (nv != v) verticalScrollBar()->setValue(std::max(0, nv));
    }
    if (c >= fixedCols_) {
        const int h = horizontalScrollBar()->value();
        const int left = columnViewportPosition(c) + h, right = left + columnWidth(c);
        const int fw = fixedWidth();
        int nh = h;
        if (left < h + fw) nh = left - fw;
        else if (right > h + vpW) nh = std::max(left - fw, right - vpW);
        if (nh != h) horizontalScrollBar()->setValue(std::max(0, nh));
    }
    updateFrozen();
}

int FlexGrid::ColWidth(int col) const {
    checkCol(col);
    return static_cast<int>(pixelsToTwips(columnWidth(col)));
}

void FlexGrid::setColWidth(int col, int twips) {
    checkCol(col);
    setColumnWidth(col, twips < 0 ? defaultColWidth_ : twipsToPixels(twips));
}

int FlexGrid::RowHeight(int row) const {
    checkRow(row);
    return static_cast<int>(pixelsToTwips(rowHeight(row)));
}

void FlexGrid::setRowHeight(int row, int twips) {
    checkRow(row);
    QTableWidget::setRowHeight(row, twips < 0 ? defaultRowHeight_ : twipsToPixels(twips));
}

void FlexGrid::moveTo(int row, int col) {
    bool moved = row != row_ || col != col_;
    row_ = rowSel_ = row;
    col_ = colSel_ = col;
    bool fixed = row < fixedRows_ || col < fixedCols_;
    quiet_ = true;
    // Choosing a cell in code does not scroll the grid (TopRow does).
    bool scroll = hasAutoScroll();
    setAutoScroll(false);
    if (!fixed) setCurrentCell(row, col);
    setAutoScroll(scroll);
    quiet_ = false;
    if (moved) emit RowColChange();
}

void FlexGrid::setRow(int row) {
    checkRow(row);
    moveTo(row, col_);
}

void FlexGrid::setCol(int col) {
    checkCol(col);
    moveTo(row_, col);
}

void FlexGrid::setRowSel(int row) {
    checkRow(row);
    rowSel_ = row;
}

void FlexGrid::setColSel(int col) {
    checkCol(col);
    colSel_ = col;
}

int FlexGrid::TopRow() const {
    // The row showing just below the fixed rows.
    int r = rowAt(fixedHeight());
    return r < 0 ? fixedRows_ : std::max(r, fixedRows_);
}

void FlexGrid::setTopRow(int row) {
    checkRow(row);
    updateGeometries(); // the scroll range must know the rows just added
    int top = row < fixedRows_ ? 0 : rowViewportPosition(row) + verticalScrollBar()->value() - fixedHeight();
    verticalScrollBar()->setValue(std::max(0, top));
    updateFrozen();
}

int FlexGrid::LeftCol() const {
    int c = columnAt(fixedWidth());
    return c < 0 ? fixedCols_ : std::max(c, fixedCols_);
}

int FlexGrid::RowPos(int row) const {
    checkRow(row);
    // Fixed rows stay where they are; the others move as the grid scrolls.
    int y = 0;
    if (row < fixedRows_)
        for (int r = 0; r < row; ++r) y += rowHeight(r);
    else
        y = rowViewportPosition(row);
    return static_cast<int>(pixelsToTwips(viewport()->y() + y));
}

int FlexGrid::ColPos(int col) const {
    checkCol(col);
    int x = 0;
    if (col < fixedCols_)
        for (int c = 0; c < col; ++c) x += columnWidth(c);
    else
        x = columnViewportPosition(col);
    return static_cast<int>(pixelsToTwips(viewport()->x() + x));
}

void FlexGrid::setSelectionMode(int mode) {
    selectionMode_ = mode;
    QTableWidget::setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(mode == flexSelectionByRow      ? QAbstractItemView::SelectRows
                         : mode == flexSelectionByColumn ? QAbstractItemView::SelectColumns
                                                         : QAbstractItemView::SelectItems);
}

void FlexGrid::trackMouse(const QPointF& pos) {
    // Over the fixed cells the pointer is on them, not on the rows or
    // columns scrolled beneath.
    int r = fixedRowAt(static_cast<int>(pos.y()));
    if (r < 0) r = rowAt(static_cast<int>(pos.y()));
    int c = fixedColAt(static_cast<int>(pos.x()));
    if (c < 0) c = columnAt(static_cast<int>(pos.x()));
    if (r < 0) r = pos.y() < 0 ? 0 : std::max(0, rowCount() - 1);
    if (c < 0) c = pos.x() < 0 ? 0 : std::max(0, columnCount() - 1);
    mouseRow_ = r;
    mouseCol_ = c;
}

bool FlexGrid::viewportEvent(QEvent* e) {
    switch (e->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        trackMouse(m->position());
        QPointF inGrid = m->position() + QPointF(viewport()->pos());
        float x = static_cast<float>(inGrid.x() * TwipsPerPixel);
        float y = static_cast<float>(inGrid.y() * TwipsPerPixel);
        int button = m->button() == Qt::LeftButton    ? vbLeftButton
                     : m->button() == Qt::RightButton ? vbRightButton
                     : m->button() == Qt::MiddleButton ? vbMiddleButton
                                                       : 0;
        // The right button leaves the current cell where it is.
        bool rightPress = (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
                          m->button() == Qt::RightButton;
        // The table underneath the fixed cells holds other rows (or
        // columns) once scrolled: a pointer on a fixed cell is handled here.
        const bool onFixed = fixedRowAt(static_cast<int>(m->position().y())) >= 0 ||
                             fixedColAt(static_cast<int>(m->position().x())) >= 0;
        bool toTable = !rightPress;
        bool fixedClick = false, fixedDouble = false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (onFixed) {
                toTable = false;
                if (!rightPress) {
                    fixedDouble = e->type() == QEvent::MouseButtonDblClick;
                    pressOnFixed_ = true;
                    // The release that ends a double click makes no Click.
                    pressRow_ = fixedDouble ? -1 : mouseRow_;
                    pressCol_ = mouseCol_;
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            if (pressOnFixed_) {
                toTable = false;
                fixedClick = onFixed && mouseRow_ == pressRow_ && mouseCol_ == pressCol_;
                pressOnFixed_ = false;
            }
            break;
        default: // moving
            if (onFixed || pressOnFixed_) toTable = false;
            break;
        }
        bool handled = true;
        try {
            if (toTable) handled = QTableWidget::viewportEvent(e); // Click, DblClick, RowColChange
            // A fixed cell's Click and DblClick come at the same points.
            if (fixedClick) emit Click();
            if (fixedDouble) emit DblClick();
        } catch (...) {
            reportUnhandledError();
        }
        // The pointer's events come from the event loop: a failing handler
        // is reported there, never unwound into the toolkit.
        try {
            if (e->type() == QEvent::MouseButtonPress) emit MouseDown(button, shiftOf(m->modifiers()), x, y);
            if (e->type() == QEvent::MouseButtonRelease) emit MouseUp(button, shiftOf(m->modifiers()), x, y);
        } catch (...) {
            reportUnhandledError();
        }
        return handled;
    }
    default: return QTableWidget::viewportEvent(e);
    }
}

} // namespace dz::forms
