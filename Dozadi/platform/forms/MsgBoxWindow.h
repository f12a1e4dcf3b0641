// The window of a message box (MsgBox.h shows it when no responder answers).
//
// It holds any text: the text is broken into lines at blanks, as the
// system's boxes break it, and a word wider than the box (a long path) is
// broken where it must, preferably after a "\" or "/", so no character is
// ever cut off. The box is never taller than the screen: a text taller than
// the room left beside the buttons scrolls inside the box, and the buttons
// stay in view below it.
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QFont;
class QLabel;
class QScrollArea;

namespace dz::forms {

// The lines a text shows as in a box whose text is width pixels wide in
// font: line ends of the text stay; a line is broken at its last blank that
// fits, and a word wider than width is broken at its own break points or,
// failing those, between any two characters. Blanks at a break are dropped;
// every other character is kept, in order. No line is wider than width
// (a single character wider than width stands alone).
QStringList boxLines(const QString& text, const QFont& font, int width);

class MessageBoxWindow : public QDialog {
    Q_OBJECT
public:
    // buttons is the MsgBox value: button set, icon, default and Help button.
    MessageBoxWindow(const QString& title, const QString& text, int buttons, QWidget* parent = nullptr);

    // The text as given, line ends as "\n".
    QString text() const { return text_; }
    // The lines as the box shows them.
    QStringList shownLines() const { return lines_; }
    // The button that gives answer (vbOK ... vbNo, or msgBoxHelpPressed for
    // the Help button); null when the box has none.
    QAbstractButton* button(int answer) const;
    // The scrolling area that shows the text, and the label inside it.
    QScrollArea* textArea() const { return area_; }
    QLabel* textLabel() const { return label_; }
    // The answer of the button pressed, or that of closing the box.
    int answer() const { return answer_; }

    // Fits the box to its screen: called when it is shown, and again by
    // a caller that changed its screen or fonts.
    void fitToScreen();

    // Closing the box (Escape, its close box) answers as msgBoxEscapeAnswer.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QString text_;
    QStringList lines_;
    QLabel* icon_ = nullptr;
    QScrollArea* area_ = nullptr;
    QLabel* label_ = nullptr;
    std::vector<std::pair<QAbstractButton*, int>> buttons_;
    QAbstractButton* default_ = nullptr;
    int escape_ = 0;
    int answer_ = 0;
};

} // namespace dz::forms
