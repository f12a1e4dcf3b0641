// Key events as a user's keyboard sends them: each press and release reaches
// a form's and a control's key handlers once, whichever control has the
// focus and however many modal windows a handler opens (a real nested modal
// window here, with keys typed into it while it is up); a held key repeats
// its press but not its release; a release whose press went to another
// window does not act here; Tab leaves a multi-line text box.
#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Responder.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dz::forms;

namespace {

// A dialog shown modal for real (its own event loop): whoever opens it
// types into it from that loop, and Enter presses its default OK.
class frmNested : public Form {
public:
    frmNested() : Form("frmNested") {
        setKeyPreview(true);
        txt = addControl<TextBox>("txtAnswer");
        txt->setGeometry(10, 10, 120, 24);
        ok = addControl<CommandButton>("cmdOK");
        ok->setCaption("OK");
        ok->setDefault(true);
        ok->setGeometry(10, 40, 80, 26);
        QObject::connect(ok, &CommandButton::Click, this, [this] { Hide(); });
    }
    void Form_KeyDown(int& code, int) override { log.push_back("nested down " + std::to_string(code)); }
    void Form_KeyUp(int& code, int) override { log.push_back("nested up " + std::to_string(code)); }
    TextBox* txt;
    CommandButton* ok;
    std::vector<std::string> log;
};

// Shows the dialog modal without the test's responder, so that a real
// event loop runs; from inside it, `inside` types what a user would.
void showNestedForReal(frmNested& dialog, QWidget* owner, const std::function<void()>& inside) {
    Responder* was = installResponder(nullptr);
    QTimer::singleShot(0, &dialog, [&dialog, inside] {
        inside();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the nested dialog stayed open";
            dialog.Hide();
        }
    });
    dialog.Show(vbModal, owner);
    installResponder(was);
}

// Insert (on its release) and F5 (on its press) open the nested dialog, as
// the competition editor's Insert opens its award dialogs; Ctrl+Q opens it
// from the key's press and types its answer with the Q key still down.
class frmOuter : public Form {
public:
    frmOuter() : Form("frmOuter") {
        setKeyPreview(true);
        setClientSize(9000, 5000);
        auto* frame = addControl<Frame>("fraInner");
        frame->setGeometry(5, 5, 380, 300);
        auto place = [](QWidget* w, int y) { w->setGeometry(10, y, 150, 24); };
        controls = {
            addControl<TextBox>("txtName", frame),    addControl<TextArea>("txtNotes", frame),
            addControl<ComboBox>("cboType", frame),   new ComboBox(vbComboDropdownList, frame),
            addControl<CheckBox>("chkDone", frame),   addControl<OptionButton>("optOne", frame),
            addControl<CommandButton>("cmdGo", frame), addControl<ListBox>("lstItems", frame),
            addControl<FlexGrid>("grdAwards"),        addControl<ListView>("lvwRows"),
            addControl<CommandButton>("cmdOuter"),
        };
        controls[3]->setObjectName("cboList");
        int y = 20;
        for (QWidget* w : controls) {
            if (w->parentWidget() != frame) continue;
            place(w, y);
            y += 30;
        }
        controls[8]->setGeometry(400, 10, 160, 80);
        controls[9]->setGeometry(400, 100, 160, 80);
        controls[10]->setGeometry(400, 200, 100, 26);
        static_cast<ComboBox*>(controls[2])->AddItem("one");
        static_cast<ComboBox*>(controls[3])->AddItem("one");
        static_cast<ListBox*>(controls[7])->AddItem("one");
        static_cast<FlexGrid*>(controls[8])->setRows(3);
    }
    void Form_KeyDown(int& code, int shift) override {
        if (code == vbKeyF1 + 4 || (code == vbKeyA + 16 && shift == vbCtrlMask)) {
            ++downs;
            open(code);
        }
    }
    void Form_KeyUp(int& code, int) override {
        if (code == vbKeyInsert) {
            ++ups;
            open(code);
        }
    }
    void open(int code) {
        nested.txt->setText("");
        showNestedForReal(nested, this, [this, code] {
            ++shows;
            // The user types the answer and presses Enter in the dialog.
            QTest::keyClicks(nested.txt, "ab");
            if (code == vbKeyA + 16) {
                // Q is still held: it repeats, then is let go here.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QString(), true);
                QApplication::sendEvent(nested.txt, &repeat);
                QTest::keyRelease(nested.txt, Qt::Key_Q, Qt::ControlModifier);
            }
            QTest::keyClick(nested.txt, Qt::Key_Return);
        });
    }
    std::vector<QWidget*> controls;
    frmNested nested;
    int downs = 0, ups = 0, shows = 0;
};

class KeyDelivery : public ::testing::Test {
protected:
    void SetUp() override { dz::forms::testing::ensureApplication(); }
};

// Insert and F5 from every kind of control, from a frame's control and from
// the window itself: one handler call and one dialog each, and the
// dialog's own keys go to the dialog.
TEST_F(KeyDelivery, EachKeyReachesTheFormsHandlersOnceWhateverItOpens) {
    dz::forms::testing::ScriptedResponder script;
    frmOuter f;
    f.Show();
    std::vector<QWidget*> targets = f.controls;
    targets.push_back(&f);
    int controlUps = 0;
    on(f.controls[0]).KeyUp = [&](int& code, int) {
        if (code == vbKeyInsert) ++controlUps;
    };
    for (QWidget* target : targets) {
        const std::string what = target->objectName().toStdString();
        const int downs = f.downs, ups = f.ups, shows = f.shows;
        f.nested.log.clear();
        QTest::keyClick(target, Qt::Key_Insert);
        EXPECT_EQ(f.ups - ups, 1) << "Insert in " << what;
        QTest::keyClick(target, Qt::Key_F5);
        EXPECT_EQ(f.downs - downs, 1) << "F5 in " << what;
        EXPECT_EQ(f.shows - shows, 2) << what;
        EXPECT_EQ(f.nested.txt->Text(), "ab") << what;
        // The dialog saw its own keys: A, B and Enter, pressed and let go.
        EXPECT_EQ(f.nested.log, (std::vector<std::string>{"nested down 65", "nested up 65", "nested down 66",
                                                          "nested up 66", "nested down 13", "nested up 13",
                                                          "nested down 65", "nested up 65", "nested down 66",
                                                          "nested up 66", "nested down 13", "nested up 13"}))
            << what;
    }
    EXPECT_EQ(controlUps, 1) << "the text box's own KeyUp";
    EXPECT_TRUE(script.modalForms().empty());
    f.Unload();
}

// A held key: the press repeats (one KeyDown each, as the keyboard sends
// them) and the release comes once, when the key is let go; between the
// repeats the window system sends releases marked as repeats, which are no
// release of the key.
TEST_F(KeyDelivery, AHeldKeyActsOnItsReleaseOnce) {
    dz::forms::testing::ScriptedResponder script;
    frmOuter f;
    f.Show();
    QWidget* grid = f.controls[8];
    QTest::keyPress(grid, Qt::Key_Insert);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Insert, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(grid, &up);
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(grid, &down);
    }
    EXPECT_EQ(f.ups, 0);
    QTest::keyRelease(grid, Qt::Key_Insert);
    EXPECT_EQ(f.ups, 1);
    EXPECT_EQ(f.shows, 1);
    f.Unload();
}

// A key whose press opened the dialog is let go while the dialog is up:
// its repeat and its release belong to the window it was pressed in, so
// the dialog's handlers do not see them, and the window does not act again.
TEST_F(KeyDelivery, AKeyPressedBeforeADialogOpenedDoesNotActInIt) {
    dz::forms::testing::ScriptedResponder script;
    frmOuter f;
    f.Show();
    QTest::keyPress(f.controls[0], Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(f.downs, 1);
    EXPECT_EQ(f.shows, 1);
    EXPECT_EQ(f.nested.log, (std::vector<std::string>{"nested down 65", "nested up 65", "nested down 66",
                                                      "nested up 66", "nested down 13", "nested up 13"}));
    EXPECT_EQ(f.downs, 1);
    EXPECT_EQ(f.nested.txt->Text(), "ab");
    f.Unload();
}

// Tab and Shift+Tab leave a multi-line text box as they leave a one-line
// box; Ctrl+Tab types a tab where one is wanted; a locked box types none.
TEST_F(KeyDelivery, TabLeavesAMultiLineTextBox) {
    frmOuter f;
    f.Show();
    QApplication::setActiveWindow(&f);
    auto* name = static_cast<TextBox*>(f.controls[0]);
    auto* notes = static_cast<TextArea*>(f.controls[1]);
    QWidget* after = f.controls[2];
    // Keys go where the focus is, as the keyboard's do.
    auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), k, m);
    };
    auto inAfter = [&] {
        QWidget* w = QApplication::focusWidget();
        return w == after || after->isAncestorOf(w);
    };
    name->setFocus();
    key(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClicks(notes, "12 High St");
    key(Qt::Key_Tab);
    EXPECT_TRUE(inAfter());
    EXPECT_EQ(notes->Text(), "12 High St");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), notes);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), name);
    notes->setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), notes);
    EXPECT_EQ(notes->Text(), "12 High St\t");
    // Tab again goes on to the next box.
    key(Qt::Key_Tab);
    EXPECT_TRUE(inAfter());
    notes->setLocked(true);
    notes->setFocus();
    key(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(notes->Text(), "12 High St\t");
    f.Unload();
}

} // namespace
