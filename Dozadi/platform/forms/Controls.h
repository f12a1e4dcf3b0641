// The standard controls of the suite's windows, on Qt widgets, with the
// behaviour the forms rely on:
//  - setting a list box's or combo box's ListIndex, an option button's or a
//    check box's Value, or a command button's Value in code raises Click, as
//    the user's click does (forms keep guard flags for exactly that);
//  - a list box raises Click when the user's click or key has moved its
//    selection, once ListIndex, Selected and SelCount hold the new state;
//  - list and combo boxes keep a 32-bit ItemData per item and can sort;
//  - text boxes give SelStart, SelLength and SelText; multi-line text uses
//    CR LF in Text();
//  - scroll bars and up-down controls accept Min above Max (the up or left
//    arrow then raises the value).
// Index errors raise the runtime's errors (381 invalid property array
// index, 380 invalid property value) as dz::com::Error.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>

#include <cstdint>
#include <string>
#include <string_view>

class QToolButton;

namespace dz::forms {

QString qs(std::string_view s);
std::string ss(const QString& s);

// A caption's display text for Qt: "&x" marks the access key, "&&" is "&".
// Only the first mark is the access key and shows underlined; the letters
// after later marks show plain.
QString mnemonicText(std::string_view caption);
// The caption a control was given, while its text is still the one that
// caption shows (else the text itself).
std::string captionShown(const std::string& caption, const QString& text);
// A text with access marks as it is drawn: "&x" shows x, "&&" shows "&".
QString withoutAccessMarks(const QString& text);

class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);
    CommandButton(const QString& caption, QWidget* parent);
    std::string Caption() const { return caption_; }
    void setCaption(std::string_view caption);
    // Value = True clicks the button.
    void setValue(bool value);
    bool Default() const { return default_; }
    void setDefault(bool on);
    bool Cancel() const { return cancel_; }
    void setCancel(bool on) { cancel_ = on; }
signals:
    void Click();

protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

private:
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
};

inline constexpr int vbUnchecked = 0;
inline constexpr int vbChecked = 1;
inline constexpr int vbGrayed = 2;

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    CheckBox(const QString& caption, QWidget* parent);
    int Value() const;
    // Raises Click when the value changes.
    void setValue(int value);
    std::string Caption() const { return captionShown(caption_, text()); }
    void setCaption(std::string_view caption);
signals:
    void Click();
protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

private:
    std::string caption_;
};

class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(QWidget* parent = nullptr);
    OptionButton(const QString& caption, QWidget* parent);
    bool Value() const { return isChecked(); }
    // True selects it (the others of its container clear) and raises Click
    // when it was not selected; False clears it without an event.
    void setValue(bool value);
    std::string Caption() const { return captionShown(caption_, text()); }
    void setCaption(std::string_view caption);
signals:
    void Click();
protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

private:
    std::string caption_;
};

class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    Label(const QString& caption, QWidget* parent);
    std::string Caption() const { return caption_; }
    void setCaption(std::string_view caption);
    // 0 left, 1 right, 2 centre.
    void setAlignment(int vbAlignment);
    int Alignment() const { return alignment_; }
    // 0 none, 1 fixed single.
    void setBorderStyle(int style);
    // 0 transparent, 1 opaque.
    void setBackStyle(int style);
    bool UseMnemonic() const { return useMnemonic_; }
    void setUseMnemonic(bool on);
signals:
    void Click();
    void DblClick();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::string caption_;
    int alignment_ = 0;
    bool useMnemonic_ = true;
};

class Frame : public QGroupBox {
    Q_OBJECT
public:
    explicit Frame(QWidget* parent = nullptr);
    Frame(const QString& caption, QWidget* parent);
    std::string Caption() const { return captionShown(caption_, title()); }
    void setCaption(std::string_view caption);

private:
    std::string caption_;
};

// A single-line text box.
class TextBox : public QLineEdit {
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);
    std::string Text() const { return ss(text()); }
    void setText(std::string_view text);
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    // Moves the caret and clears the selection (as the original does).
    void setSelStart(int start);
    // Selects from SelStart.
    void setSelLength(int length);
    // Replaces the selection (inserts at the caret).
    void setSelText(std::string_view text);
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }
    int MaxLength() const { return maxLength() == 32767 ? 0 : maxLength(); }
    void setMaxLength(int n) { QLineEdit::setMaxLength(n <= 0 ? 32767 : n); }
    void setPasswordChar(std::string_view c) { setEchoMode(c.empty() ? Normal : Password); }
signals:
    // The text changed, by the user or by code.
    void Change();
protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

};

// A multi-line text box (MultiLine = True); Text() uses CR LF. Tab and
// Shift+Tab move the focus on, as from every other box; Ctrl+Tab types a
// tab character.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextArea(QWidget* parent = nullptr);
    std::string Text() const;
    void setText(std::string_view text);
    int SelStart() const;
    int SelLength() const;
    std::string SelText() const;
    void setSelStart(int start);
    void setSelLength(int length);
    void setSelText(std::string_view text);
    bool Locked() const { return isReadOnly(); }
    void setLocked(bool on) { setReadOnly(on); }
signals:
    void Change();
protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

};

// 0 none, 1 simple, 2 extended.
inline constexpr int vbMultiSelectNone = 0;
inline constexpr int vbMultiSelectSimple = 1;
inline constexpr int vbMultiSelectExtended = 2;

class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    // Adds at index (-1: the end, or its sorted place when Sorted).
    void AddItem(std::string_view item, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    std::string List(int index) const;
    void setList(int index, std::string_view text);
    std::int32_t ItemData(int index) const;
    void setItemData(int index, std::int32_t data);
    // The index of the item last added.
    int NewIndex() const { return newIndex_; }
    int ListIndex() const;
    // Selects the item (-1: none) and raises Click.
    void setListIndex(int index);
    std::string Text() const;
    bool Selected(int index) const;
    void setSelected(int index, bool on);
    int SelCount() const;
    int TopIndex() const;
    void setTopIndex(int index);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on);
    int MultiSelect() const { return multiSelect_; }
    void setMultiSelect(int mode);
signals:
    void Click();
    void DblClick();

protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void checkIndex(int index) const;
    int sortedPlace(const QString& text) const;
    // The user's input moved the selection: Click waits until the input
    // has been handled (Qt moves the current row before the selection).
    void selectionMoved(bool currentRow);
    void inputHandled();
    int inputDepth_ = 0;
    bool clickPending_ = false;
    bool quiet_ = false;
    bool sorted_ = false;
    int multiSelect_ = 0;
    int newIndex_ = -1;
};

inline constexpr int vbComboDropdown = 0;
inline constexpr int vbComboSimple = 1;
inline constexpr int vbComboDropdownList = 2;

class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    ComboBox(int style, QWidget* parent);
    int Style() const { return style_; }
    void setStyle(int style);
    void AddItem(std::string_view item, int index = -1);
    void RemoveItem(int index);
    void Clear();
    int ListCount() const { return count(); }
    std::string List(int index) const;
    void setList(int index, std::string_view text);
    std::int32_t ItemData(int index) const;
    void setItemData(int index, std::int32_t data);
    int NewIndex() const { return newIndex_; }
    int ListIndex() const { return currentIndex(); }
    // Selects the item (-1: none) and raises Click.
    void setListIndex(int index);
    std::string Text() const;
    // Editable styles: sets the text (Change); the list style: selects the
    // item with that text (error 383 when there is none).
    void setText(std::string_view text);
    int SelStart() const;
    int SelLength() const;
    void setSelStart(int start);
    void setSelLength(int length);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on);
    bool Locked() const { return locked_; }
    void setLocked(bool on);
signals:
    void Click();
    void Change();
    void DropDown();

protected:
    void showPopup() override;

private:
    void checkIndex(int index) const;
    bool quiet_ = false;
    bool sorted_ = false;
    bool locked_ = false;
    int style_ = vbComboDropdown;
    int newIndex_ = -1;
};

// Horizontal and vertical scroll bars. Min may lie above Max: the top (or
// left) end is always Min, so with Min 99 and Max 1 the up arrow raises the
// value.
class ScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void setMin(int v);
    void setMax(int v);
    void setRange(int min, int max);
    int Value() const;
    // Raises Change when it differs; outside Min..Max: error 380.
    void setValue(int v);
    int SmallChange() const { return singleStep(); }
    void setSmallChange(int v) { setSingleStep(v); }
    int LargeChange() const { return pageStep(); }
    void setLargeChange(int v) { setPageStep(v); }
signals:
    // The value changed (by code, the arrows, the track or the end of a drag).
    void Change();
    // The thumb is being dragged.
    void Scroll();

protected:
    // User input runs handlers: their errors stop here (reportUnhandledError).
    bool event(QEvent* e) override;

private:
    void applyRange(int keepValue);
    int min_ = 0;
    int max_ = 32767;
    int sign_ = 1;
    bool quiet_ = false;
};

// Up-down arrows, optionally bound to a buddy text box that shows the value.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void setMin(int v) { min_ = v; }
    void setMax(int v) { max_ = v; }
    int Value() const { return value_; }
    void setValue(int v);
    int Increment() const { return increment_; }
    void setIncrement(int v) { increment_ = v; }
    bool Wrap() const { return wrap_; }
    void setWrap(bool on) { wrap_ = on; }
    // The buddy shows the value (SyncBuddy); its typed number is taken up
    // on the next click.
    void setBuddy(QLineEdit* buddy);
    QLineEdit* Buddy() const { return buddy_; }
    // The arrows, as the user clicks them.
    void clickUp();
    void clickDown();
    QToolButton* upButton() const { return up_; }
    QToolButton* downButton() const { return down_; }
signals:
    void Change();
    void UpClick();
    void DownClick();

private:
    void step(int direction);
    int min_ = 0, max_ = 10, value_ = 0, increment_ = 1;
    bool wrap_ = false;
    QPointer<QLineEdit> buddy_; // the bound text box may go before the control
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

// A picture box: shows a picture scaled or at its size, and holds controls.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    // Loads a picture from a Windows path ("" clears it); error 53 when the
    // file is missing, 481 when it is no picture.
    void LoadPicture(std::string_view winPath);
    void setPicture(const QPixmap& picture);
    const QPixmap& Picture() const { return picture_; }
    void setBorderStyle(int style);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    void Cls();
signals:
    void Click();
    void DblClick();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QPixmap picture_;
    bool autoSize_ = false;
};

// The timer control: Tick (the designed Timer event) fires every Interval
// milliseconds while Enabled and Interval > 0. Tests raise it with fire().
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    Timer(std::string_view name, QObject* parent);
    int Interval() const { return interval_; }
    void setInterval(int ms);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isRunning() const { return timer_.isActive(); }
    void fire();
signals:
    void Tick();

private:
    void restart();
    QTimer timer_;
    int interval_ = 0;
    bool enabled_ = true;
};

} // namespace dz::forms
