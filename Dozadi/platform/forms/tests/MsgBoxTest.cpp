// Message boxes, input boxes, the hourglass, status texts and help requests
// as logic code uses them: no QApplication in this program.
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Clipboard.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Screen.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QCoreApplication>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;
using dz::forms::testing::ShownBox;

namespace {

// Message boxes, input boxes, help requests and the other services are used here as logic code
// would, with no application object. A ScriptedResponder stands in for the user: a test queues
// expectations, the calls take them in order, and each box or help request is recorded for later
// checks. A responder works for as long as it lives, and an expectation still unused at its end is
// a test failure. The title, help file, pointer, status text and clipboard are shared by the whole
// process, so tests set or restore what they depend on.
TEST(MsgBoxNoApp, ScriptAnswersInOrderAndRecordsEveryBox) {
    setAppTitle("Tallyhall");
    ScriptedResponder script(false);
    script.expect("Delete member Smith?", vbNo)
        .expectTitle("Import Failed", vbOK)
        .expectInput("New name", std::string("Jones"))
        .expectInput("Folder", std::nullopt);
    EXPECT_EQ(MsgBox("Delete member Smith?", vbYesNo + vbQuestion + vbDefaultButton2), vbNo);
    EXPECT_EQ(MsgBox("Line 3: bad number", vbOKOnly + vbExclamation, "Import Failed"), vbOK);
    EXPECT_EQ(InputBox("New name for the club", "", "Smith"), "Jones");
    EXPECT_EQ(InputBox("Folder", "Choose", "C:\\x"), "");
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.boxes().size(), 4u);
    const auto& b = script.boxes();
    EXPECT_EQ(b[0].title, "Tallyhall"); // the application's title when none is given
    EXPECT_EQ(b[0].buttons, vbYesNo + vbQuestion + vbDefaultButton2);
    EXPECT_EQ(b[1].title, "Import Failed");
    EXPECT_EQ(b[1].text, "Line 3: bad number");
    EXPECT_EQ(b[2].kind, ShownBox::Input);
    EXPECT_EQ(b[2].defaultText, "Smith");
    EXPECT_EQ(b[2].title, "Tallyhall");
    EXPECT_FALSE(b[3].input.has_value());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// With nothing queued, the box is reported as a failure but still gets an answer, so the calling
// code runs on. For Yes/No/Cancel that is vbCancel.
void unexpectedBox() {
    ScriptedResponder script(false);
    EXPECT_EQ(MsgBox("Save changes?", vbYesNoCancel, "Members"), vbCancel);
}
// A box that does not match leaves the expectation in the queue: "Delete?" is answered vbNo as
// Escape would, and "Overwrite the file?" then still receives its vbYes.
void boxOtherThanTheNext() {
    ScriptedResponder script(false);
    script.expect("Overwrite", vbYes);
    EXPECT_EQ(MsgBox("Delete?", vbYesNo, "Members"), vbNo);
    EXPECT_EQ(MsgBox("Overwrite the file?", vbYesNo, "Members"), vbYes);
}
// The title "Members" would match, but an expected message box does not answer an input box. The
// input returns an empty string, and the expectation waits for the MsgBox that follows.
void inputWhereABoxWasExpected() {
    ScriptedResponder script(false);
    script.expectTitle("Members", vbOK);
    EXPECT_EQ(InputBox("Name?", "Members"), "");
    EXPECT_EQ(MsgBox("Done", vbOKOnly, "Members"), vbOK);
}
// Shows no box at all; the failure arises when the script goes out of scope with an answer still
// pending.
void expectedNeverShown() {
    ScriptedResponder script(false);
    script.expectBox("Database Recovery Error", "could not", vbOK);
}

TEST(MsgBoxNoApp, UnexpectedBoxFailsTheTestAndAnswersAsEscape) {
    // Each helper may cause just one failure, so its own EXPECT_EQ lines must pass. That is how
    // the fallback answers get checked along with the reported text.
    EXPECT_NONFATAL_FAILURE(unexpectedBox(), "Unexpected message box titled \"Members\" saying \"Save changes?\"");
    EXPECT_NONFATAL_FAILURE(boxOtherThanTheNext(), "the script expected message box with text \"Overwrite\"");
    EXPECT_NONFATAL_FAILURE(inputWhereABoxWasExpected(), "Unexpected input box");
}

TEST(MsgBoxNoApp, ExpectedBoxNeverShownFailsTheTest) {
    EXPECT_NONFATAL_FAILURE(
        expectedNeverShown(),
        "Expected message box titled \"Database Recovery Error\" with text \"could not\" was never shown");
}

// Takes no arguments and sees no script: MsgBox finds the responder its caller created, as it
// would from code deep in a program.
void wrongTitle() { MsgBox("a bad line", vbOKOnly, "Import Failed"); }

TEST(MsgBoxNoApp, TitleMustMatchExactlyTextMayBeContained) {
    ScriptedResponder script(false);
    // "Import Failed" contains "Import" but is not equal to it, so the first box is refused; "bad"
    // need only occur somewhere in "a bad line". The refused box leaves this expectation for the
    // second one.
    script.expectBox("Import", "bad", vbOK);
    EXPECT_NONFATAL_FAILURE(wrongTitle(), "Unexpected message box");
    EXPECT_EQ(MsgBox("a bad line", vbOKOnly, "Import"), vbOK);
}

TEST(MsgBoxNoApp, WithoutResponderOrApplicationRaisesClearly) {
    try {
        // No responder is alive in this test, so MsgBox has nobody to ask. It raises an error that
        // carries the prompt, so the message is not lost to whoever catches it.
        MsgBox("Cannot open the database", vbCritical, "Database Error");
        FAIL() << "no error raised";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.source(), "MsgBox");
        EXPECT_NE(e.description().find("Cannot open the database"), std::string::npos);
        EXPECT_NE(e.description().find("without a running application"), std::string::npos);
    }
    EXPECT_THROW(InputBox("Name?"), dz::com::Error);
}

// One button value and the four parts it must be taken apart into. The default button counts from
// 0, and escape is the answer given when the box is closed without a choice.
struct ButtonCase {
    int buttons;
    int set, icon, defaultIndex, escape;
};

TEST(MsgBoxNoApp, ButtonValueParts) {
    // Traced for vbYesNo + vbCritical + vbDefaultButton2: the set is vbYesNo, the icon vbCritical,
    // the second button gives index 1, and Escape answers vbNo because the set has no Cancel. An
    // icon of 0 means none was asked for.
    const ButtonCase cases[] = {
        {vbOKOnly, vbOKOnly, 0, 0, vbOK},
        {vbOKCancel + vbQuestion, vbOKCancel, vbQuestion, 0, vbCancel},
        {vbYesNoCancel + vbExclamation + vbDefaultButton3, vbYesNoCancel, vbExclamation, 2, vbCancel},
        {vbYesNo + vbCritical + vbDefaultButton2, vbYesNo, vbCritical, 1, vbNo},
        {vbAbortRetryIgnore + vbInformation, vbAbortRetryIgnore, vbInformation, 0, vbAbort},
        {vbRetryCancel + vbDefaultButton2, vbRetryCancel, 0, 1, vbCancel},
        {vbOKOnly + vbDefaultButton3, vbOKOnly, 0, 0, vbOK}, // no third button: the first
        {vbYesNo + vbDefaultButton3 + vbSystemModal, vbYesNo, 0, 0, vbNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(msgBoxButtonSet(c.buttons), c.set);
        EXPECT_EQ(msgBoxIcon(c.buttons), c.icon);
        EXPECT_EQ(msgBoxDefaultIndex(c.buttons), c.defaultIndex);
        EXPECT_EQ(msgBoxEscapeAnswer(c.buttons), c.escape);
    }
}

TEST(HourglassNoApp, NestsAndRestoresThePointer) {
    // The pointer is shared by the process, so a value left behind by another test would make the
    // checks below meaningless.
    ASSERT_EQ(Screen::MousePointer(), vbDefault);
    {
        Hourglass outer;
        EXPECT_EQ(Screen::MousePointer(), vbHourglass);
        {
            Hourglass inner;
            EXPECT_EQ(Screen::MousePointer(), vbHourglass);
        }
        // The end of the inner hourglass restores what it found, which was the outer one's
        // pointer, not the default.
        EXPECT_EQ(Screen::MousePointer(), vbHourglass);
    }
    EXPECT_EQ(Screen::MousePointer(), vbDefault);
    // Starting from an arrow shows that the earlier pointer comes back, where a reset to vbDefault
    // would have passed the checks above.
    Screen::setMousePointer(vbArrow);
    {
        Hourglass h;
    }
    EXPECT_EQ(Screen::MousePointer(), vbArrow);
    // Puts the shared pointer back for tests that run later.
    Screen::setMousePointer(vbDefault);
}

TEST(StatusTextNoApp, ListenersHearEachText) {
    std::vector<std::string> heard;
    // The listener refers to a local vector, so it must be removed by its id before the test ends.
    int id = addStatusListener([&](const std::string& s) { heard.push_back(s); });
    setStatusText("Reading members...");
    // Clearing the status is heard like any other text, as an empty string.
    setStatusText("");
    removeStatusListener(id);
    setStatusText("unheard");
    EXPECT_EQ(heard, (std::vector<std::string>{"Reading members...", ""}));
    // The current text is kept even when nobody listens.
    EXPECT_EQ(statusText(), "unheard");
}

// The first four members are the request; page is the file it must lead to.
struct HelpCase {
    const char* file;
    int command;
    long topic;
    const char* keyword;
    const char* page;
};

TEST(HelpNoApp, RequestsMapToPagesOfTheHelpFolder) {
    // Used twice below: an empty help file means this one, and a bare name such as "Brannock.hlp"
    // is looked for in its folder.
    setAppHelpFile("C:\\Program Files\\Dozadi\\Tallyhall.hlp");
    // Traced for a keyword: "Cardlowe.hlp" becomes the folder "Cardlowe.help", and "Master Points"
    // becomes the anchor "#master-points", in lower case with a hyphen for the blank. Without a
    // keyword the page is keywords.html with no anchor.
    const HelpCase cases[] = {
        {"C:\\P\\Cardlowe.hlp", cdlHelpContents, 0, "", "C:\\P\\Cardlowe.help\\index.html"},
        {"C:\\P\\Cardlowe.hlp", cdlHelpFinder, 0, "", "C:\\P\\Cardlowe.help\\index.html"},
        {"C:\\P\\Cardlowe.hlp", cdlHelpContext, 1020, "", "C:\\P\\Cardlowe.help\\topic_1020.html"},
        {"C:\\P\\Cardlowe.hlp", cdlHelpIndex, 0, "", "C:\\P\\Cardlowe.help\\index.html"},
        {"C:\\P\\Cardlowe.hlp", cdlHelpKey, 0, "", "C:\\P\\Cardlowe.help\\keywords.html"},
        {"C:\\P\\Cardlowe.hlp", cdlHelpKey, 0, "Master Points", "C:\\P\\Cardlowe.help\\keywords.html#master-points"},
        {"", cdlHelpContext, 7, "", "C:\\Program Files\\Dozadi\\Tallyhall.help\\topic_7.html"},
        {"Brannock.hlp", cdlHelpContents, 0, "", "C:\\Program Files\\Dozadi\\Brannock.help\\index.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        EXPECT_EQ(helpPageFor(c.file, c.command, c.topic, c.keyword), c.page);
    }
}

TEST(HelpNoApp, RequestIsRecordedUnderTest) {
    setAppHelpFile("C:\\Program Files\\Dozadi\\Tallyhall.hlp");
    ScriptedResponder script(false);
    showHelp("", cdlHelpContext, 2010);
    showHelpKeyword("C:\\X\\Padwick.hlp", "scoring");
    ASSERT_EQ(script.helpRequests().size(), 2u);
    // The record holds the file after the application's default was filled in, not the empty
    // string passed.
    EXPECT_EQ(script.helpRequests()[0].helpFile, "C:\\Program Files\\Dozadi\\Tallyhall.hlp");
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContext);
    EXPECT_EQ(script.helpRequests()[0].topic, 2010);
    EXPECT_EQ(script.helpRequests()[0].page, "C:\\Program Files\\Dozadi\\Tallyhall.help\\topic_2010.html");
    EXPECT_EQ(script.helpRequests()[1].page, "C:\\X\\Padwick.help\\keywords.html#scoring");
}

TEST(HelpNoApp, HelpButtonOpensTheTopicAndTheBoxStays) {
    setAppHelpFile("C:\\Program Files\\Dozadi\\Tallyhall.hlp");
    ScriptedResponder script(false);
    // Three answers serve a single MsgBox call: each Help press opens the topic and asks again,
    // and only vbOK ends it.
    script.expectTitle("Error initialising club information.", msgBoxHelpPressed)
        .expectTitle("Error initialising club information.", msgBoxHelpPressed)
        .expectTitle("Error initialising club information.", vbOK);
    int answer = MsgBox("Disk full", vbExclamation + vbMsgBoxHelpButton, "Error initialising club information.", "",
                        100);
    EXPECT_EQ(answer, vbOK);
    ASSERT_EQ(script.helpRequests().size(), 2u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContext);
    EXPECT_EQ(script.helpRequests()[0].topic, 100);
    EXPECT_EQ(script.helpRequests()[0].page, "C:\\Program Files\\Dozadi\\Tallyhall.help\\topic_100.html");
    ASSERT_EQ(script.boxes().size(), 3u);
    // Each return of the box is recorded as a box of its own and must carry the same text, topic
    // and buttons.
    for (const auto& b : script.boxes()) {
        EXPECT_EQ(b.text, "Disk full");
        EXPECT_EQ(b.helpContext, 100);
        EXPECT_EQ(b.buttons & vbMsgBoxHelpButton, vbMsgBoxHelpButton);
    }
}

TEST(HelpNoApp, BoxWithoutHelpButtonOpensNoPage) {
    ScriptedResponder script(false);
    script.expect("Sure?", msgBoxHelpPressed);
    // A responder pressing a Help button the box does not have answers as
    // closing the box would.
    EXPECT_EQ(MsgBox("Sure?", vbYesNo, "T", "C:\\X\\Other.hlp", 7), vbNo);
    EXPECT_TRUE(script.helpRequests().empty());
    ASSERT_EQ(script.boxes().size(), 1u);
    // The help file is recorded with the box although no button could open it.
    EXPECT_EQ(script.boxes()[0].helpFile, "C:\\X\\Other.hlp");
}

} // namespace

namespace {
TEST(ClipboardNoApp, KeepsTheTextWithoutAWindowSystem) {
    // The history outlives a test, so it is emptied first for the exact comparison at the end.
    dz::forms::Clipboard::clearHistory();
    EXPECT_EQ(dz::forms::Clipboard::GetText(), "");
    dz::forms::Clipboard::SetText("a@b.org; c@d.org");
    EXPECT_EQ(dz::forms::Clipboard::GetText(), "a@b.org; c@d.org");
    dz::forms::Clipboard::Clear();
    EXPECT_EQ(dz::forms::Clipboard::GetText(), "");
    // Clear() empties the text but neither erases the history nor adds an entry to it.
    EXPECT_EQ(dz::forms::Clipboard::history(), (std::vector<std::string>{"a@b.org; c@d.org"}));
}
} // namespace

#include <thread>

namespace {
TEST(MsgBoxNoApp, BoxesFromAWorkerThreadReachTheScript) {
    // Created on the main thread, yet it must also answer calls made on the worker.
    ScriptedResponder script(false);
    script.expect("Copying", vbOK).expect("Done", vbOK);
    int a = 0, b = 0;
    std::thread worker([&] {
        a = MsgBox("Copying files", vbOKOnly);
        b = MsgBox("Done", vbOKOnly);
    });
    // The worker writes a and b by reference, so they may be read only after the join.
    worker.join();
    EXPECT_EQ(a, vbOK);
    EXPECT_EQ(b, vbOK);
    EXPECT_EQ(script.boxes().size(), 2u);
}
} // namespace
