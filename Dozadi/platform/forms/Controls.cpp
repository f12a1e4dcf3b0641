/*
 * Wraps Qt widgets in controls with one-based habits removed from none of their indexes, keeping
 * captions, selections and values in the suite's terms and translating them to Qt's. Qt signals
 * are turned into Click, Change and similar events, with a quiet_ flag holding back those that the
 * list, combo and scroll bar code sets off itself. Errors thrown by handlers during user input are
 * caught and reported before they reach Qt's event loop, while errors from a property set by code
 * go to the caller.
 */
#include "platform/forms/Controls.h"

#include "platform/forms/HostPath.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RuntimeError.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace dz::forms {

namespace {
// Runs what user input set off; an error of a handler stops here and is
// reported as the runtime reports an error no handler caught.
template <class F>
auto guarded(F f, decltype(f()) onError = {}) {
    try {
        return f();
    } catch (...) {
        reportUnhandledError();
        return onError;
    }
}
template <class F>
void guardedVoid(F f) {
    try {
        f();
    } catch (...) {
        reportUnhandledError();
    }
}
} // namespace

bool CommandButton::event(QEvent* e) { return guarded([&] { return QPushButton::event(e); }, true); }
bool CheckBox::event(QEvent* e) { return guarded([&] { return QCheckBox::event(e); }, true); }
bool OptionButton::event(QEvent* e) { return guarded([&] { return QRadioButton::event(e); }, true); }
bool TextBox::event(QEvent* e) { return guarded([&] { return QLineEdit::event(e); }, true); }
bool TextArea::event(QEvent* e) {
    // Tab moves the focus on (tabChangesFocus); Ctrl+Tab types the tab.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::ControlModifier) {
            if (!isReadOnly()) insertPlainText(QStringLiteral("\t"));
            k->accept();
            return true;
        }
    }
    return guarded([&] { return QPlainTextEdit::event(e); }, true);
}
bool ScrollBar::event(QEvent* e) { return guarded([&] { return QScrollBar::event(e); }, true); }
bool ListBox::event(QEvent* e) {
    ++inputDepth_;
    const bool handled = guarded([&] { return QListWidget::event(e); }, true);
    inputHandled();
    return handled;
}
bool ListBox::viewportEvent(QEvent* e) {
    ++inputDepth_;
    const bool handled = guarded([&] { return QListWidget::viewportEvent(e); }, true);
    inputHandled();
    return handled;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }
std::string ss(const QString& s) { return s.toStdString(); }

QString mnemonicText(std::string_view caption) {
    // Qt marks access keys with "&" too, on buttons, check boxes and menus,
    // but underlines the letter after every mark; a label without a buddy
    // shows the "&", so labels strip them all (Label::setCaption).
    const QString in = qs(caption);
    QString out;
    bool keyMarked = false;
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] != '&' || i + 1 == in.size()) {
            out += in[i];
        } else if (in[i + 1] == '&') {
            out += "&&";
            ++i;
        } else if (!keyMarked) {
            out += '&';
            keyMarked = true;
        }
    }
    return out;
}

std::string captionShown(const std::string& caption, const QString& text) {
    return text == mnemonicText(caption) ? caption : ss(text);
}

QString withoutAccessMarks(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            out += text[++i];
        } else {
            out += text[i];
        }
    }
    return out;
}

namespace {

[[noreturn]] void badIndex(const QObject* o) { raiseRuntimeError(381, ss(o->objectName())); }
[[noreturn]] void badValue(const QObject* o) { raiseRuntimeError(errInvalidPropertyValue, ss(o->objectName())); }

// CR LF in the suite's text, LF inside Qt's editors.
QString toEditor(std::string_view text) {
    QString t = qs(text);
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}
std::string fromEditor(const QString& t) {
    QString out = t;
    out.replace("\n", "\r\n");
    return ss(out);
}
// Characters of the editor's text before a position given in the suite's
// text (each line end counts two there, one here), and back.
int editorPos(const QString& editorText, int vbPos) {
    int pos = 0, vb = 0;
    while (pos < editorText.size() && vb < vbPos) {
        vb += editorText[pos] == '\n' ? 2 : 1;
        ++pos;
    }
    return pos;
}
int vbPos(const QString& editorText, int pos) {
    int vb = 0;
    for (int i = 0; i < pos && i < editorText.size(); ++i) vb += editorText[i] == '\n' ? 2 : 1;
    return vb;
}
} // namespace

// ---- CommandButton
CommandButton::CommandButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CommandButton::Click);
}
CommandButton::CommandButton(const QString& caption, QWidget* parent) : CommandButton(parent) {
    setCaption(ss(caption));
}
void CommandButton::setCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setText(mnemonicText(caption));
}
void CommandButton::setValue(bool value) {
    if (value) emit Click();
}
void CommandButton::setDefault(bool on) {
    default_ = on;
    QPushButton::setDefault(on);
}

// ---- CheckBox
CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    connect(this, &QCheckBox::clicked, this, &CheckBox::Click);
}
CheckBox::CheckBox(const QString& caption, QWidget* parent) : CheckBox(parent) { setCaption(ss(caption)); }
void CheckBox::setCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setText(mnemonicText(caption));
}
int CheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return vbChecked;
    case Qt::PartiallyChecked: return vbGrayed;
    default: return vbUnchecked;
    }
}
void CheckBox::setValue(int value) {
    if (value < 0 || value > 2) badValue(this);
    if (value == Value()) return;
    if (value == vbGrayed) setTristate(true);
    setCheckState(value == vbChecked ? Qt::Checked : value == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    emit Click();
}

// ---- OptionButton
OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent) {
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (on) emit Click();
    });
}
OptionButton::OptionButton(const QString& caption, QWidget* parent) : OptionButton(parent) { setCaption(ss(caption)); }
void OptionButton::setCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setText(mnemonicText(caption));
}
void OptionButton::setValue(bool value) {
    if (value) {
        setChecked(true); // toggled raises Click when it was clear
    } else if (isChecked()) {
        setAutoExclusive(false);
        setChecked(false);
        setAutoExclusive(true);
    }
}

// ---- Label
Label::Label(QWidget* parent) : QLabel(parent) {}
Label::Label(const QString& caption, QWidget* parent) : Label(parent) { setCaption(ss(caption)); }
void Label::setCaption(std::string_view caption) {
    caption_ = std::string(caption);
    std::string shown = caption_;
    if (property("dzFontName").toString().compare("Symbol", Qt::CaseInsensitive) == 0) shown = symbolText(shown);
    setText(useMnemonic_ ? withoutAccessMarks(qs(shown)) : qs(shown));
}
void Label::setUseMnemonic(bool on) {
    useMnemonic_ = on;
    std::string keep = caption_;
    setCaption(keep);
}
void Label::setAlignment(int a) {
    alignment_ = a;
    Qt::Alignment h = a == 1 ? Qt::AlignRight : a == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    QLabel::setAlignment(h | Qt::AlignTop);
}
void Label::setBorderStyle(int style) {
    setFrameStyle(style ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}
void Label::setBackStyle(int style) { setAutoFillBackground(style != 0); }
void Label::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) guardedVoid([&] { emit Click(); });
}
void Label::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    guardedVoid([&] { emit DblClick(); });
}

// ---- Frame
Frame::Frame(QWidget* parent) : QGroupBox(parent) {}
Frame::Frame(const QString& caption, QWidget* parent) : QGroupBox(parent) { setCaption(ss(caption)); }
void Frame::setCaption(std::string_view caption) {
    caption_ = std::string(caption);
    setTitle(mnemonicText(caption));
}

// ---- TextBox
TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &TextBox::Change);
}
void TextBox::setText(std::string_view text) { QLineEdit::setText(qs(text)); }
int TextBox::SelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
int TextBox::SelLength() const { return hasSelectedText() ? static_cast<int>(selectedText().size()) : 0; }
std::string TextBox::SelText() const { return ss(selectedText()); }
void TextBox::setSelStart(int start) {
    if (start < 0) badValue(this);
    deselect();
    setCursorPosition(std::min<int>(start, static_cast<int>(text().size())));
}
void TextBox::setSelLength(int length) {
    if (length < 0) badValue(this);
    int start = SelStart();
    int len = std::min<int>(length, static_cast<int>(text().size()) - start);
    if (len <= 0) {
        deselect();
        setCursorPosition(start);
    } else {
        setSelection(start, len);
    }
}
void TextBox::setSelText(std::string_view t) { insert(qs(t)); }

// ---- TextArea
TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TextArea::Change);
}
std::string TextArea::Text() const { return fromEditor(toPlainText()); }
void TextArea::setText(std::string_view text) { setPlainText(toEditor(text)); }
int TextArea::SelStart() const { return vbPos(toPlainText(), textCursor().selectionStart()); }
int TextArea::SelLength() const {
    QString t = toPlainText();
    auto c = textCursor();
    return vbPos(t, c.selectionEnd()) - vbPos(t, c.selectionStart());
}
std::string TextArea::SelText() const {
    QString sel = textCursor().selectedText();
    sel.replace(QChar::ParagraphSeparator, '\n');
    return fromEditor(sel);
}
void TextArea::setSelStart(int start) {
    if (start < 0) badValue(this);
    auto c = textCursor();
    c.setPosition(editorPos(toPlainText(), start));
    setTextCursor(c);
}
void TextArea::setSelLength(int length) {
    if (length < 0) badValue(this);
    QString t = toPlainText();
    auto c = textCursor();
    int start = c.selectionStart();
    int end = editorPos(t, vbPos(t, start) + length);
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
}
void TextArea::setSelText(std::string_view t) { textCursor().insertText(toEditor(t)); }

// ---- ListBox
ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { selectionMoved(true); });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] { selectionMoved(false); });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { emit DblClick(); });
}
void ListBox::selectionMoved(bool currentRow) {
    if (quiet_) return;
    if (inputDepth_ > 0) {
        // A click makes the row current first and selects it afterwards; a
        // ctrl-click may change the selection alone.
        clickPending_ = true;
    } else if (currentRow) {
        emit Click();
    }
}
void ListBox::inputHandled() {
    if (--inputDepth_ > 0 || !clickPending_) return;
    clickPending_ = false;
    guardedVoid([&] { emit Click(); });
}
void ListBox::checkIndex(int index) const {
    if (index < 0 || index >= count()) badIndex(this);
}
int ListBox::sortedPlace(const QString& text) const {
    int lo = 0, hi = count();
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (QString::compare(item(mid)->text(), text, Qt::CaseInsensitive) <= 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}
void ListBox::AddItem(std::string_view text, int index) {
    QString t = qs(text);
    if (index > count() || index < -1) badValue(this);
    int at = index >= 0 ? index : (sorted_ ? sortedPlace(t) : count());
    quiet_ = true;
    auto* it = new QListWidgetItem(t);
    it->setData(Qt::UserRole, 0);
    insertItem(at, it);
    quiet_ = false;
    newIndex_ = at;
}
void ListBox::RemoveItem(int index) {
    checkIndex(index);
    quiet_ = true;
    delete takeItem(index);
    quiet_ = false;
}
void ListBox::Clear() {
    quiet_ = true;
    clear();
    quiet_ = false;
    newIndex_ = -1;
}
std::string ListBox::List(int index) const {
    if (index < 0 || index >= count()) return {}; // the original answers "" past the end
    return ss(item(index)->text());
}
void ListBox::setList(int index, std::string_view text) {
    checkIndex(index);
    item(index)->setText(qs(text));
}
std::int32_t ListBox::ItemData(int index) const {
    checkIndex(index);
    return item(index)->data(Qt::UserRole).toInt();
}
void ListBox::setItemData(int index, std::int32_t data) {
    checkIndex(index);
    item(index)->setData(Qt::UserRole, data);
}
int ListBox::ListIndex() const { return currentRow(); }
void ListBox::setListIndex(int index) {
    if (index < -1 || index >= count()) badValue(this);
    int before = currentRow();
    quiet_ = true;
    if (index == -1) {
        setCurrentRow(-1);
        clearSelection();
    } else {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    quiet_ = false;
    if (index != -1 || before != -1) emit Click();
}
std::string ListBox::Text() const {
    auto* it = currentItem();
    return it ? ss(it->text()) : std::string();
}
bool ListBox::Selected(int index) const {
    checkIndex(index);
    return item(index)->isSelected();
}
void ListBox::setSelected(int index, bool on) {
    checkIndex(index);
    if (multiSelect_ == vbMultiSelectNone) {
        if (on) setListIndex(index);
        else if (currentRow() == index) item(index)->setSelected(false);
        return;
    }
    item(index)->setSelected(on);
}
int ListBox::SelCount() const { return static_cast<int>(selectedItems().size()); }
int ListBox::TopIndex() const {
    auto idx = indexAt(QPoint(1, 1));
    return idx.isValid() ? idx.row() : (count() ? 0 : -1);
}
void ListBox::setTopIndex(int index) {
    checkIndex(index);
    scrollToItem(item(index), QAbstractItemView::PositionAtTop);
}
void ListBox::setSorted(bool on) {
    sorted_ = on;
    if (on) {
        quiet_ = true;
        sortItems(Qt::AscendingOrder);
        quiet_ = false;
    }
}
void ListBox::setMultiSelect(int mode) {
    multiSelect_ = mode;
    setSelectionMode(mode == vbMultiSelectSimple     ? QAbstractItemView::MultiSelection
                     : mode == vbMultiSelectExtended ? QAbstractItemView::ExtendedSelection
                                                     : QAbstractItemView::SingleSelection);
}
void ListBox::focusInEvent(QFocusEvent* e) {
    // Qt makes the first item current when a list without one gets the
    // focus; the original selects nothing until the user does.
    bool none = currentRow() < 0;
    quiet_ = true;
    QListWidget::focusInEvent(e);
    if (none && currentRow() >= 0) {
        setCurrentRow(-1);
        clearSelection();
    }
    quiet_ = false;
}

// ---- ComboBox
ComboBox::ComboBox(QWidget* parent) : ComboBox(vbComboDropdown, parent) {}
ComboBox::ComboBox(int style, QWidget* parent) : QComboBox(parent) {
    setStyle(style);
    setInsertPolicy(QComboBox::NoInsert);
    // Only the user's choice in the list raises activated.
    connect(this, &QComboBox::activated, this, [this](int) {
        if (!quiet_) guardedVoid([&] { emit Click(); });
    });
}
void ComboBox::setStyle(int style) {
    style_ = style;
    bool editable = style != vbComboDropdownList;
    if (editable != isEditable()) {
        setEditable(editable);
        if (editable && lineEdit()) {
            connect(lineEdit(), &QLineEdit::textEdited, this,
                    [this](const QString&) { guardedVoid([&] { emit Change(); }); });
            lineEdit()->setReadOnly(locked_);
        }
    }
}
void ComboBox::checkIndex(int index) const {
    if (index < 0 || index >= count()) badIndex(this);
}
void ComboBox::AddItem(std::string_view text, int index) {
    QString t = qs(text);
    if (index > count() || index < -1) badValue(this);
    int at = index;
    if (at < 0) {
        at = count();
        if (sorted_) {
            int lo = 0, hi = count();
            while (lo < hi) {
                int mid = (lo + hi) / 2;
                if (QString::compare(itemText(mid), t, Qt::CaseInsensitive) <= 0) lo = mid + 1;
                else hi = mid;
            }
            at = lo;
        }
    }
    quiet_ = true;
    QString keep = isEditable() ? currentText() : QString();
    int keepIndex = currentIndex();
    insertItem(at, t, 0);
    // Adding never selects: the original leaves ListIndex and the text alone.
    if (keepIndex < 0) {
        setCurrentIndex(-1);
        if (isEditable()) setEditText(keep);
    }
    quiet_ = false;
    newIndex_ = at;
}
void ComboBox::RemoveItem(int index) {
    checkIndex(index);
    quiet_ = true;
    removeItem(index);
    quiet_ = false;
}
void ComboBox::Clear() {
    quiet_ = true;
    clear();
    if (isEditable()) setEditText(QString());
    quiet_ = false;
    newIndex_ = -1;
}
std::string ComboBox::List(int index) const {
    if (index < 0 || index >= count()) return {};
    return ss(itemText(index));
}
void ComboBox::setList(int index, std::string_view text) {
    checkIndex(index);
    setItemText(index, qs(text));
}
std::int32_t ComboBox::ItemData(int index) const {
    checkIndex(index);
    return itemData(index).toInt();
}
void ComboBox::setItemData(int index, std::int32_t data) {
    checkIndex(index);
    QComboBox::setItemData(index, data);
}
void ComboBox::setListIndex(int index) {
    if (index < -1 || index >= count()) badValue(this);
    quiet_ = true;
    setCurrentIndex(index);
    if (index == -1 && isEditable()) setEditText(QString());
    quiet_ = false;
    emit Click();
}
std::string ComboBox::Text() const { return ss(currentText()); }
void ComboBox::setText(std::string_view text) {
    QString t = qs(text);
    if (!isEditable()) {
        int i = findText(t, Qt::MatchFixedString);
        if (i < 0) raiseRuntimeError(383, ss(objectName()), "'Text' property is read-only");
        if (i != currentIndex()) setListIndex(i);
        return;
    }
    quiet_ = true;
    setEditText(t);
    quiet_ = false;
    emit Change();
}
int ComboBox::SelStart() const {
    auto* le = lineEdit();
    if (!le) return 0;
    return le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
}
int ComboBox::SelLength() const {
    auto* le = lineEdit();
    return le && le->hasSelectedText() ? static_cast<int>(le->selectedText().size()) : 0;
}
void ComboBox::setSelStart(int start) {
    if (auto* le = lineEdit()) {
        le->deselect();
        le->setCursorPosition(start);
    }
}
void ComboBox::setSelLength(int length) {
    if (auto* le = lineEdit()) {
        int start = SelStart();
        if (length <= 0) le->deselect();
        else le->setSelection(start, length);
    }
}
void ComboBox::setSorted(bool on) {
    sorted_ = on;
    if (on) {
        quiet_ = true;
        model()->sort(0);
        quiet_ = false;
    }
}
void ComboBox::setLocked(bool on) {
    locked_ = on;
    if (lineEdit()) lineEdit()->setReadOnly(on);
}
void ComboBox::showPopup() {
    if (locked_) return;
    emit DropDown();
    QComboBox::showPopup();
}

// ---- ScrollBar
ScrollBar::ScrollBar(Qt::Orientation o, QWidget* parent) : QScrollBar(o, parent) {
    setSingleStep(1);
    setPageStep(1);
    applyRange(0);
    connect(this, &QScrollBar::valueChanged, this, [this](int) {
        if (!quiet_ && !isSliderDown()) emit Change();
    });
    connect(this, &QScrollBar::sliderMoved, this, [this](int) { guardedVoid([&] { emit Scroll(); }); });
    connect(this, &QScrollBar::sliderReleased, this, [this] { guardedVoid([&] { emit Change(); }); });
}
void ScrollBar::applyRange(int keep) {
    sign_ = min_ <= max_ ? 1 : -1;
    quiet_ = true;
    QScrollBar::setRange(sign_ * min_, sign_ * max_);
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    QScrollBar::setValue(sign_ * std::clamp(keep, lo, hi));
    quiet_ = false;
}
void ScrollBar::setMin(int v) {
    int keep = Value();
    min_ = v;
    applyRange(keep);
    if (Value() != keep) emit Change();
}
void ScrollBar::setMax(int v) {
    int keep = Value();
    max_ = v;
    applyRange(keep);
    if (Value() != keep) emit Change();
}
void ScrollBar::setRange(int mn, int mx) {
    int keep = Value();
    min_ = mn;
    max_ = mx;
    applyRange(keep);
    if (Value() != keep) emit Change();
}
int ScrollBar::Value() const { return sign_ * QScrollBar::value(); }
void ScrollBar::setValue(int v) {
    if (v < std::min(min_, max_) || v > std::max(min_, max_)) badValue(this);
    if (v == Value()) return;
    quiet_ = true;
    QScrollBar::setValue(sign_ * v);
    quiet_ = false;
    emit Change();
}

// ---- UpDown
UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setAutoRepeat(true);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setAutoRepeat(true);
    for (auto* b : {up_, down_}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { guardedVoid([&] { clickUp(); }); });
    connect(down_, &QToolButton::clicked, this, [this] { guardedVoid([&] { clickDown(); }); });
}
void UpDown::setValue(int v) {
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (v < lo || v > hi) raiseRuntimeError(errInvalidPropertyValue, ss(objectName()));
    bool changed = v != value_;
    value_ = v;
    if (buddy_) buddy_->setText(QString::number(value_));
    if (changed) emit Change();
}
void UpDown::setBuddy(QLineEdit* buddy) {
    buddy_ = buddy;
    if (buddy_) buddy_->setText(QString::number(value_));
}
void UpDown::step(int direction) {
    if (buddy_) {
        bool ok = false;
        int typed = buddy_->text().trimmed().toInt(&ok);
        int lo = std::min(min_, max_), hi = std::max(min_, max_);
        if (ok) value_ = std::clamp(typed, lo, hi);
    }
    // Up moves towards Max, whichever way round Min and Max lie.
    int towardsMax = max_ >= min_ ? 1 : -1;
    long next = static_cast<long>(value_) + static_cast<long>(direction) * towardsMax * increment_;
    int lo = std::min(min_, max_), hi = std::max(min_, max_);
    if (next > hi) next = wrap_ ? lo : hi;
    if (next < lo) next = wrap_ ? hi : lo;
    bool changed = next != value_;
    value_ = static_cast<int>(next);
    if (buddy_) buddy_->setText(QString::number(value_));
    if (changed) emit Change();
}
void UpDown::clickUp() {
    step(1);
    emit UpClick();
}
void UpDown::clickDown() {
    step(-1);
    emit DownClick();
}

// ---- PictureBox
PictureBox::PictureBox(QWidget* parent) : QFrame(parent) { setBorderStyle(1); }
void PictureBox::LoadPicture(std::string_view winPath) {
    if (winPath.empty()) {
        picture_ = QPixmap();
        update();
        return;
    }
    QString host = QString::fromStdString(hostPathOf(winPath));
    if (!QFile::exists(host)) raiseRuntimeError(errFileNotFound, ss(objectName()));
    QPixmap p;
    if (!p.load(host)) raiseRuntimeError(481, ss(objectName()), "Invalid picture");
    setPicture(p);
}
void PictureBox::setPicture(const QPixmap& p) {
    picture_ = p;
    if (autoSize_ && !p.isNull()) resize(p.size() + QSize(2 * frameWidth(), 2 * frameWidth()));
    update();
}
void PictureBox::setBorderStyle(int style) {
    setFrameStyle(style ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}
void PictureBox::setAutoSize(bool on) {
    autoSize_ = on;
    setPicture(picture_);
}
void PictureBox::Cls() {
    picture_ = QPixmap();
    update();
}
void PictureBox::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (picture_.isNull()) return;
    QPainter p(this);
    p.drawPixmap(contentsRect().topLeft(), picture_);
}
void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) guardedVoid([&] { emit Click(); });
}
void PictureBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QFrame::mouseDoubleClickEvent(e);
    guardedVoid([&] { emit DblClick(); });
}

// ---- Timer
Timer::Timer(QObject* parent) : QObject(parent) {
    // A tick comes from the event loop: a failing handler must not unwind
    // into it.
    connect(&timer_, &QTimer::timeout, this, [this] {
        try {
            emit Tick();
        } catch (...) {
            timer_.stop();
            reportUnhandledError();
        }
    });
}
Timer::Timer(std::string_view name, QObject* parent) : Timer(parent) { setObjectName(qs(name)); }
void Timer::setInterval(int ms) {
    if (ms < 0 || ms > 65535) raiseRuntimeError(errInvalidPropertyValue, ss(objectName()));
    interval_ = ms;
    restart();
}
void Timer::setEnabled(bool on) {
    enabled_ = on;
    restart();
}
void Timer::restart() {
    timer_.stop();
    if (enabled_ && interval_ > 0) timer_.start(interval_);
}
void Timer::fire() { emit Tick(); }

} // namespace dz::forms
