/*
 * Shows names in sorted order and turns mouse and key input into signals. Each entry has a fixed
 * id, its place in entries_ and keys_; order_ lists the ids as displayed, and the selection and
 * context entry are stored as ids, so positions are worked out when asked for. Additions leave two
 * things pending: the order, which settleOrder() completes before order_ is searched or indexed by
 * position, and the scroll range, which flushRange() completes. A method that reads order_ by
 * position must settle it first, and one that moves the scroll bar must flush the range first.
 */
#include "platform/outside/NamePicker/NamePicker.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string ss(const QString& s) { return s.toStdString(); }

// The low byte is red, the reverse of the usual RRGGBB: the default 0xFF0000 gives red 0, green 0,
// blue 255.
QColor fromWindowsColour(std::int32_t c) {
    const auto u = static_cast<std::uint32_t>(c);
    return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF));
}

constexpr int kMargin = 3; // pixels left of each text

// The sort key of a text: letters without their case and their accents
// ("É" sorts as "e"), everything else by its code, so that blanks and
// apostrophes come before letters ("O Brien", "O'Neill", "Oak"). Texts whose
// keys are equal are ordered by the text folded with its accents kept.
QChar baseLetter(QChar c) {
    // One character in gives one character out, which sortKeyOf() relies on when it sizes the key
    // by the text. Letters beyond Latin-1 are decomposed and their first part is kept, so "Ő"
    // becomes "O" plus an accent and then "o".
    const char16_t u = c.unicode();
    if (u < 0x80) return QChar(u >= 'A' && u <= 'Z' ? u + 32 : u);
    // Latin-1 letters with accents, upper and lower case alike.
    static const char16_t latin1[64] = {
        u'a', u'a', u'a', u'a', u'a', u'a', u'\u00e6', u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
        u'\u00f0', u'n', u'o', u'o', u'o', u'o', u'o', u'\u00d7', u'o', u'u', u'u', u'u', u'u', u'y', u'\u00fe', u'\u00df',
        u'a', u'a', u'a', u'a', u'a', u'a', u'\u00e6', u'c', u'e', u'e', u'e', u'e', u'i', u'i', u'i', u'i',
        u'\u00f0', u'n', u'o', u'o', u'o', u'o', u'o', u'\u00f7', u'o', u'u', u'u', u'u', u'u', u'y', u'\u00fe', u'y'};
    if (u >= 0xC0 && u <= 0xFF) return QChar(latin1[u - 0xC0]);
    const QString folded = QString(c).normalized(QString::NormalizationForm_D);
    return folded.isEmpty() ? c : folded.at(0).toCaseFolded();
}

QString sortKeyOf(const QString& text) {
    QString key(text.size(), Qt::Uninitialized);
    QChar* out = key.data();
    for (QChar c : text) *out++ = baseLetter(c);
    return key;
}

} // namespace

NamePicker::NamePicker(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(1);
    // The scroll value decides which entry each row shows, so a change of it repaints the whole
    // list area.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

// ---- entries -----------------------------------------------------------------

bool NamePicker::less(int a, int b) const {
    const size_t x = static_cast<size_t>(a), y = static_cast<size_t>(b);
    if (int c = keys_[x].compare(keys_[y]); c != 0) return c < 0;
    if (int c = entries_[x].text.compare(entries_[y].text, Qt::CaseInsensitive); c != 0) return c < 0;
    // The id settles full ties, so two different entries never compare equal. The binary search in
    // positionOf() needs this to land on the very id it looks for.
    return a < b;
}

void NamePicker::insert(Entry entry) {
    // The key is taken before entry is moved from below, and must be in keys_ before less() is
    // called with the new id.
    keys_.push_back(sortKeyOf(entry.text));
    const int id = static_cast<int>(entries_.size());
    // emplace() leaves an existing number alone, so the map keeps the id of the entry added first.
    if (!entry.pair) firstIdOfNumber_.emplace(entry.number, id);
    entries_.push_back(std::move(entry));
    // An entry that sorts after every other goes at the end at once; any
    // other waits with those added after it until the list is next read, and
    // then they are all put in order together (settleOrder).
    const bool settled = sortedCount_ == order_.size();
    order_.push_back(id);
    // Only a settled list may grow its sorted part here, since the new id must be the one at
    // order_[sortedCount_]. After Adams and Brown the count is 2; Allen leaves it at 2, and
    // Carter, added next, then waits too although it sorts after Brown.
    if (settled && (sortedCount_ == 0 || less(order_[sortedCount_ - 1], id))) ++sortedCount_;
    // The scroll range waits until the window next handles its events (or a
    // caller needs it): ten thousand additions change it once.
    if (!rangeDirty_) {
        rangeDirty_ = true;
        QMetaObject::invokeMethod(this, &NamePicker::flushRange, Qt::QueuedConnection);
    }
    updateLetters();
    viewport()->update();
}

// Safe to call at any time: whoever comes first does the work, and a queued call that arrives
// later finds the flag down and returns.
void NamePicker::flushRange() {
    if (!rangeDirty_) return;
    rangeDirty_ = false;
    updateScrollRange();
}

void NamePicker::AddName(std::string_view name, std::int32_t number, double handicap) {
    Entry e;
    e.text = qs(name);
    e.number = number;
    e.handicap = handicap;
    insert(std::move(e));
}

void NamePicker::AddPairName(std::string_view pairName, std::int32_t player1, std::string_view name1,
                             std::int32_t player2, std::string_view name2, double handicap) {
    Entry e;
    e.text = qs(pairName);
    e.number = player1;
    e.player2 = player2;
    e.name1 = std::string(name1);
    e.name2 = std::string(name2);
    e.handicap = handicap;
    // Must be set before insert(), which keeps pairs out of firstIdOfNumber_; IndexOfData()
    // therefore doesn't find a pair by its first player.
    e.pair = true;
    insert(std::move(e));
}

void NamePicker::Clear() {
    entries_.clear();
    keys_.clear();
    order_.clear();
    sortedCount_ = 0;
    firstIdOfNumber_.clear();
    // Ids start again from 0 after this, so every stored id has to go with the entries. A
    // selection left at 5 would come to mean the sixth name of the next fill.
    selectedId_ = -1;
    contextId_ = -1;
    verticalScrollBar()->setValue(0);
    // A queued flushRange() may still be on its way; the range is set directly here, and that call
    // then has nothing to do.
    rangeDirty_ = false;
    updateScrollRange();
    updateLetters();
    viewport()->update();
}

// The entries added since the list was last read are sorted among
// themselves and merged into those already in order: one sort for a whole
// fill, where placing each entry as it comes moves the ones after it every
// time. The order is the same: less() is a strict order with no ties (equal
// texts go by the order they were added in).
void NamePicker::settleOrder() const {
    // Runs from const getters, which is why order_ and sortedCount_ are mutable. It moves
    // positions about but changes no id, so stored ids stay valid across it.
    if (sortedCount_ == order_.size()) return;
    const auto cmp = [this](int a, int b) { return less(a, b); };
    const auto added = order_.begin() + static_cast<std::ptrdiff_t>(sortedCount_);
    std::sort(added, order_.end(), cmp);
    std::inplace_merge(order_.begin(), added, order_.end(), cmp);
    sortedCount_ = order_.size();
}

// Finds the id by binary search with the same less() that sorted the list, so the text and key of
// an entry must not change once it is in.
int NamePicker::positionOf(int id) const {
    if (id < 0 || id >= static_cast<int>(entries_.size())) return -1;
    settleOrder();
    auto it = std::lower_bound(order_.begin(), order_.end(), id, [this](int a, int b) { return less(a, b); });
    return it != order_.end() && *it == id ? static_cast<int>(it - order_.begin()) : -1;
}

// The index methods go through here to turn a position into an id, which settles the order first
// and gives -1 for an index outside the list.
int NamePicker::idAt(int index) const {
    settleOrder();
    return index >= 0 && index < static_cast<int>(order_.size()) ? order_[static_cast<size_t>(index)] : -1;
}

// With Brown selected at 0, adding Adams makes this return 1: the id is unchanged and its position
// is looked up anew.
int NamePicker::SelectedIndex() const { return positionOf(selectedId_); }
int NamePicker::ContextIndex() const { return positionOf(contextId_); }

void NamePicker::setSelectedIndex(int index) {
    const int id = idAt(index);
    selectedId_ = id;
    viewport()->update();
    // An index outside the list clears the selection without a signal. A valid one raises
    // ItemSelected even if it was selected already, so callers that don't want a repeat compare
    // first.
    if (id < 0) return;
    ensureVisible(index);
    const Entry& e = entries_[static_cast<size_t>(id)];
    emit ItemSelected(ss(e.text), e.number, e.handicap);
}

std::int32_t NamePicker::ItemData(int index) const {
    const int id = idAt(index);
    return id < 0 ? 0 : entries_[static_cast<size_t>(id)].number;
}

std::string NamePicker::ItemText(int index) const {
    const int id = idAt(index);
    return id < 0 ? std::string() : ss(entries_[static_cast<size_t>(id)].text);
}

double NamePicker::ItemHandicap(int index) const {
    const int id = idAt(index);
    return id < 0 ? 0.0 : entries_[static_cast<size_t>(id)].handicap;
}

bool NamePicker::IsPair(int index) const {
    const int id = idAt(index);
    return id >= 0 && entries_[static_cast<size_t>(id)].pair;
}

std::int32_t NamePicker::ItemRetired(int index) const {
    const int id = idAt(index);
    return id < 0 ? 0 : entries_[static_cast<size_t>(id)].retired;
}

void NamePicker::setItemRetired(int index, std::int32_t retired) {
    const int id = idAt(index);
    if (id < 0) return;
    entries_[static_cast<size_t>(id)].retired = retired;
    viewport()->update();
}

// The first entry means the first added, not the first displayed: if number 7 was added as Young
// and then as Adams, the result is the position of Young.
int NamePicker::IndexOfData(std::int32_t number) const {
    auto it = firstIdOfNumber_.find(number);
    return it == firstIdOfNumber_.end() ? -1 : positionOf(it->second);
}

void NamePicker::setRetiredColour(std::int32_t colour) {
    retiredColour_ = colour;
    viewport()->update();
}

// ---- view --------------------------------------------------------------------

int NamePicker::rowHeight() const { return fontMetrics().height() + 2; }

// Counts whole rows: a height of 100 with rows of 17 gives 5, though part of a sixth is painted.
// The minimum of 1 keeps paging moving in a very low window.
int NamePicker::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

// The scroll bar counts entries, not pixels, so its value is directly the index of the top row.
int NamePicker::TopIndex() const { return verticalScrollBar()->value(); }

void NamePicker::updateScrollRange() {
    const int rows = visibleRows();
    verticalScrollBar()->setPageStep(rows);
    // With 20 entries and 5 rows the range is 0 to 15, and at 15 the rows show entries 15 to 19.
    verticalScrollBar()->setRange(0, std::max(0, ListCount() - rows));
}

void NamePicker::updateLetters() {
    const bool wanted = ListCount() > visibleRows();
    if (wanted == lettersWanted_) return;
    // Stored before the signal, so a handler that asks lettersWanted(), or resizes the list and so
    // comes back here, meets the new state.
    lettersWanted_ = wanted;
    emit LetterTabsWanted(wanted);
}

void NamePicker::ensureVisible(int index) {
    // The scroll bar clamps values to its range, so with a range from before the last additions a
    // new entry might not be reached.
    flushRange();
    const int top = TopIndex();
    const int rows = visibleRows();
    // Scrolls no further than needed: with 5 rows and top 0, index 7 gives a top of 3, which puts
    // the entry in the last whole row.
    if (index < top) verticalScrollBar()->setValue(index);
    else if (index >= top + rows) verticalScrollBar()->setValue(index - rows + 1);
}

QRect NamePicker::itemRect(int index) const {
    if (index < 0 || index >= ListCount()) return {};
    const int h = rowHeight();
    // Entries scrolled out of view still get a rectangle, with a negative y when they lie above
    // the top row.
    return QRect(0, (index - TopIndex()) * h, viewport()->width(), h);
}

int NamePicker::indexAt(const QPoint& point) const {
    // Needed because integer division rounds toward zero: a y of -5 would otherwise count as the
    // top row.
    if (point.y() < 0) return -1;
    const int index = TopIndex() + point.y() / rowHeight();
    return index < ListCount() ? index : -1;
}

int NamePicker::letterIndex(std::string_view letter) {
    if (letter.empty() || order_.empty()) return -1;
    settleOrder();
    // Both callers go on to use the result with the scroll bar, so its range is made current here.
    flushRange();
    const QString key = sortKeyOf(qs(letter));
    auto it = std::lower_bound(order_.begin(), order_.end(), key, [this](int id, const QString& k) {
        return keys_[static_cast<size_t>(id)].compare(k) < 0;
    });
    // With Adams, Brown and Dunn, "C" finds index 2, Dunn; "Z" runs past the end to 3 and is
    // brought back to 2.
    return std::min(static_cast<int>(it - order_.begin()), ListCount() - 1);
}

void NamePicker::GoToLetter(std::string_view letter) {
    const int index = letterIndex(letter);
    // The scroll bar stops at the end of its range, so an entry among the last rows comes into
    // view without reaching the top. The selection is not touched.
    if (index >= 0) verticalScrollBar()->setValue(index);
}

void NamePicker::paintEvent(QPaintEvent* event) {
    // Comes before TopIndex() is read, since a new range can change the scroll value.
    flushRange();
    QPainter p(viewport());
    const int h = rowHeight();
    const int top = TopIndex();
    const int first = top + std::max(0, event->rect().top() / h);
    // Only rows touching the damaged area are drawn. With rows of 17 pixels, an area from y 34 to
    // 60 covers rows 2 and 3 below the top.
    const int last = std::min(ListCount() - 1, top + event->rect().bottom() / h);
    const int selected = SelectedIndex();
    const QPalette& pal = palette();
    const QColor retired = fromWindowsColour(retiredColour_);
    // SelectedIndex() above returns without settling when nothing is selected, and the loop reads
    // order_ directly.
    settleOrder();
    for (int i = first; i <= last; ++i) {
        const Entry& e = entries_[static_cast<size_t>(order_[static_cast<size_t>(i)])];
        const QRect r(0, (i - top) * h, viewport()->width(), h);
        // The selected row takes the highlight colours even when its entry is retired.
        if (i == selected) {
            p.fillRect(r, pal.brush(QPalette::Highlight));
            p.setPen(pal.color(QPalette::HighlightedText));
        } else {
            p.setPen(e.retired ? retired : pal.color(QPalette::Text));
        }
        p.drawText(r.adjusted(kMargin, 0, -kMargin, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, e.text);
    }
}

void NamePicker::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    updateLetters();
}

// The rows that fit depend on the list area, which is sized after the
// widget itself.
bool NamePicker::viewportEvent(QEvent* event) {
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize) {
        updateScrollRange();
        updateLetters();
    }
    return handled;
}

void NamePicker::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int index = indexAt(pos);
    if (event->button() == Qt::LeftButton) {
        if (index >= 0) setSelectedIndex(index);
        return;
    }
    if (event->button() != Qt::RightButton) return;
    if (index < 0) {
        emit BlankRightClick(pos.x(), pos.y());
        return;
    }
    // indexAt() has already checked the index against the count, so this id is valid for the
    // lookup below.
    contextId_ = idAt(index);
    const Entry e = entries_[static_cast<size_t>(contextId_)]; // a handler may clear the list
    if (e.pair)
        emit PairRightClick(pos.x(), pos.y(), ss(e.text), e.number, e.name1, e.player2, e.name2, e.handicap);
    else
        emit ItemRightClick(pos.x(), pos.y(), ss(e.text), e.number, e.handicap);
}

void NamePicker::raiseDoubleClick(int index) {
    const int id = idAt(index);
    if (id < 0) return;
    // A copy, because the pair signal hands on name1 and name2 by reference; they must outlive a
    // handler that calls Clear().
    const Entry e = entries_[static_cast<size_t>(id)];
    if (e.pair)
        emit PairDoubleClick(ss(e.text), e.number, e.name1, e.player2, e.name2, e.handicap);
    else
        emit ItemDoubleClick(ss(e.text), e.number, e.handicap);
}

void NamePicker::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int index = indexAt(event->position().toPoint());
    if (index < 0) return;
    // Set directly rather than through setSelectedIndex(): Qt delivers a press before the double
    // click, and mousePressEvent() has raised ItemSelected for it.
    selectedId_ = idAt(index);
    viewport()->update();
    raiseDoubleClick(index);
}

// Presses do the work; the release is taken so that it does not travel on
// to the host.
void NamePicker::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

bool NamePicker::startsWithLetter(int index, QChar letter) const {
    const int id = idAt(index);
    // An index past the end answers false, so letterKeyIndex() can ask about current + 1 on the
    // last entry.
    if (id < 0) return false;
    const QString& text = entries_[static_cast<size_t>(id)].text;
    return !text.isEmpty() && baseLetter(text.at(0)) == baseLetter(letter);
}

int NamePicker::letterKeyIndex(QChar letter, int current) {
    const int first = letterIndex(ss(QString(letter)));
    // letterIndex() also returns an entry that merely sorts after the letter, so the match is
    // checked here.
    if (!startsWithLetter(first, letter)) return -1;
    // With entries under B at 3, 4 and 5, repeated presses go 3, 4, 5 and back to 3. With no
    // selection current is -1, which fails the first test.
    if (current >= first && startsWithLetter(current, letter) && startsWithLetter(current + 1, letter))
        return current + 1;
    return first;
}

void NamePicker::keyPressEvent(QKeyEvent* event) {
    // Past this point the list has at least one entry, so last is 0 or more and the limits below
    // are valid.
    if (order_.empty()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int last = ListCount() - 1;
    const int current = SelectedIndex();
    int next = -2;
    switch (event->key()) {
    case Qt::Key_Up: next = current < 0 ? 0 : std::max(0, current - 1); break;
    case Qt::Key_Down: next = current < 0 ? 0 : std::min(last, current + 1); break;
    case Qt::Key_PageUp: next = std::max(0, (current < 0 ? 0 : current) - visibleRows()); break;
    // Without a selection paging counts from entry 0, so with 5 rows Page Down selects index 5, or
    // the last entry of a shorter list.
    case Qt::Key_PageDown: next = std::min(last, (current < 0 ? 0 : current) + visibleRows()); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = last; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current >= 0) raiseDoubleClick(current);
        return;
    default: {
        const QString t = event->text();
        if (t.size() == 1 && t[0].isLetter()) {
            // The entry brought into view is selected too, so that Enter
            // then opens it.
            const int index = letterKeyIndex(t[0], current);
            if (index < 0) return;
            // Puts the entry at the top as far as the range allows; ensureVisible() in
            // setSelectedIndex() then finds it in view and leaves the scroll position alone.
            verticalScrollBar()->setValue(index);
            // When the selected entry is the only one under the letter, index equals current and
            // ItemSelected is not raised again.
            if (index != current) setSelectedIndex(index);
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    }
    // At either end of the list next equals current, so holding an arrow key there raises no
    // further ItemSelected.
    if (next != current) setSelectedIndex(next);
}
