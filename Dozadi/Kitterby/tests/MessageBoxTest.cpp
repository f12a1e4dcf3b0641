// The installer's message boxes with texts of any length, shown for real (no
// responder): within the screen, every button in view, every character of a
// long path present.
#include "Kitterby/tests/DialogTesting.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/testing/AnswerOnShow.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <string>

using namespace kitterby;
using namespace kitterby::testing;
using dz::forms::MessageBoxWindow;
using kitterby::ui::MainDialog;

namespace {

// The comparison texts lose their spaces, line feeds and carriage returns, so two texts count as
// equal wherever the box has broken its lines. A path split in its middle therefore still matches.
// The price is that a lost blank goes unnoticed; other characters, tabs included, are kept and
// compared.
QString withoutBlanks(QString s) {
    s.remove(' ');
    s.remove('\n');
    s.remove('\r');
    return s;
}

// Where a widget lies in its window's coordinates.
QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// The box keeps to the screen, shows each of its buttons inside it below the
// text, and shows every character of the text, each line within the box.
void expectWholeBoxOnScreen(MessageBoxWindow* box, const std::string& text, int type) {
    // The available geometry leaves out areas such as a taskbar, so a box that passes is not
    // hidden behind one.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // frameGeometry() includes the title bar and borders while geometry() is the client area
    // alone, so the height is checked with the frame.
    EXPECT_LE(box->frameGeometry().height(), screen.height());
    EXPECT_TRUE(screen.contains(box->geometry())) << "the box leaves the screen";
    for (int answer : dz::forms::msgBoxAnswers(type)) {
        // The buttons to look for follow from the type flags. A missing one ends this helper at
        // once, because the checks below use the pointer; the calling test itself carries on.
        QAbstractButton* b = box->button(answer);
        ASSERT_NE(b, nullptr) << answer;
        EXPECT_TRUE(b->isVisible()) << answer;
        EXPECT_TRUE(box->rect().contains(inWindow(b))) << "button " << answer << " lies outside the box";
        // QRect::bottom() is the last row inside the rectangle, top + height - 1, so a button set
        // directly under the text area has a top one greater than this.
        EXPECT_GE(inWindow(b).top(), inWindow(box->textArea()).bottom()) << "button " << answer << " covers the text";
    }
    QLabel* label = box->textLabel();
    EXPECT_EQ(withoutBlanks(label->text()), withoutBlanks(QString::fromStdString(text))) << "a character is lost";
    const QFontMetrics fm(label->font());
    // The label's text is measured line by line at its own line breaks, so the wrapping has to be
    // present in the text as '\n'. A path without blanks left unbroken would show up here as a
    // line wider than the viewport.
    for (const QString& line : label->text().split('\n'))
        EXPECT_LE(fm.horizontalAdvance(line), box->textArea()->viewport()->width()) << line.toStdString();
    EXPECT_LE(label->width(), box->textArea()->viewport()->width()) << "lines cut at the right";
    // Scrolling reaches the end of the text.
    QScrollBar* bar = box->textArea()->verticalScrollBar();
    // maximum() is the furthest scroll offset, so adding the viewport's height gives the last row
    // that can be reached. A label 5000 high in a viewport of 600 needs a maximum of at least
    // 4400.
    EXPECT_GE(bar->maximum() + box->textArea()->viewport()->height(), label->height())
        << "the end of the text cannot be scrolled into view";
}

// The path has folders with blanks and long names without one, so wrapping at blanks alone cannot
// make it fit. Its non-ASCII letters also show up a wrong text conversion.
const std::string kLongPath = "C:\\Program Files\\Hobbleton\\Dozadi Club Scoring Suite For The Whole Winter Season\\"
                              "Cl\u00fcb N\u00f8rth And S\u00f6uth Tuesday Evenings\\"
                              "SharedComponentsKeptForTheCountyLeagueAndTheClubChampionshipsOfEveryYear\\"
                              "QelMembershipServerWithItsOwnVeryLongFileName.exe";

// Qt widgets need an application object before the first of them is built, so it is ensured ahead
// of every test body.
class InstallerBoxes : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); } // real boxes: no responder
};

TEST_F(InstallerBoxes, AWorkersBoxOfAnyLengthKeepsToTheScreenWithEveryCharacter) {
    DialogFixture f;
    std::string listing;
    // 1500 lines are far more than a screen holds, so this case depends on the scroll area. The
    // last line has non-ASCII letters and no line break after it, which puts the end of the text
    // to the test as well.
    for (int i = 1; i <= 1500; ++i)
        listing += "Copying C:\\Program Files\\Hobbleton\\Club\\file" + std::to_string(i) + ".dll\r\n";
    listing += "\u2026 and the \u00c9tienne \u00d8rsted files";
    struct Case {
        const char* name;
        std::string text;
        int type, press;
    };
    const Case cases[] = {
        {"MessageBoxLongText", listing, MB_OK | MB_ICONEXCLAMATION, IDOK},
        {"MessageBoxLongPath", "Unable to replace " + kLongPath + "\r\n\r\nThe file is in use.",
         MB_ABORTRETRYIGNORE, IDIGNORE},
    };
    MainDialog d;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The callback gets the box while it is up. The click comes last because it supplies the
        // answer that askFromWorker returns; the checks need the box still on screen.
        int answer = askFromWorker(d, c.text, "Installation", c.type, [&](MessageBoxWindow* box) {
            dz::forms::testing::saveScreenshot(box, std::string("Kitterby/") + c.name);
            expectWholeBoxOnScreen(box, c.text, c.type);
            box->button(c.press)->click();
        });
        EXPECT_EQ(answer, c.press);
    }
}

TEST_F(InstallerBoxes, ACorruptPackageAtALongPathShowsTheWholePath) {
    DialogFixture f;
    const std::string text = "This download file is corrupt.\r\nPlease contact your supplier with the following "
                             "diagnostic information:\r\n\r\nModule name: " +
                             kLongPath + "\r\nDiagnostics:";
    // The checks sit inside the callback and would pass silently if no box came up; this flag
    // turns that case into a failure.
    bool shown = false;
    // The hook has to be in place before Initialise, which raises the box in the course of the
    // call.
    dz::forms::testing::AnswerOnShow<MessageBoxWindow> answer([&](MessageBoxWindow* box) {
        shown = true;
        dz::forms::testing::saveScreenshot(box, "Kitterby/CorruptDownloadLongPath");
        EXPECT_EQ(box->windowTitle().toStdString(), "Corrupt Download File.");
        // The box holds its text with plain '\n', so the expected text is converted before
        // comparing. Only the start is compared, because the diagnostics after it are not fixed
        // here.
        EXPECT_TRUE(box->text().startsWith(QString::fromStdString(text).replace("\r\n", "\n")))
            << box->text().toStdString();
        // The diagnostics follow; every character of the box is shown.
        expectWholeBoxOnScreen(box, box->text().toStdString(), MB_OK);
        // Line breaks may fall inside the path, so both sides are stripped of blanks before the
        // search.
        EXPECT_TRUE(withoutBlanks(box->textLabel()->text()).contains(withoutBlanks(QString::fromStdString(kLongPath))));
        box->button(IDOK)->click();
    });
    MainDialog d;
    d.Initialise(QelString(""), FromUtf8(kLongPath)); // no such package
    EXPECT_TRUE(shown);
    EXPECT_TRUE(waitFor([&] { return d.Ended(); }));
}

} // namespace
