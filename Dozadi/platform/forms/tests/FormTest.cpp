// Forms: load and unload events, the loaded-forms list, controls by name,
// modal shows answered by the test, and message boxes with a real window.
#include "platform/base/Error.h"
#include "platform/forms/App.h"
#include "platform/forms/Form.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/MsgBoxWindow.h"
#include "platform/forms/Screen.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>

#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;

namespace {

// Follows forms from load to unload with a probe that logs its events and whose fields decide
// whether an unload is refused and what runs inside Load. While a ScriptedResponder is alive,
// modal shows run the callbacks a test registered and message boxes take the answers it expects.
// Without one, real windows open and block the caller, so a timer set beforehand has to act on
// them from inside the event loop. The list of loaded forms outlives a single test, which is why
// the fixture ends with unloadAll().
class frmProbe : public Form {
public:
    explicit frmProbe(std::string_view name = "frmProbe") : Form(name) {
        addControl<QLineEdit>("txtName");
        addControl<QPushButton>("cmdOK", nullptr, QString("OK"));
        // The index is part of the name: "chkDay(0)" to "chkDay(2)". control("chkDay", 2) finds
        // the last of them.
        for (int i = 0; i < 3; ++i) addControl<QCheckBox>("chkDay(" + std::to_string(i) + ")");
    }
    std::vector<std::string> events;
    // Nonzero in either of these two fields refuses the unload, the first in Form_QueryUnload and
    // the second in Form_Unload.
    int cancelQuery = 0;
    int cancelUnload = 0;
    // Stays -1 until the first QueryUnload arrives.
    int lastUnloadMode = -1;
    std::function<void()> onLoad;

protected:
    void Form_Load() override {
        // Logged before onLoad runs, so the entry is there even when onLoad unloads the form.
        events.push_back("Load");
        if (onLoad) onLoad();
    }
    void Form_Activate() override { events.push_back("Activate"); }
    void Form_QueryUnload(int& cancel, int mode) override {
        events.push_back("QueryUnload");
        lastUnloadMode = mode;
        cancel = cancelQuery;
    }
    void Form_Unload(int& cancel) override {
        events.push_back("Unload");
        cancel = cancelUnload;
    }
    void Form_Resize() override { events.push_back("Resize"); }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
    void TearDown() override { unloadAll(); }
};

TEST_F(FormTest, LoadOnceAndListOfLoadedForms) {
    // One name begins with the other, and the longer one is loaded first, so a search by prefix
    // would find the wrong form.
    frmProbe a("frmMemberList"), b("frmMember");
    EXPECT_TRUE(forms().empty());
    a.Load();
    // A second Load on a loaded form does nothing; the log keeps a single "Load".
    a.Load();
    // Show loads a form that is not loaded yet, so "Load" comes before its other events.
    b.Show();
    EXPECT_EQ(a.events, (std::vector<std::string>{"Load"}));
    EXPECT_EQ(b.events.front(), "Load");
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(forms(), (std::vector<Form*>{&a, &b}));
    // The search ignores case, and a name with no loaded form gives null.
    EXPECT_EQ(findForm("FRMMEMBER"), &b);
    EXPECT_EQ(findForm("frmNone"), nullptr);
    EXPECT_TRUE(a.Unload());
    EXPECT_FALSE(a.isLoaded());
    EXPECT_EQ(forms(), (std::vector<Form*>{&b}));
    // Loading again raises Load again, as a fresh load does.
    a.Load();
    EXPECT_EQ(std::count(a.events.begin(), a.events.end(), "Load"), 2);
}

TEST_F(FormTest, UnloadCanBeCancelledByEitherHandler) {
    frmProbe f;
    f.Show();
    // First the query refuses; further down the query agrees and Form_Unload refuses. Either way
    // the form stays loaded.
    f.cancelQuery = 1;
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.isLoaded());
    EXPECT_TRUE(f.isVisible());
    f.cancelQuery = 0;
    f.cancelUnload = 1;
    EXPECT_FALSE(f.Unload());
    EXPECT_TRUE(f.isLoaded());
    f.cancelUnload = 0;
    // The refused attempts logged their events too, so the log is emptied to see the order of one
    // complete unload.
    f.events.clear();
    EXPECT_TRUE(f.Unload());
    EXPECT_EQ(f.events, (std::vector<std::string>{"QueryUnload", "Unload"}));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.lastUnloadMode, vbFormCode);
    EXPECT_TRUE(forms().empty());
}

TEST_F(FormTest, ClosingTheWindowUnloadsUnlessCancelled) {
    frmProbe f;
    f.Show();
    f.cancelUnload = 1;
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isLoaded());
    // The mode tells the handler who asked: closing the window gives vbFormControlMenu, while
    // Unload() in the test above gives vbFormCode.
    EXPECT_EQ(f.lastUnloadMode, vbFormControlMenu);
    f.cancelUnload = 0;
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(forms().empty());
}

TEST_F(FormTest, UnloadAllGoesLatestFirstAndReportsARefusal) {
    std::vector<std::string> order;
    frmProbe a("frmA"), b("frmB"), c("frmC");
    for (auto* f : {&a, &b, &c}) f->Load();
    // The form loaded in the middle refuses, yet both a and c are gone afterwards: a refusal makes
    // the result false but does not stop the others from unloading.
    b.cancelQuery = 1;
    EXPECT_FALSE(unloadAll());
    EXPECT_EQ(forms(), (std::vector<Form*>{&b}));
    b.cancelQuery = 0;
    EXPECT_TRUE(unloadAll());
    EXPECT_TRUE(forms().empty());
}

TEST_F(FormTest, UnloadInsideLoadLeavesTheFormUnloaded) {
    frmProbe f;
    // Show loads the form first, so this unload happens in the middle of Show, which must then not
    // display the form or leave it in the list.
    f.onLoad = [&] { f.Unload(); };
    f.Show();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(forms().empty());
}

TEST_F(FormTest, ControlsByDesignedNameAndArrays) {
    frmProbe f("frmMember");
    f.control<QLineEdit>("txtName")->setText("Smith");
    EXPECT_EQ(f.control<QLineEdit>("txtName")->text(), "Smith");
    EXPECT_EQ(f.control<QCheckBox>("chkDay", 2)->objectName(), "chkDay(2)");
    // findControl answers null for a control of another type, whereas control raises an error when
    // it finds nothing.
    EXPECT_EQ(f.findControl<QLineEdit>("cmdOK"), nullptr); // wrong type
    try {
        f.control<QLineEdit>("txtMissing");
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 730);
        // The error names the form as its source and the control in its text, so a mistyped name
        // can be traced.
        EXPECT_EQ(e.source(), "frmMember");
        EXPECT_NE(e.description().find("txtMissing"), std::string::npos);
    }
    // The array was built with indexes 0 to 2, so 3 is one past its end.
    EXPECT_THROW(f.control<QCheckBox>("chkDay", 3), dz::com::Error);
}

TEST_F(FormTest, ResizeRaisesFormResizeOnceLoaded) {
    frmProbe f;
    f.resize(300, 200);
    f.Show();
    // Drops what loading and showing logged, so that a "Resize" found below comes from the second
    // resize.
    f.events.clear();
    f.resize(400, 250);
    QApplication::processEvents();
    EXPECT_NE(std::find(f.events.begin(), f.events.end(), "Resize"), f.events.end());
}

// F1 in a window opens the program's help on the window's topic, from
// whichever control has the focus; a window without a topic opens the
// contents; Shift+F1 opens nothing, nor F1 in a program without help.
TEST_F(FormTest, F1OpensTheHelpTopicOfTheWindow) {
    ScriptedResponder script;
    setAppHelpFile("C:\\P\\Prog.hlp");
    frmProbe f;
    f.setHelpContextID(240);
    EXPECT_EQ(f.HelpContextID(), 240);
    // The form is not shown here: the key is sent straight to the text box, and the form still has
    // to act on it.
    QTest::keyClick(f.control<QLineEdit>("txtName"), Qt::Key_F1);
    ASSERT_EQ(script.helpRequests().size(), 1u);
    EXPECT_EQ(script.helpRequests()[0].command, cdlHelpContext);
    EXPECT_EQ(script.helpRequests()[0].topic, 240);
    // The page is derived from the help file's name: the extension .hlp becomes the folder
    // Prog.help, and topic 240 becomes topic_240.html inside it.
    EXPECT_EQ(script.helpRequests()[0].page, "C:\\P\\Prog.help\\topic_240.html");
    frmProbe plain("frmPlain");
    QTest::keyClick(plain.control<QLineEdit>("txtName"), Qt::Key_F1);
    ASSERT_EQ(script.helpRequests().size(), 2u);
    EXPECT_EQ(script.helpRequests()[1].command, cdlHelpContents);
    EXPECT_EQ(script.helpRequests()[1].page, "C:\\P\\Prog.help\\index.html");
    QTest::keyClick(&f, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(script.helpRequests().size(), 2u);
    setAppHelpFile("");
    QTest::keyClick(plain.control<QLineEdit>("txtName"), Qt::Key_F1);
    EXPECT_EQ(script.helpRequests().size(), 2u);
}

TEST_F(FormTest, ModalShowRunsTheTestCallbackWhileShown) {
    frmProbe dlg("frmMember");
    ScriptedResponder script;
    bool ran = false;
    // Runs inside Show(vbModal), with the form already visible, in place of a user. It must hide
    // or unload the form before it returns, or the script reports a failure.
    script.onShowModal("frmMember", [&](Form& f) {
        ran = true;
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.isShownModal());
        f.control<QLineEdit>("txtName")->setText("Jones");
        f.Hide();
    });
    dlg.Show(vbModal);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.isLoaded()); // hidden, not unloaded
    EXPECT_EQ(dlg.control<QLineEdit>("txtName")->text(), "Jones");
    EXPECT_EQ(script.modalForms(), (std::vector<std::string>{"frmMember"}));
}

TEST_F(FormTest, NestedModalShowsAndMessageBoxesInsideCallbacks) {
    frmProbe outer("frmOuter"), inner("frmInner");
    ScriptedResponder script;
    // Registered before the show, because the question is asked from within the callback while
    // outer.Show has not returned.
    script.expect("Sure?", vbYes);
    script.onShowModal("frmOuter", [&](Form& f) {
        inner.Show(vbModal);
        if (MsgBox("Sure?", vbYesNo) == vbYes) f.Hide();
    });
    // Unloading ends a modal show just as hiding does, but also leaves the form unloaded.
    script.onShowModal("frmInner", [](Form& f) { f.Unload(); });
    outer.Show(vbModal);
    // Forms are listed in the order they were shown, so outer comes first although inner finishes
    // before it.
    EXPECT_EQ(script.modalForms(), (std::vector<std::string>{"frmOuter", "frmInner"}));
    EXPECT_FALSE(inner.isLoaded());
}

// This function and the two after it each provoke one failure. Each has its own responder, so that
// everything it reports falls within the call the macro watches.
void modalWithoutCallback() {
    frmProbe dlg("frmLost");
    ScriptedResponder script;
    dlg.Show(vbModal);
}
void modalLeftShown() {
    frmProbe dlg("frmStuck");
    ScriptedResponder script;
    script.onShowModal("frmStuck", [](Form&) {});
    dlg.Show(vbModal);
}
// Nothing is shown here, so the failure comes when the responder is destroyed at the end of the
// function with its callback unused.
void modalNeverShown() {
    ScriptedResponder script;
    script.onShowModal("frmNever", [](Form& f) { f.Hide(); });
}

TEST_F(FormTest, ModalShowWithoutCallbackOrLeftShownFailsTheTest) {
    // The macro passes only if the call yields exactly one non-fatal failure whose message
    // contains the given text.
    EXPECT_NONFATAL_FAILURE(modalWithoutCallback(), "Form frmLost was shown modally and the script has no callback for it");
    EXPECT_NONFATAL_FAILURE(modalLeftShown(), "Form frmStuck is still shown after its modal callback returned");
    EXPECT_NONFATAL_FAILURE(modalNeverShown(), "Form frmNever was expected to be shown modally 1 more time(s)");
}

TEST_F(FormTest, EveryShowCallbackServesRepeatedShows) {
    frmProbe dlg("frmCalendar");
    ScriptedResponder script;
    int count = 0;
    // Stays in force after it has run, so one registration serves both shows below.
    script.onEveryShowModal("frmCalendar", [&](Form& f) {
        ++count;
        f.Hide();
    });
    dlg.Show(vbModal);
    dlg.Show(vbModal);
    EXPECT_EQ(count, 2);
}

TEST_F(FormTest, RealModalShowEndsWhenTheFormHides) {
    frmProbe dlg("frmReal");
    // No responder exists here, so Show(vbModal) blocks in a real event loop. The action is queued
    // beforehand because the lines after Show run only once Hide has ended that loop.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(dlg.isShownModal());
        dlg.control<QLineEdit>("txtName")->setText("typed");
        dlg.Hide();
    });
    dlg.Show(vbModal);
    EXPECT_FALSE(dlg.isShownModal());
    EXPECT_EQ(dlg.control<QLineEdit>("txtName")->text(), "typed");
}

TEST_F(FormTest, RealMessageBoxHonoursDefaultAndEscape) {
    // Presses a key on the message box once it shows (looked for every 10 ms).
    auto press = [](int key) {
        // Allocated on the heap because it must outlive this lambda, which returns before the box
        // opens.
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, key] {
            if (auto* box = qobject_cast<MessageBoxWindow*>(QApplication::activeModalWidget())) {
                // Stopped before the key goes out, so a later tick cannot press a key on the next
                // box. deleteLater is used because the timer is still sending its signal.
                timer->stop();
                timer->deleteLater();
                QTest::keyClick(box, static_cast<Qt::Key>(key));
            }
        });
        timer->start(10);
    };
    // Set up before each MsgBox, which does not return until the box is answered.
    press(Qt::Key_Return);
    // vbDefaultButton2 makes the second button the one Enter presses: No out of Yes and No, and
    // below it Retry out of Abort, Retry and Ignore.
    EXPECT_EQ(MsgBox("Delete?", vbYesNo + vbQuestion + vbDefaultButton2, "Members"), vbNo);
    press(Qt::Key_Return);
    EXPECT_EQ(MsgBox("Retry?", vbAbortRetryIgnore + vbDefaultButton2, "Members"), vbRetry);
    press(Qt::Key_Escape);
    EXPECT_EQ(MsgBox("Save?", vbYesNoCancel, "Members"), vbCancel);
}

// A box's text as the user reads it.
std::string shownText(const MessageBoxWindow* box) { return box->text().toStdString(); }

TEST_F(FormTest, RealMessageBoxWrapsAtSpacesOnly) {
    // The path holds one space, but also backslashes and a hyphen, where a text layout might break
    // a line as well.
    const std::string path = "C:\\Users\\Club Secretary\\Documents\\Dozadi\\Reports\\2026\\Membership-List.htm";
    const std::string prompt = "Report produced in " + path + "\r\n\r\nWould you like to view it?";
    QStringList lines;
    std::string shown;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        auto* box = qobject_cast<MessageBoxWindow*>(QApplication::activeModalWidget());
        // The lines depend on the width of the label, so they are read only once the box is
        // visible.
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        shown = shownText(box);
        // The lines the box's label shows at its width.
        lines = box->textLabel()->text().split('\n');
        QTest::keyClick(box, Qt::Key_Escape);
    });
    timer->start(10);
    EXPECT_EQ(MsgBox(prompt, vbYesNo + vbQuestion, "Report produced"), vbNo);
    std::string expected = prompt;
    // The box holds plain newlines: the four characters of the two CR LF pairs become two.
    expected.replace(expected.find("\r\n\r\n"), 4, "\n\n");
    EXPECT_EQ(shown, expected) << "the user reads the prompt as given";
    // At least two lines for the long first sentence, then the blank line and the question.
    ASSERT_GE(lines.size(), 4);
    // Every line but the blank one and the last ends where a blank was.
    const QString flat = QString::fromStdString(expected);
    qsizetype at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE("line " + std::to_string(i) + ": " + lines[i].toStdString());
        // Each search starts where the last line ended, which keeps the lines in order. For "ab
        // cd" broken in two, "ab" is found at 0 and ends at 2, on the blank; "cd" is then found at
        // 3. An empty line matches at its start position, which is the second newline.
        at = flat.indexOf(lines[i], at);
        ASSERT_GE(at, 0) << "a line the prompt does not hold";
        at += lines[i].size();
        if (i + 1 < lines.size()) {
            EXPECT_TRUE(at == flat.size() || flat[at].isSpace()) << "a line ends inside a word";
        }
    }
    // Each word of the path stands whole on one line.
    for (const QString& word : QString::fromStdString(path).split(' ')) {
        // The path splits into two words, "C:\Users\Club" and the rest from "Secretary" on, and
        // each has to appear unbroken in some line.
        bool whole = false;
        for (const QString& line : lines) whole = whole || line.contains(word);
        EXPECT_TRUE(whole) << word.toStdString() << " is broken across lines";
    }
}

TEST_F(FormTest, RealMessageBoxHelpButtonOpensThePageAndTheBoxComesBack) {
    // The help file lies on a drive this machine lacks, so the page cannot
    // open and the layer says so in a box of its own: the steps are the
    // Help button, that box's OK, then Yes on the box that came back.
    setAppHelpFile("Q:\\Nowhere\\Tallyhall.hlp");
    std::vector<std::string> seen;
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &seen] {
        auto* box = qobject_cast<MessageBoxWindow*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        const std::string text = shownText(box);
        // Skips a box that was answered but has not closed yet. The mark alone would not do: if
        // the first box comes back as the same window it still carries the mark, but the last text
        // recorded is then that of the box in between.
        if (!seen.empty() && seen.back() == text && box->property("answered").toBool()) return;
        box->setProperty("answered", true);
        seen.push_back(text);
        // The box just recorded is counted already, so the size is the number of the current step,
        // starting at 1.
        if (seen.size() == 1) {
            QAbstractButton* help = box->button(msgBoxHelpPressed);
            ASSERT_NE(help, nullptr);
            help->click();
        } else if (seen.size() == 2) {
            QTest::keyClick(box, Qt::Key_Return);
        } else {
            box->button(vbYes)->click();
            // One timer serves all three boxes, so it is stopped only after the last answer.
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
    EXPECT_EQ(MsgBox("Go on?", vbYesNo + vbMsgBoxHelpButton, "Members", "", 20), vbYes);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "Go on?");
    // Topic 20 from the MsgBox call ends up in the page name. Only part of the text is compared,
    // since the box may say more.
    EXPECT_NE(seen[1].find("Cannot find the help page Q:\\Nowhere\\Tallyhall.help\\topic_20.html"), std::string::npos)
        << seen[1];
    EXPECT_EQ(seen[2], "Go on?");
}

TEST_F(FormTest, ScreenshotIsWrittenUnderTheBuildFolder) {
    frmProbe f("frmShot");
    // Larger than many screens, yet the picture must have the size of the whole form.
    f.setClientSize(3000, 1500);
    const std::string path = dz::forms::testing::saveScreenshot(&f, "platform/frmShot");
    ASSERT_FALSE(path.empty()) << "DOZADI_BUILD_DIR is set for every test";
    EXPECT_NE(path.find("/screenshots/platform/frmShot.png"), std::string::npos) << path;
    QImage picture(QString::fromStdString(path));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), f.size());
}

TEST_F(FormTest, HourglassSetsTheApplicationCursor) {
    {
        // The inner block ends the life of this object, and with it the wait cursor; the null
        // check after the block shows that no override remains.
        Hourglass h;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen::MousePointer(), vbDefault);
}

} // namespace

namespace {
TEST(MainLoop, RunsUntilTheLastFormUnloads) {
    dz::forms::testing::ensureApplication();
    frmProbe main("frmMain"), other("frmOther");
    QTimer::singleShot(0, [&] {
        // Shown before main unloads, so the list of loaded forms does not run empty in between,
        // which would end the loop.
        other.Show();
        main.Unload(); // the other form keeps the program running
        // Left to a later turn of the loop: if main's unload alone ended Run, other would still be
        // loaded and the list below would not be empty.
        QTimer::singleShot(0, [&] { other.Unload(); });
    });
    EXPECT_EQ(dz::forms::Run(main), 0);
    EXPECT_TRUE(forms().empty());
    // A start-up form that unloads itself in its load ends at once.
    frmProbe quitter("frmQuit");
    // Run has no loaded form left to wait for here, so it must return by itself; nothing else
    // would end the loop.
    quitter.onLoad = [&] { quitter.Unload(); };
    EXPECT_EQ(dz::forms::Run(quitter), 0);
}

TEST(MainLoop, EndStopsWithoutUnloadEvents) {
    dz::forms::testing::ensureApplication();
    frmProbe main("frmMain");
    QTimer::singleShot(0, [] { End(); });
    dz::forms::Run(main);
    // End hides the form and leaves the loop, but the form stays loaded and gets no Unload event.
    EXPECT_TRUE(main.isLoaded());
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(std::count(main.events.begin(), main.events.end(), "Unload"), 0);
    // This test has no fixture to call unloadAll(), so it takes its form off the list itself.
    main.Unload();
}
} // namespace

namespace {
TEST(MsgBoxThreads, ARealBoxAskedByAWorkerShowsOnTheMainThread) {
    dz::forms::testing::ensureApplication();
    // Both are written by the worker and read by the main thread. The answer is stored before
    // done, so it is complete once done is seen.
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    bool onMainThread = false;
    // Presses Enter on the box once it shows (inside the box's own loop).
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<MessageBoxWindow*>(QApplication::activeModalWidget())) {
            onMainThread = QThread::currentThread() == QApplication::instance()->thread();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    // Keeps ticking after the box has closed; a tick that finds no message box does nothing.
    presser.start(10);
    std::thread worker([&] {
        answer = MsgBox("From the worker", vbYesNo + vbDefaultButton2, "Install");
        done = true;
    });
    QElapsedTimer t;
    t.start();
    // The worker waits on the main thread: events run until it is answered
    // (generously long for a busy machine; the join below needs it done).
    while (!done && t.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Joining without running events first would block the main thread, which has to show the box,
    // and neither thread could go on.
    worker.join();
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(answer.load(), vbNo);
}
} // namespace
