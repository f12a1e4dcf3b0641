/*
 * Adapts Qt's tree, tab bar, labels and progress bar to controls whose indexes count from 1 and
 * whose widths are in twips. Public methods check the index, subtract one and call Qt; Qt's
 * signals come back as ItemClick, ColumnClick, DblClick and Click with the one added again where
 * an index is passed. The list and the tab strip share a pattern: quiet_ is true while code
 * changes the contents, so that Qt's own change signals don't look like a user's choice.
 */
#include "platform/forms/CommonControls.h"

#include <algorithm>

#include "platform/forms/RuntimeError.h"
#include "platform/forms/Screen.h"
#include "platform/forms/Units.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTime>

#include <algorithm>

namespace dz::forms {

namespace {
// An exception must not travel through Qt's event loop, so whatever a handler throws is reported
// here. Returning true then marks the event as handled, and Qt doesn't pass it on to a parent.
template <class F>
bool guardedEvent(F f) {
    try {
        return f();
    } catch (...) {
        reportUnhandledError();
        return true;
    }
}
} // namespace

bool ListView::event(QEvent* e) { return guardedEvent([&] { return QTreeWidget::event(e); }); }
bool ListView::viewportEvent(QEvent* e) { return guardedEvent([&] { return QTreeWidget::viewportEvent(e); }); }
bool TabStrip::event(QEvent* e) { return guardedEvent([&] { return QTabBar::event(e); }); }
namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
// Data roles on column 0 of an item. Qt::UserRole itself is left out because the header keeps each
// column's alignment there.
constexpr int kKey = Qt::UserRole + 1;
constexpr int kTag = Qt::UserRole + 2;

[[noreturn]] void outOfBounds(const QObject* o) {
    raiseRuntimeError(35600, o->objectName().toStdString(), "Index out of bounds");
}
} // namespace

// ---- ListView
ListView::ListView(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setColumnCount(0);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAllColumnsShowFocus(true);
    // The current item also changes when rows are added, removed or cleared. Those cases are
    // silenced by quiet_, and cur is null when no item is current any more.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        if (!quiet_ && cur) emit ItemClick(indexOfTopLevelItem(cur) + 1);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { emit DblClick(); });
    header()->setSectionsClickable(true);
    // Only the user's click on a heading raises sectionClicked.
    connect(header(), &QHeaderView::sectionClicked, this,
            [this](int c) { guardedEvent([&] { emit ColumnClick(c + 1); return true; }); });
}

void ListView::addColumn(std::string_view text, int widthTwips, int alignment) {
    int c = columnCount();
    setColumnCount(c + 1);
    auto* h = headerItem();
    h->setText(c, q(text));
    Qt::Alignment a = alignment == lvwColumnRight ? Qt::AlignRight : alignment == lvwColumnCenter ? Qt::AlignHCenter
                                                                                                  : Qt::AlignLeft;
    h->setTextAlignment(c, a | Qt::AlignVCenter);
    // Only the horizontal part is saved, as addItem reads it back to align the cells of a new row
    // and adds the vertical centring itself.
    h->setData(c, Qt::UserRole, static_cast<int>(a));
    QTreeWidget::setColumnWidth(c, twipsToPixels(widthTwips));
}

int ListView::ColumnWidth(int column) const {
    if (column < 1 || column > columnCount()) outOfBounds(this);
    return static_cast<int>(pixelsToTwips(columnWidth(column - 1)));
}

void ListView::setColumnWidth(int column, int twips) {
    if (column < 1 || column > columnCount()) outOfBounds(this);
    QTreeWidget::setColumnWidth(column - 1, twipsToPixels(twips));
}

QTreeWidgetItem* ListView::at(int index) const {
    if (index < 1 || index > topLevelItemCount()) outOfBounds(this);
    return topLevelItem(index - 1);
}

// The key is checked before the item is created, so a duplicate leaves the list unchanged. Any
// number of items may have an empty key. The index is looked up after sorting: adding "Apple" to
// an ascending list of "Pear" and "Zebra" returns 1, not 3.
int ListView::addItem(std::string_view text, std::string_view key) {
    if (!key.empty() && findKey(key)) raiseRuntimeError(35602, objectName().toStdString(), "Key is not unique in collection");
    auto* it = new QTreeWidgetItem;
    it->setText(0, q(text));
    it->setData(0, kKey, q(key));
    for (int c = 0; c < columnCount(); ++c)
        it->setTextAlignment(c, Qt::Alignment(headerItem()->data(c, Qt::UserRole).toInt()) | Qt::AlignVCenter);
    quiet_ = true;
    addTopLevelItem(it);
    if (sorted_) resort();
    quiet_ = false;
    return indexOfTopLevelItem(it) + 1;
}

void ListView::Remove(int index) {
    QTreeWidgetItem* it = at(index);
    quiet_ = true;
    // Deleting the item takes it out of the tree, and Qt may then make a neighbour current. That
    // move must not raise ItemClick.
    delete it;
    quiet_ = false;
}

void ListView::Clear() {
    quiet_ = true;
    clear();
    quiet_ = false;
}

std::string ListView::itemText(int index) const { return at(index)->text(0).toStdString(); }
void ListView::setItemText(int index, std::string_view text) {
    at(index)->setText(0, q(text));
    if (sorted_) resort();
}
std::string ListView::SubItem(int index, int n) const {
    // Column 0 is the item text, so with three columns n may be 1 or 2. A bad n raises 380, and is
    // checked before the item index, which raises 35600.
    if (n < 1 || n >= columnCount()) raiseRuntimeError(380, objectName().toStdString());
    return at(index)->text(n).toStdString();
}
void ListView::setSubItem(int index, int n, std::string_view text) {
    if (n < 1 || n >= columnCount()) raiseRuntimeError(380, objectName().toStdString());
    at(index)->setText(n, q(text));
    // A change in another column can't alter the order, so the sort is skipped.
    if (sorted_ && sortKey_ == n) resort();
}
std::string ListView::Tag(int index) const { return at(index)->data(0, kTag).toString().toStdString(); }
void ListView::setTag(int index, std::string_view tag) { at(index)->setData(0, kTag, q(tag)); }
std::string ListView::Key(int index) const { return at(index)->data(0, kKey).toString().toStdString(); }
// Compares keys exactly, case included, from the top. An empty key matches the first item that has
// none, which is why addItem doesn't look it up.
int ListView::findKey(std::string_view key) const {
    QString k = q(key);
    for (int i = 0; i < topLevelItemCount(); ++i)
        if (topLevelItem(i)->data(0, kKey).toString() == k) return i + 1;
    return 0;
}
int ListView::SelectedIndex() const {
    auto* it = currentItem();
    return it ? indexOfTopLevelItem(it) + 1 : 0;
}
// Index 0 clears the selection without an event. For any other index Qt's signal is silenced and
// ItemClick is raised by hand, so it comes exactly once, even when the item was already current.
void ListView::setSelectedIndex(int index) {
    if (index == 0) {
        quiet_ = true;
        setCurrentItem(nullptr);
        clearSelection();
        quiet_ = false;
        return;
    }
    QTreeWidgetItem* it = at(index);
    quiet_ = true;
    setCurrentItem(it);
    it->setSelected(true);
    quiet_ = false;
    emit ItemClick(index);
}
bool ListView::Selected(int index) const { return at(index)->isSelected(); }

// A sort key past the last column is brought back to it: key 5 with three columns sorts by column
// 2. Without columns the limit is 0, not -1.
void ListView::resort() {
    sortItems(std::min(sortKey_, std::max(0, columnCount() - 1)),
              sortOrder_ == lvwDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
void ListView::setSorted(bool on) {
    sorted_ = on;
    if (on) {
        quiet_ = true;
        resort();
        quiet_ = false;
    }
}
void ListView::setSortKey(int column0) {
    sortKey_ = column0;
    if (sorted_) resort();
}
void ListView::setSortOrder(int order) {
    sortOrder_ = order;
    if (sorted_) resort();
}

// ---- TabStrip
TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    connect(this, &QTabBar::currentChanged, this, [this](int) {
        if (!quiet_) emit Click();
    });
}
int TabStrip::addTab(std::string_view caption, std::string_view key) {
    // Qt makes the first tab of an empty bar current by itself, which would otherwise raise Click.
    quiet_ = true;
    int i = QTabBar::addTab(q(caption));
    setTabData(i, q(key));
    quiet_ = false;
    return i + 1;
}
std::string TabStrip::Caption(int index) const {
    if (index < 1 || index > count()) outOfBounds(this);
    return tabText(index - 1).toStdString();
}
std::string TabStrip::Key(int index) const {
    if (index < 1 || index > count()) outOfBounds(this);
    return tabData(index - 1).toString().toStdString();
}
void TabStrip::setSelectedIndex(int index) {
    if (index < 1 || index > count()) outOfBounds(this);
    if (index - 1 == currentIndex()) return;
    setCurrentIndex(index - 1); // currentChanged raises Click
}
void TabStrip::Remove(int index) {
    if (index < 1 || index > count()) outOfBounds(this);
    quiet_ = true;
    removeTab(index - 1);
    quiet_ = false;
}
void TabStrip::Clear() {
    // Each removal can make another tab current, so the whole loop runs quietly.
    quiet_ = true;
    while (count()) removeTab(0);
    quiet_ = false;
}

// ---- StatusBar
StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(2, 1, 2, 1);
    lay->setSpacing(2);
    // This label shares the layout with the panels. It stays hidden until refresh finds the simple
    // style.
    simple_ = new QLabel(this);
    simple_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lay->addWidget(simple_, 1);
    simple_->hide();
}

StatusBar::~StatusBar() {
    // The listener captures this object, so it must be gone before the object is.
    if (listener_) removeStatusListener(listener_);
}

int StatusBar::addPanel(std::string_view text, int widthTwips, int style) {
    auto* l = new QLabel(q(text), this);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // A given width is fixed and gets stretch 0. Panels without one get stretch 1 and share the
    // remaining room equally.
    if (widthTwips > 0) l->setFixedWidth(twipsToPixels(widthTwips));
    static_cast<QHBoxLayout*>(layout())->addWidget(l, widthTwips > 0 ? 0 : 1);
    // panels_ and styles_ run in parallel: entry i of both describes panel i + 1. Both must grow
    // together, before refresh walks them.
    panels_.push_back(l);
    styles_.push_back(style);
    refresh();
    return static_cast<int>(panels_.size());
}

QLabel* StatusBar::panelLabel(int index) const {
    if (index < 1 || index > PanelCount()) outOfBounds(this);
    return panels_[index - 1];
}

std::string StatusBar::PanelText(int index) const { return panelLabel(index)->text().toStdString(); }
void StatusBar::setPanelText(int index, std::string_view text) { panelLabel(index)->setText(q(text)); }

void StatusBar::setStyle(int style) {
    style_ = style;
    refresh();
}

void StatusBar::setSimpleText(std::string_view text) {
    simpleText_ = std::string(text);
    simple_->setText(q(text));
}

void StatusBar::followStatusText(int panel) {
    if (listener_) removeStatusListener(listener_);
    if (panel > 0) panelLabel(panel); // checks the index now
    // Panels are added but not removed, so an index that passed the check stays valid for later
    // calls. Panel 0 goes to the simple text, which is seen in the simple style.
    listener_ = addStatusListener([this, panel](const std::string& text) {
        if (panel == 0) setSimpleText(text);
        else setPanelText(panel, text);
    });
}

// Shows either the simple label or the panels. Date and time panels get the current value at each
// call, which replaces any text they had.
void StatusBar::refresh() {
    bool simple = style_ == sbrSimple;
    simple_->setVisible(simple);
    for (size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setVisible(!simple);
        if (styles_[i] == sbrDate) panels_[i]->setText(QDate::currentDate().toString("dd/MM/yyyy"));
        if (styles_[i] == sbrTime) panels_[i]->setText(QTime::currentTime().toString("HH:mm"));
    }
}

// ---- ProgressBar
ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    apply();
}

// The new bound wins and pushes the other: with 0..100, a minimum of 150 gives 150..150 and a
// value of 150.
void ProgressBar::setMin(int value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    value_ = std::clamp(value_, min_, max_);
    apply();
}

// The mirror of setMin: with 0..100, a maximum of -10 gives -10..-10 and pulls the value to -10.
void ProgressBar::setMax(int value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    value_ = std::clamp(value_, min_, max_);
    apply();
}

void ProgressBar::setValue(int value) {
    value_ = std::clamp(value, min_, max_);
    busy_ = false;
    apply();
}

void ProgressBar::setBusy(bool busy) {
    busy_ = busy;
    apply();
}

// The busy display overwrites Qt's range, so the real bounds and value live in min_, max_ and
// value_ and come back from there when it ends.
void ProgressBar::apply() {
    // Qt draws a range of 0..0 as the busy bar.
    if (busy_) {
        QProgressBar::setRange(0, 0);
    } else {
        // The range must come first, because QProgressBar ignores a value outside its current
        // range.
        QProgressBar::setRange(min_, max_);
        QProgressBar::setValue(value_);
    }
}

} // namespace dz::forms
