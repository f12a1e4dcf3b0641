/*
 * Keeps a text box and a list in step and reports the user's actions as events. Typing runs
 * through onTextChange, which selects the first item beginning with the text; clicks and arrow
 * keys go the other way and copy an item's text into the box. An event filter on the box, the list
 * and the list's viewport passes keys, mouse and focus changes to filter, which trims and checks
 * the text. Items count from 0 here but from 1 in the list widget, so each call crossing that
 * border shifts the index by one.
 */
#include "Pickwell/TextSelector.h"

#include "Pickwell/Library.h"
#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

using dz::com::Variant;
namespace rt = dz::rt;
namespace fm = dz::forms;

namespace pickwell {

namespace {

class Surface final : public QWidget {
public:
    explicit Surface(TextSelector* owner) : owner_(owner) {}

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        guarded([&] { owner_->layout(); });
    }

private:
    TextSelector* owner_;
};

class Filter final : public QObject {
public:
    Filter(TextSelector* owner, QObject* parent) : QObject(parent), owner_(owner) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        // Set only once filter has returned, so an event whose handling is cut short still goes on
        // to its widget.
        bool eaten = false;
        guarded([&] { eaten = owner_->filter(o, e); });
        return eaten;
    }

private:
    TextSelector* owner_;
};

Variant i16(int v) { return Variant(static_cast<std::int16_t>(v)); }

// -42 stands for an omitted index, and List and ItemData turn it into the current selection. Other
// negative values reach them unchanged and give an empty text or 0.
int optionalIndex(std::vector<Variant>& a, std::size_t at) {
    if (a.size() <= at || a[at].isMissing()) return -42;
    return a[at].toInt16();
}

// The first n characters of UTF-8 text, and its length in characters.
std::size_t charCount(std::string_view s) {
    std::size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped: "é" is C3 A9, of which only
    // C3 counts, giving 1.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Stops at the first byte of character n + 1, so a character is never cut in half. For "éa" and n
// = 1 the loop breaks at byte 2 and returns both bytes of "é". A text with fewer than n characters
// comes back whole.
std::string leftChars(std::string_view s, std::size_t n) {
    std::size_t i = 0, seen = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == n) break;
            ++seen;
        }
    }
    return std::string(s.substr(0, i));
}

} // namespace

TextSelector::TextSelector() : ControlObject(&liveObjects()) {
    auto* surface = new Surface(this);
    widget_ = surface;
    text_ = new fm::TextBox(surface);
    list_ = new fm::ListView(surface);
    text_->setObjectName("TextBox");
    list_->setObjectName("ItemList");
    list_->addColumn("", 1440);
    list_->setHeaderHidden(true);
    QWidget::setTabOrder(text_, list_);
    surface->resize(fm::twipsToPixels(2400), fm::twipsToPixels(1800));
    // Qt holds back the resize event of a hidden widget until it is shown, so the children are
    // placed here directly.
    layout();

    // The filter is a child of the surface and goes away with it, as do the connections below,
    // which use the surface as their context.
    auto* f = new Filter(this, surface);
    text_->installEventFilter(f);
    list_->installEventFilter(f);
    // An item view receives mouse events on its viewport but keys and focus on itself, so both
    // need the filter.
    list_->viewport()->installEventFilter(f);
    QObject::connect(text_, &fm::TextBox::Change, surface, [this] { onTextChange(); });
    QObject::connect(list_, &fm::ListView::DblClick, surface, [this] { RaiseEvent(2, "DblClick"); });
}

// If the host's parent widget has already destroyed the surface, the QPointer is null and the
// delete does nothing.
TextSelector::~TextSelector() { delete widget_.data(); }

// Creates nothing: the widget dates from the constructor and is only moved under the host's
// parent, which then owns it too. Changing the parent hides a widget, hence the show() afterwards.
QWidget* TextSelector::CreateWidget(QWidget* parent) noexcept {
    if (!widget_) return nullptr;
    widget_->setParent(parent);
    widget_->show();
    return widget_;
}

// These values must agree with the defaults given in ReadProperties and WriteProperties. The
// method is noexcept, so an exception leaving setEnabled would end the process if it were not
// caught.
void TextSelector::InitProperties() noexcept {
    autoExtend_ = true;
    autoSelectAll_ = false;
    insertKeyEnabled_ = true;
    deleteKeyEnabled_ = true;
    validateOnEnter_ = true;
    try {
        setEnabled(true);
    } catch (...) {
    }
}

dz::com::HRESULT TextSelector::ReadProperties(const fm::PropertyBag& bag, dz::com::ExcepInfo*) noexcept {
    // Each property is read under its own try, so one bad value does not cost the others theirs.
    auto read = [&](const char* key, bool def) {
        try {
            return bag.ReadProperty(key, Variant(def)).toBool();
        } catch (...) {
            return def; // a mistyped value takes the default
        }
    };
    autoExtend_ = read("AutoExtend", true);
    autoSelectAll_ = read("AutoSelectAll", false);
    insertKeyEnabled_ = read("InsertKeyEnabled", true);
    deleteKeyEnabled_ = read("DeleteKeyEnabled", true);
    validateOnEnter_ = read("ValidateOnEnter", true);
    try {
        // Enabled has no field of its own; its state lives in the widgets. If setting it fails,
        // the five flags above have already been taken over.
        setEnabled(read("Enabled", true));
    } catch (...) {
        return dz::com::E_FAIL;
    }
    return dz::com::S_OK;
}

dz::com::HRESULT TextSelector::WriteProperties(fm::PropertyBag& bag) noexcept {
    try {
        bag.WriteProperty("AutoExtend", Variant(autoExtend_), Variant(true));
        bag.WriteProperty("AutoSelectAll", Variant(autoSelectAll_), Variant(false));
        bag.WriteProperty("InsertKeyEnabled", Variant(insertKeyEnabled_), Variant(true));
        bag.WriteProperty("DeleteKeyEnabled", Variant(deleteKeyEnabled_), Variant(true));
        bag.WriteProperty("ValidateOnEnter", Variant(validateOnEnter_), Variant(true));
        // An exception at this point or earlier gives E_FAIL, though some properties may already
        // be in the bag.
        bag.WriteProperty("Enabled", Variant(Enabled()), Variant(true));
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

// ---- items

std::string TextSelector::itemText(int i) const {
    // The value -1 for no selection is caught here too, so a caller may pass ListIndex() without
    // checking it.
    if (!list_ || i < 0 || i >= list_->ListCount()) return {};
    return list_->itemText(i + 1);
}

// Ignores case and counts characters, not bytes. With the items "Blue" and "Black", "bl" gives
// index 0 and Abbreviation, while "BLACK" gives 1 and Exact. The search ends at the first hit,
// even if a later item would fit exactly. An empty text matches nothing, and index is then -1.
TextSelector::Match TextSelector::match(const std::string& t, int* index) const {
    *index = -1;
    if (t.empty() || !list_) return None;
    const std::string key = rt::UCase(t);
    const std::size_t n = charCount(t);
    for (int i = 0; i < list_->ListCount(); ++i) {
        const std::string item = itemText(i);
        // leftChars returns a shorter item whole, so the count makes sure that n characters were
        // really there to compare.
        if (rt::UCase(leftChars(item, n)) == key && charCount(item) >= n) {
            *index = i;
            return charCount(item) <= n ? Exact : Abbreviation;
        }
    }
    return None;
}

void TextSelector::select(int i) {
    if (!list_) return;
    // The widget uses 0 for no selection, so -1 becomes 0 and item 2 becomes 3.
    list_->setSelectedIndex(i < 0 ? 0 : i + 1);
}

// Refuses a text that match finds as Exact: the existing item is selected, keeps its own data, and
// the result is false. newIndex_ changes only when an item is really added. An empty item is never
// refused, because match answers None for it.
bool TextSelector::AddItem(const std::string& item, std::int32_t itemData) {
    const std::string trimmed = rt::Trim(item);
    int found;
    if (match(trimmed, &found) == Exact) {
        select(found);
        return false;
    }
    const int at = list_->addItem(trimmed);
    // Each item carries one sub-item, which the single column never shows.
    list_->topLevelItem(at - 1)->setText(1, "Subitem");
    // The item data is kept as decimal text in the item's tag, and ItemData turns it back into a
    // number.
    list_->setTag(at, std::to_string(itemData));
    newIndex_ = static_cast<std::int16_t>(at - 1);
    return true;
}

// The widget's 0 for no selection becomes -1, which is also the answer when there is no list.
std::int16_t TextSelector::ListIndex() const { return list_ ? static_cast<std::int16_t>(list_->SelectedIndex() - 1) : -1; }

// An index out of range clears both the selection and the box instead of failing: with three
// items, 3 and -1 both do so.
void TextSelector::setListIndex(std::int16_t n) {
    if (n >= 0 && n < ListCount()) {
        select(n);
        text_->setText(itemText(n));
    } else {
        select(-1);
        text_->setText("");
    }
}

std::int32_t TextSelector::ListCount() const { return list_ ? list_->ListCount() : 0; }

std::string TextSelector::Text() const { return text_ ? text_->Text() : std::string(); }

void TextSelector::setText(const std::string& text) {
    if (text_) text_->setText(text);
}

void TextSelector::Clear() {
    if (list_) list_->Clear();
}

bool TextSelector::TextMatchesSelection() const {
    const int i = ListIndex();
    // Compares the whole text without regard to case. Nothing is trimmed, so a trailing blank in
    // the box makes the answer false.
    return i >= 0 && rt::UCase(itemText(i)) == rt::UCase(Text());
}

void TextSelector::SelectCurrentItem() {
    const int i = ListIndex();
    if (i >= 0) setText(itemText(i));
}

void TextSelector::SelectAll() {
    // Takes the length of the Qt string, in the units setSelection expects. Text() returns UTF-8,
    // whose byte count is larger once there are accented letters.
    if (text_) text_->setSelection(0, static_cast<int>(text_->text().size()));
}

std::string TextSelector::List(int index) const {
    if (index == -42) index = ListIndex();
    return itemText(index);
}

std::int32_t TextSelector::ItemData(int index) const {
    if (index == -42) index = ListIndex();
    // Reading past either end gives 0, which a caller cannot tell from a stored 0. setItemData
    // throws in the same case.
    if (index < 0 || index >= ListCount()) return 0;
    return static_cast<std::int32_t>(rt::Val(list_->Tag(index + 1)));
}

void TextSelector::setItemData(int index, std::int32_t value) {
    // Any negative index means the current selection here, not just -42. The error below is raised
    // if nothing is selected and also if the index is at or beyond ListCount().
    if (index < 0) index = ListIndex();
    if (index < 0 || index >= ListCount())
        throw dz::com::Error(static_cast<std::int32_t>(0x80040000), "TextSelector",
                             "Attempt to set ItemData for current selection when no item currently selected.");
    list_->setTag(index + 1, std::to_string(value));
}

// Expects an index from 0 and checks no range itself; 0 removes the widget's item 1.
void TextSelector::RemoveItem(std::int16_t index) { list_->Remove(index + 1); }

// Returns the first item carrying the value, or -1, in which case selection and box stay as they
// were. With selectItem set, list and box are both updated.
std::int16_t TextSelector::FindByItemData(std::int32_t itemData, bool selectItem) {
    for (int i = 0; i < ListCount(); ++i) {
        if (ItemData(i) != itemData) continue;
        if (selectItem) {
            select(i);
            setText(itemText(i));
        }
        return static_cast<std::int16_t>(i);
    }
    return -1;
}

// WA_ForceDisabled is set only when the box itself was disabled. isEnabled() would also be false
// under a disabled parent, and WriteProperties would then save that as the control's own state.
bool TextSelector::Enabled() const { return text_ && !text_->testAttribute(Qt::WA_ForceDisabled); }

void TextSelector::setEnabled(bool on) {
    if (text_) text_->setEnabled(on);
    if (list_) list_->setEnabled(on);
}

void TextSelector::SelectFromTextBox() {
    int i;
    // With no match the earlier selection stays, so the list can show an item that the box no
    // longer names; TextMatchesSelection tells the two cases apart.
    if (match(Text(), &i) == None) return;
    // While this is false, listClick leaves the box alone, so a selection that came from typing
    // cannot overwrite the unfinished text.
    listToText_ = false;
    select(i);
    listToText_ = true;
}

// ---- the text check

void TextSelector::trimText() {
    const std::string t = Text();
    const std::string trimmed = rt::Trim(t);
    // Writes the box only if trimming changed something, which spares an already trimmed text a
    // needless update.
    if (trimmed != t) setText(trimmed);
}

void TextSelector::caretToEnd() {
    if (text_) text_->setCursorPosition(static_cast<int>(text_->text().size()));
}

// The cause is handed on unchanged to the events: -1 from Validate, 0 on leaving the control, 13
// for Enter and 45 for Insert.
void TextSelector::CheckText(int cause) {
    trimText();
    const std::string t = Text();
    if (t.empty()) {
        std::vector<Variant> args{i16(cause)};
        RaiseEvent(3, "NoText", args);
        return;
    }
    int i;
    switch (match(t, &i)) {
    // An exact match raises nothing and leaves the letter case as typed.
    case Exact: break;
    case Abbreviation:
        // With "Blue" in the list and "bl" in the box, autoExtend_ completes the text to "Blue"
        // without raising Abbreviated. Otherwise the box stays as it is and the host gets the
        // text, the index and the cause.
        if (autoExtend_) {
            select(i);
            setText(itemText(i));
        } else {
            RaiseEvent(4, "Abbreviated", {Variant(t), i16(i), i16(cause)});
        }
        break;
    case None: RaiseEvent(5, "Unrecognised", {Variant(t), i16(cause)}); break;
    }
}

void TextSelector::onTextChange() {
    // The selection is updated before the event, so a handler of Change already finds the matching
    // item selected.
    SelectFromTextBox();
    RaiseEvent(8, "Change");
}

void TextSelector::listClick() {
    const int i = ListIndex();
    if (i >= 0 && listToText_) setText(itemText(i));
    // setFocus delivers FocusIn to filter before it returns. The flag keeps a click in the list
    // from raising EmptyOnArrival, so it must be set and cleared around that call.
    arrivalFromList_ = true;
    if (text_ && text_->isVisible()) text_->setFocus(Qt::MouseFocusReason); // a hidden box cannot take it: ignored
    arrivalFromList_ = false;
    caretToEnd();
    RaiseEvent(1, "Click");
}

void TextSelector::leaving(QWidget* newFocus) {
    // Moving between the box and the list is not leaving. A null newFocus, when no widget in the
    // application has the focus, does count and runs the check.
    if (newFocus == text_ || newFocus == list_ || newFocus == widget_) return;
    CheckText(0);
}

// Sees each event before its widget does. It returns true only for right-button events on the
// list's viewport, which the list then never receives; everything else travels on after being
// handled here.
bool TextSelector::filter(QObject* target, QEvent* e) {
    if (!text_ || !list_) return false;
    switch (e->type()) {
    case QEvent::FocusIn:
        if (target == text_) {
            trimText();
            // The trim comes first, so a box holding nothing but blanks counts as empty.
            if (Text().empty() && !arrivalFromList_) RaiseEvent(6, "EmptyOnArrival");
            if (autoSelectAll_) SelectAll();
        }
        return false;
    case QEvent::FocusOut: {
        if (target != text_ && target != list_) return false;
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Switching to another window or opening a popup menu takes the focus only for a while, so
        // the text is not checked then.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
        // Qt has already recorded the new focus widget when it sends FocusOut, so this names where
        // the focus is going.
        leaving(QApplication::focusWidget());
        return false;
    }
    case QEvent::KeyPress: {
        if (target != text_) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (fm::shiftOf(k->modifiers()) != 0) return false;
        // Qt has a separate code for Enter on the keypad; both keys are treated as Return.
        const int code = k->key() == Qt::Key_Enter ? fm::vbKeyReturn : fm::keyCodeOf(k->key());
        int i;
        switch (code) {
        case fm::vbKeyDelete:
            // Only asks the host to delete; the item stays unless the host removes it. An
            // abbreviation is not enough, the box must hold the full text.
            if (deleteKeyEnabled_ && match(Text(), &i) == Exact) RaiseEvent(7, "DeleteRequest", {i16(i)});
            break;
        case fm::vbKeyInsert:
            if (insertKeyEnabled_) {
                trimText();
                // An empty box is skipped, so Insert and Enter do not raise NoText. Leaving the
                // control or calling Validate does.
                if (!Text().empty()) CheckText(45);
            }
            break;
        case fm::vbKeyReturn:
            if (validateOnEnter_) {
                trimText();
                if (!Text().empty()) CheckText(13);
            }
            break;
        case fm::vbKeyUp:
            if (ListIndex() > 0) {
                setListIndex(static_cast<std::int16_t>(ListIndex() - 1));
                caretToEnd();
            }
            break;
        case fm::vbKeyDown:
            // With nothing selected the index is -1, so Down picks item 0. On the last item, or in
            // an empty list where -1 < -1 is false, nothing happens.
            if (ListIndex() < ListCount() - 1) {
                setListIndex(static_cast<std::int16_t>(ListIndex() + 1));
                caretToEnd();
            }
            break;
        case fm::vbKeyRight:
            if (text_->cursorPosition() >= text_->text().size()) fm::SendKeys("{TAB}");
            break;
        case fm::vbKeyLeft:
            // With text selected, Left has to collapse the selection first, so it does not leave
            // the box.
            if (!text_->hasSelectedText() && text_->cursorPosition() == 0) fm::SendKeys("+{TAB}");
            break;
        case fm::vbKeyBack:
            trimText();
            // The box has not yet acted on the key, so only a Backspace pressed when the box is
            // already blank moves back.
            if (Text().empty()) fm::SendKeys("+{TAB}");
            break;
        case fm::vbKeyPageUp:
        case fm::vbKeyPageDown:
        case fm::vbKeyHome:
        case fm::vbKeyEnd: {
            // Ordered by key code, where End comes before Home: 33 to 36 are PageUp, PageDown, End
            // and Home, so Home gives 36 - 33 = 3 and "{HOME}". The focus must move before the key
            // is sent again, so that it lands in the list.
            static const char* names[] = {"{PGUP}", "{PGDN}", "{END}", "{HOME}"};
            list_->setFocus(Qt::OtherFocusReason);
            fm::SendKeys(names[code - fm::vbKeyPageUp]);
            break;
        }
        default: break;
        }
        return false;
    }
    case QEvent::KeyRelease: {
        if (target != text_) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = fm::keyCodeOf(k->key());
        if (fm::shiftOf(k->modifiers()) == 0 && (code == fm::vbKeyUp || code == fm::vbKeyDown)) caretToEnd();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The right button does not move the selection.
        return target == list_->viewport() && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton;
    case QEvent::MouseButtonRelease: {
        if (target != list_->viewport()) return false;
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::RightButton) {
            const QPoint p = m->position().toPoint();
            QTreeWidgetItem* it = list_->itemAt(p);
            // A click below the last item hits nothing and is reported with index -1.
            const int index = it ? list_->indexOfTopLevelItem(it) : -1;
            RaiseEvent(9, "RightClick",
                       {i16(fm::shiftOf(m->modifiers())), Variant(static_cast<float>(fm::pixelsToTwips(p.x()))),
                        Variant(static_cast<float>(fm::pixelsToTwips(p.y()))), i16(index)});
            return true;
        }
        // The list moves its selection on the press, so by the release ListIndex() already gives
        // the clicked item.
        if (m->button() == Qt::LeftButton) listClick();
        return false;
    }
    default: return false;
    }
}

void TextSelector::layout() {
    if (!widget_ || !text_) return;
    const int w = fm::Width(widget_);
    const int h = fm::Height(widget_);
    fm::Move(text_, 0, 0, w, 285);
    // The height is read back because the box may not take exactly the 285 twips asked for. With a
    // control 1800 high and a box of 285, the list gets 1800 - 285 - 50 = 1465; the floor of 0
    // covers a control that is too short.
    const int th = fm::Height(text_);
    fm::Move(list_, 0, th, w, std::max(0, h - th - 50));
    list_->setColumnWidth(1, std::max(0, fm::Width(list_) - 300));
}

// ---- the member table

const dz::com::ClassMembers<TextSelector>& TextSelector::members() {
    using T = TextSelector;
    using dz::com::Guid;
    using dz::com::detail::checkCount;
    // Built once, on the first call, and shared by all instances. The reading and writing halves
    // of a property carry the same id.
    static const auto m = [] {
        dz::com::ClassMembers<T> t("TextSelector", kLibraryName);
        t.interfaces({Guid::fromString(kTextSelectorIid)})
            .method("Validate", 0x60030033, &T::Validate)
            .rawMethod("AddItem", 0x60030043,
                       [](T& s, std::vector<Variant>& a) {
                           if (a.empty()) dz::com::detail::raiseArgumentNotOptional();
                           if (a.size() > 2) dz::com::detail::raiseWrongArgumentCount();
                           const std::int32_t data = (a.size() < 2 || a[1].isMissing()) ? 0 : a[1].toInt32();
                           return Variant(s.AddItem(a[0].toString(), data));
                       })
            .getter("ListIndex", 0x68030031, &T::ListIndex)
            .letter("ListIndex", 0x68030031, &T::setListIndex)
            .getter("ListCount", 0x68030030, &T::ListCount)
            .rawGet("Text", 0x6803002F,
                    [](T& s, std::vector<Variant>& a) {
                        checkCount(a, 0);
                        return Variant(s.Text());
                    })
            .rawPut("Text", 0x6803002F,
                    [](T& s, std::vector<Variant>& a) {
                        checkCount(a, 1);
                        s.setText(a[0].toString());
                        return Variant();
                    })
            .field("AutoExtend", 0x6803002E, &T::autoExtend_)
            .rawGet("List", 0x6803002D,
                    [](T& s, std::vector<Variant>& a) {
                        if (a.size() > 1) dz::com::detail::raiseWrongArgumentCount();
                        return Variant(s.List(optionalIndex(a, 0)));
                    })
            .method("Clear", 0x60030045, &T::Clear)
            .method("TextMatchesSelection", 0x60030046, &T::TextMatchesSelection)
            .method("SelectCurrentItem", 0x60030048, &T::SelectCurrentItem)
            .method("SelectAll", 0x6003004A, &T::SelectAll)
            .rawGet("ItemData", 0x6803002C,
                    [](T& s, std::vector<Variant>& a) {
                        if (a.size() > 1) dz::com::detail::raiseWrongArgumentCount();
                        return Variant(s.ItemData(optionalIndex(a, 0)));
                    })
            .rawPut("ItemData", 0x6803002C,
                    [](T& s, std::vector<Variant>& a) {
                        // The index comes first and the assigned value last; neither may be left
                        // out.
                        checkCount(a, 2);
                        s.setItemData(a[0].toInt16(), a[1].toInt32());
                        return Variant();
                    })
            .rawGet("NewIndex", 0x6803002B,
                    [](T& s, std::vector<Variant>& a) {
                        checkCount(a, 0);
                        return Variant(s.NewIndex());
                    })
            .method("RemoveItem", 0x6003004B, &T::RemoveItem)
            .field("AutoSelectAll", 0x6803002A, &T::autoSelectAll_)
            .rawMethod("FindByItemData", 0x6003004C,
                       [](T& s, std::vector<Variant>& a) {
                           if (a.empty()) dz::com::detail::raiseArgumentNotOptional();
                           if (a.size() > 2) dz::com::detail::raiseWrongArgumentCount();
                           // An omitted second argument means true, so a search also selects what
                           // it finds unless told not to.
                           const bool sel = (a.size() < 2 || a[1].isMissing()) ? true : a[1].toBool();
                           return Variant(s.FindByItemData(a[0].toInt32(), sel));
                       })
            .getter("Enabled", 0x68030029, &T::Enabled)
            .letter("Enabled", 0x68030029, &T::setEnabled)
            .field("InsertKeyEnabled", 0x68030028, &T::insertKeyEnabled_)
            .field("DeleteKeyEnabled", 0x68030027, &T::deleteKeyEnabled_)
            .field("ValidateOnEnter", 0x68030026, &T::validateOnEnter_)
            .method("SelectFromTextBox", 0x60030053, &T::SelectFromTextBox);
        return t;
    }();
    return m;
}

} // namespace pickwell
