// The message box's window with texts of any length: lines broken at blanks
// and, for a word wider than the box, where they must; never taller than the
// screen, a long text scrolled inside it with the buttons in view.
#include "platform/forms/MsgBox.h"
#include "platform/forms/MsgBoxWindow.h"
#include "platform/forms/testing/AnswerOnShow.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

using namespace dz::forms;

namespace {

// Answers the next message box once it has shown: f looks at the box and
// presses one of its buttons.
using BoxAnswer = dz::forms::testing::AnswerOnShow<MessageBoxWindow>;

// A wrapped line may lose the blank it was broken at and gains a newline. With both removed from
// each side, a comparison shows whether any other character was lost or added.
QString withoutBlanks(QString s) {
    s.remove(' ');
    s.remove('\n');
    return s;
}

// Where a widget lies in its window's coordinates.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// A text to wrap and the width in pixels that its lines may take; the name appears only in the
// trace of a failure.
struct LinesCase {
    const char* name;
    QString text;
    int width;
};

// These tests open real windows. MsgBox and exec() return only when the box is closed, so the
// BoxAnswer has to exist before the call, and its function must end by pressing something. Checks
// on the open box run inside that function; the returned answer is checked after it.
class MsgBoxWindowTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
};

TEST_F(MsgBoxWindowTest, LinesKeepEveryCharacterAndFitTheWidth) {
    const QFont font = QApplication::font();
    // Built from the same font that is passed to boxLines, so that both measure alike.
    const QFontMetrics fm(font);
    const QString folder = "C:\\Documents and Settings\\Club Secretary\\My Documents\\HandRecordsForTheWholeSeason"
                           "WithALongName\\Cl\u00fcb N\u00f8rth\\";
    const LinesCase cases[] = {
        {"a path wider than the box", "Failed to open file " + folder + "Tuesday.hands\n\nFile not found", 200},
        {"one word without break points", QString(400, 'x'), 150},
        {"names beyond ASCII", QString("\u00c9tienne \u00d8rsted ").repeated(30) + "\u0141\u00f3d\u017a" + QString(60, 'z'), 180},
        {"blank lines and long lines", QString("Line 12: bad board no.\n").repeated(5) + "\n\nend", 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList lines = boxLines(c.text, font, c.width);
        // Comparing against the whole text also catches a wrapper that fits the width by cutting a
        // long word short.
        EXPECT_EQ(withoutBlanks(lines.join('\n')), withoutBlanks(c.text)) << "a character lost or added";
        for (const QString& line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), c.width) << line.toStdString() << " is wider than the box";
    }
    // The line ends of the text stay, blank lines included.
    EXPECT_EQ(boxLines("a\n\nb\r\nc", font, 100), (QStringList{"a", "", "b", "c"}));
    // Blanks still break a line where they can: no word is split that fits.
    const QStringList words = boxLines("Report produced in C:\\Reports\\2026\\Members.htm and elsewhere", font,
                                       fm.horizontalAdvance("C:\\Reports\\2026\\Members.htm and"));
    // The width is exactly that of this line, so the path and "and" just fit together, while the
    // words before and after must go on other lines.
    EXPECT_TRUE(words.contains("C:\\Reports\\2026\\Members.htm and")) << words.join('|').toStdString();
    // A path wider than the box breaks at a blank or after a "\" where one
    // fits; inside a name only when the name alone is wider than the box.
    const QString full = folder + "Tuesday.hands";
    // A third of the folder's width forces at least three lines, which gives the loop below
    // several breaks to judge.
    const int width = fm.horizontalAdvance(folder) / 3;
    const QStringList path = boxLines(full, font, width);
    ASSERT_GE(path.size(), 3);
    // Position in the full path just behind the last line found. Searching on from here keeps the
    // lines in order and skips a blank dropped at a break.
    qsizetype at = 0;
    // The last line is left out: it ends with the text, not at a break. That also keeps full[at]
    // in range.
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        SCOPED_TRACE(path[i].toStdString());
        at = full.indexOf(path[i], at);
        ASSERT_GE(at, 0);
        at += path[i].size();
        // A break at a blank or just after a backslash is always allowed; any other one has split
        // a name.
        if (full[at] == ' ' || full[at - 1] == '\\') continue;
        // Start of the split name. In "C:\Club\Season" broken at 10, the last separator before it
        // is at 7, so from is 8; with no separator, -1 + 1 gives 0.
        const qsizetype from = std::max(full.lastIndexOf('\\', at - 1), full.lastIndexOf(' ', at - 1)) + 1;
        // End of the split name: the nearest separator after the break, or the end of the text. In
        // the same example to stays 14, and the name measured is "Season".
        qsizetype to = full.size();
        for (QChar end : {QChar('\\'), QChar(' ')})
            if (const qsizetype next = full.indexOf(end, at); next >= 0) to = std::min(to, next);
        // Splitting a name is accepted only if it could not have fitted on a line of its own.
        EXPECT_GT(fm.horizontalAdvance(full.mid(from, to - from)), width) << "a name broken that fits on a line";
    }
}

TEST_F(MsgBoxWindowTest, AVeryLongTextScrollsInsideABoxNoTallerThanTheScreen) {
    QString text;
    for (int i = 1; i <= 2000; ++i) text += QString("Line %1: Unrecognised compass point X\r\n").arg(i);
    text += "\u2026 and 12,345 more";
    // The available area leaves out panels such as a task bar, so it can be smaller than the
    // screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    BoxAnswer answer([&](MessageBoxWindow* box) {
        dz::forms::testing::saveScreenshot(box, "platform/MessageBoxLongText");
        // The frame counts the title bar too; the next check looks at the window without it.
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        EXPECT_TRUE(screen.contains(box->geometry())) << "the box leaves the screen";
        // The button in view, inside the box and below the text.
        QAbstractButton* ok = box->button(vbOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        EXPECT_TRUE(box->rect().contains(inWindow(ok))) << "OK lies outside the box";
        EXPECT_GE(inWindow(ok).top(), inWindow(box->textArea()).bottom());
        // Every line is in the label, and scrolling reaches the last one.
        QLabel* label = box->textLabel();
        // 2000 numbered lines and the closing one. The count also shows that each "\r\n" became
        // one line end and that no line had to be wrapped.
        EXPECT_EQ(label->text().split('\n').size(), 2001);
        EXPECT_TRUE(label->text().endsWith("\u2026 and 12,345 more"));
        QScrollBar* bar = box->textArea()->verticalScrollBar();
        EXPECT_TRUE(bar->isVisible());
        bar->setValue(bar->maximum());
        // The part of the label in view once scrolled to the end, in the label's own coordinates.
        const QRect seen(QPoint(0, bar->value()), box->textArea()->viewport()->size());
        // QRect::bottom() is top + height - 1, hence the + 1: scrolled to 900 with a view 100
        // high, bottom() is 999 and the view reaches 1000.
        EXPECT_GE(seen.bottom() + 1, label->height()) << "the end of the text cannot be scrolled into view";
        EXPECT_LE(label->width(), box->textArea()->viewport()->width()) << "lines cut at the right";
        // Page Down scrolls from the keyboard while OK keeps the focus.
        bar->setValue(0);
        // Sent to the box, not to the scroll area, as a user would press it without clicking the
        // text first.
        QTest::keyClick(box, Qt::Key_PageDown);
        EXPECT_GT(bar->value(), 0);
        // Closes the box through its default button; until then the MsgBox call below does not
        // return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    // No ScriptedResponder is alive here, so MsgBox opens its window instead of taking a scripted
    // answer.
    EXPECT_EQ(MsgBox(text.toStdString(), vbExclamation, "Errors in DLM file"), vbOK);
    // Without this, checks that never ran would go unnoticed.
    EXPECT_TRUE(answer.answered());
}

TEST_F(MsgBoxWindowTest, ALongPathIsShownWhole) {
    const std::string path = "C:\\Documents and Settings\\Club Secretary\\My Documents\\"
                             "HandRecordsOfTheWholeWinterSeasonWithALongName\\Cl\u00fcbN\u00f8rthAndS\u00f6uthTuesdayEvenings"
                             "\\ResultsAndHandRecordsKeptForTheCountyLeagueAndTheClubChampionships\\Session1.hands";
    const std::string prompt = "Failed to open file " + path + "\r\n\r\nThe file cannot be found.";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    BoxAnswer answer([&](MessageBoxWindow* box) {
        dz::forms::testing::saveScreenshot(box, "platform/MessageBoxLongPath");
        EXPECT_TRUE(screen.contains(box->geometry())) << "the box leaves the screen";
        QLabel* label = box->textLabel();
        // withoutBlanks leaves "\r" in place, so the prompt's line ends are converted before
        // comparing.
        EXPECT_EQ(withoutBlanks(label->text()), withoutBlanks(QString::fromStdString(prompt).replace("\r\n", "\n")))
            << "every character of the path is shown";
        const QFontMetrics fm(label->font());
        // Measured with the label's own font against the visible width, so a line that passes is
        // not cut at the right.
        for (const QString& line : label->text().split('\n'))
            EXPECT_LE(fm.horizontalAdvance(line), box->textArea()->viewport()->width()) << line.toStdString();
        EXPECT_LE(label->width(), box->textArea()->viewport()->width());
        EXPECT_FALSE(box->textArea()->verticalScrollBar()->isVisible()) << "a short text needs no scrolling";
        box->button(vbRetry)->click();
    });
    EXPECT_EQ(MsgBox(prompt, vbRetryCancel + vbCritical, "Failed to read hands"), vbRetry);
    EXPECT_TRUE(answer.answered());
}

TEST_F(MsgBoxWindowTest, APathOfAnyLengthIsShownWholeWithinTheScreen) {
    // Thousands of folders, then a name of 5,000 letters with no break
    // point at all: every character is in the box, which keeps to the screen.
    QString path = "C:\\";
    // Makes a path of well over 100,000 characters, so the box must cope with wrapping and
    // scrolling at a size no screen can show at once.
    for (int i = 0; i < 20000; ++i) path += QString("Folder%1\\").arg(i);
    path += QString(5000, 'x') + ".hands";
    const QString prompt = "Error reading hands from file " + path + "\n\nFile not found";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    BoxAnswer answer([&](MessageBoxWindow* box) {
        EXPECT_TRUE(screen.contains(box->geometry())) << "the box leaves the screen";
        QLabel* label = box->textLabel();
        EXPECT_EQ(withoutBlanks(label->text()), withoutBlanks(prompt)) << "a character of the path is lost";
        EXPECT_LE(label->width(), box->textArea()->viewport()->width()) << "lines cut at the right";
        QScrollBar* bar = box->textArea()->verticalScrollBar();
        // The same end-of-text check without moving the bar: its largest value plus the visible
        // height must cover the label.
        EXPECT_GE(bar->maximum() + box->textArea()->viewport()->height(), label->height())
            << "the end of the text cannot be scrolled into view";
        EXPECT_TRUE(box->rect().contains(inWindow(box->button(vbOK))));
        box->button(vbOK)->click();
    });
    EXPECT_EQ(MsgBox(prompt.toStdString(), vbExclamation, "Failed to read hands"), vbOK);
    EXPECT_TRUE(answer.answered());
}

TEST_F(MsgBoxWindowTest, ButtonsAnswersAndEscape) {
    struct Case {
        int buttons;
        int press; // a button's answer, or 0 for Escape
        int answer;
    };
    // Escape gives Cancel where there is one, vbNo for Yes/No and vbOK for a lone OK. Help closes
    // this window with an answer of its own; opening the page and asking again is left to MsgBox.
    const Case cases[] = {
        {vbOKOnly, 0, vbOK},
        {vbYesNo, 0, vbNo},
        {vbYesNoCancel + vbDefaultButton3, 0, vbCancel},
        {vbAbortRetryIgnore, vbIgnore, vbIgnore},
        {vbOKCancel + vbMsgBoxHelpButton, msgBoxHelpPressed, msgBoxHelpPressed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        // The window is used directly, without MsgBox, so that answer() can be read,
        // msgBoxHelpPressed included.
        MessageBoxWindow box("Members", "Save changes?", c.buttons);
        BoxAnswer answer([&](MessageBoxWindow* b) {
            const auto answers = msgBoxAnswers(c.buttons);
            for (int a : answers) EXPECT_NE(b->button(a), nullptr) << a;
            // msgBoxAnswers does not list Help, so it is checked apart: the button must be there
            // exactly when the flag is set, and button() gives null otherwise.
            EXPECT_EQ(b->button(msgBoxHelpPressed) != nullptr, (c.buttons & vbMsgBoxHelpButton) != 0);
            if (c.press) b->button(c.press)->click();
            else QTest::keyClick(b, Qt::Key_Escape);
        });
        box.exec();
        EXPECT_EQ(box.answer(), c.answer);
    }
}

} // namespace

namespace {

TEST_F(MsgBoxWindowTest, ButtonsStandLeftToRightInTheOrderTheMessageNamesThem) {
    struct Case {
        int buttons;
        // The captions as they must appear from left to right, access key marks included.
        std::vector<QString> captions;
    };
    const Case cases[] = {
        {vbAbortRetryIgnore, {"&Abort", "&Retry", "&Ignore"}},
        {vbYesNoCancel, {"&Yes", "&No", "Cancel"}},
        {vbYesNo, {"&Yes", "&No"}},
        {vbRetryCancel, {"&Retry", "Cancel"}},
        {vbOKCancel + vbMsgBoxHelpButton, {"OK", "Cancel", "Help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        MessageBoxWindow box("Members", "Save changes?", c.buttons);
        std::vector<QString> shown;
        BoxAnswer answer([&](MessageBoxWindow* b) {
            auto answers = msgBoxAnswers(c.buttons);
            // Help is missing from msgBoxAnswers and is added here, or its place in the row would
            // go unchecked.
            if (c.buttons & vbMsgBoxHelpButton) answers.push_back(msgBoxHelpPressed);
            std::vector<QAbstractButton*> row;
            for (int a : answers) row.push_back(b->button(a));
            // Sorted by where the buttons really lie. Without this the test would only repeat the
            // order of msgBoxAnswers and pass for any layout.
            std::sort(row.begin(), row.end(), [](QAbstractButton* x, QAbstractButton* y) {
                return inWindow(x).left() < inWindow(y).left();
            });
            for (auto* r : row) shown.push_back(r->text());
            // Any answer will do here, since only the captions are compared; the key just lets
            // exec() return.
            QTest::keyClick(b, Qt::Key_Escape);
        });
        box.exec();
        EXPECT_EQ(shown, c.captions);
    }
}

} // namespace

namespace {

// Enter presses the button that has the focus, as Space does; the default
// button only while the focus is on none other.
TEST_F(MsgBoxWindowTest, EnterPressesTheFocusedButton) {
    struct Case {
        int buttons;
        int focused; // 0: the focus stays where the box put it
        int answer;
    };
    // The rows with 0 show the default button at work: vbDefaultButton2 in Yes/No/Cancel gives
    // vbNo. The others move the focus elsewhere, and Enter must follow it, as with vbCancel
    // despite the same default.
    const Case cases[] = {
        {vbYesNo, 0, vbYes},
        {vbYesNo, vbNo, vbNo},
        {vbYesNoCancel + vbDefaultButton2, 0, vbNo},
        {vbYesNoCancel + vbDefaultButton2, vbCancel, vbCancel},
        {vbAbortRetryIgnore, vbIgnore, vbIgnore},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        MessageBoxWindow box("Members", "Save changes?", c.buttons);
        BoxAnswer answer([&](MessageBoxWindow* b) {
            // With 0 the widget that the box itself gave the focus is used, so the box's own
            // choice is what gets tested.
            QWidget* target = c.focused ? b->button(c.focused) : b->focusWidget();
            ASSERT_NE(target, nullptr);
            target->setFocus(Qt::TabFocusReason);
            // Goes to the focused widget, not the window, as a real key press would; the box must
            // not turn it into a press of the default button.
            QTest::keyClick(target, Qt::Key_Return);
        });
        box.exec();
        EXPECT_EQ(box.answer(), c.answer);
    }
}

} // namespace
