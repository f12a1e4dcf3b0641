// Menus: items reach their handlers, state, shortcuts, item arrays and
// pop-up menus answered by the script.
#include "platform/base/Error.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;

namespace {

// The menu tests share this form, which builds its menus in code and gathers what was chosen. Each
// test works on a frmMain of its own, so a caption, tick or item changed in one test cannot reach
// the next. A chosen item emits Click, the handler appends the item's object name to clicks, and
// the test compares that list with what it chose. Pop-up menus take the same path, with a
// ScriptedResponder choosing the item in place of a user.
class frmMain : public Form {
public:
    // The order of these calls is part of the tests: items()[2] must be the first separator, and
    // mnuRecent(1) must stand directly before mnuRecentSep, so that elements loaded later have a
    // place between them.
    frmMain() : Form("frmMain") {
        auto* file = addMenu(*this, "mnuFile", "&File");
        file->add("mnuFileNew", "&New");
        file->add("mnuFileSave", "&Save", "Ctrl+S");
        file->addSeparator();
        file->addArrayItem("mnuRecent", 1, "1 first.hands");
        file->addSeparator("mnuRecentSep");
        file->add("mnuFileExit", "E&xit");
        auto* edit = addMenu(*this, "mnuEdit", "&Edit");
        auto* copy = edit->add("mnuCopy", "Copy");
        copy->add("mnuCopyBoard", "Board (as XML)", "Ctrl+B");
        copy->add("mnuCopyHand", "&Hand (as XML)", "Ctrl+H")->setEnabled(false);
        auto* popup = addMenu(*this, "mnuListPopup", "List");
        // Hidden from the menu bar, yet PopupMenu can still show it and its items can still be
        // chosen.
        popup->setVisible(false);
        popup->add("mnuPopupEdit", "&Edit member");
        popup->add("mnuPopupDelete", "&Delete member");
        // Connects only the items that exist now. An item added or loaded after construction needs
        // its own connection before its choice shows up in clicks.
        for (auto* m : findChildren<MenuItem*>())
            QObject::connect(m, &MenuItem::Click, [this, m] { clicks.push_back(m->objectName().toStdString()); });
    }
    // Holds object names, which carry the index of an array element: "mnuRecent(1)", where Name()
    // gives plain "mnuRecent".
    std::vector<std::string> clicks;
};

class MenuTest : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is built, so this runs ahead of each
    // test's frmMain.
    void SetUp() override { dz::forms::testing::ensureApplication(); }
};

TEST_F(MenuTest, ItemsReachHandlersWhenEnabled) {
    frmMain f;
    EXPECT_TRUE(menuItem(f, "mnuFileExit")->click());
    EXPECT_TRUE(menuItem(f, "mnuRecent", 1)->click());
    EXPECT_FALSE(menuItem(f, "mnuCopyHand")->click());   // disabled
    menuItem(f, "mnuEdit")->setEnabled(false);
    // The item itself is still enabled; the refusal comes from mnuEdit, two levels up, past
    // mnuCopy.
    EXPECT_FALSE(menuItem(f, "mnuCopyBoard")->click());  // its menu is disabled
    // The two refused clicks must leave no entry, so a false result also means that no handler
    // ran.
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"mnuFileExit", "mnuRecent(1)"}));
    // An unknown name raises instead of returning null, which is why the tests use the result of
    // menuItem without checking it.
    EXPECT_THROW(menuItem(f, "mnuNone"), dz::com::Error);
}

TEST_F(MenuTest, CaptionsCheckedStateAndOrder) {
    frmMain f;
    auto* save = menuItem(f, "mnuFileSave");
    EXPECT_EQ(save->Caption(), "&Save");
    EXPECT_EQ(save->Shortcut(), "Ctrl+S");
    EXPECT_EQ(save->action()->shortcut(), QKeySequence("Ctrl+S"));
    save->setCaption("Save &As");
    EXPECT_EQ(save->action()->text(), "Save &As");
    // Choosing an item never ticks it: only the program does.
    auto* recent = menuItem(f, "mnuRecent", 1);
    recent->click();
    EXPECT_FALSE(recent->Checked());
    recent->setChecked(true);
    recent->click();
    EXPECT_TRUE(recent->Checked());
    EXPECT_TRUE(recent->action()->isChecked());
    std::vector<std::string> names;
    for (auto* m : menus(f)) names.push_back(m->Name());
    // The top-level menus come in the order they were added, the hidden pop-up included.
    EXPECT_EQ(names, (std::vector<std::string>{"mnuFile", "mnuEdit", "mnuListPopup"}));
    EXPECT_TRUE(menuItem(f, "mnuFile")->items()[2]->isSeparator());
    EXPECT_FALSE(menuItem(f, "mnuListPopup")->Visible());
}

TEST_F(MenuTest, SeparatorsShowTheLineAlone) {
    frmMain f;
    int separators = 0;
    for (auto* m : f.findChildren<MenuItem*>()) {
        if (!m->isSeparator()) continue;
        ++separators;
        SCOPED_TRACE(m->Name());
        EXPECT_EQ(m->Caption(), "-");
        EXPECT_TRUE(m->action()->isSeparator());
        // Caption() keeps "-" as the program's own value while the action's text stays empty, so
        // the two are not interchangeable for a separator.
        EXPECT_EQ(m->action()->text(), "") << "the style draws a separator's text beside its line";
    }
    // Guards the loop against passing because it met no separator: one was added without a name,
    // the other is mnuRecentSep.
    EXPECT_EQ(separators, 2);
    // A separator given a caption becomes an item again, and back.
    auto* sep = menuItem(f, "mnuRecentSep");
    sep->setCaption("&Recent");
    EXPECT_FALSE(sep->action()->isSeparator());
    EXPECT_EQ(sep->action()->text(), "&Recent");
    sep->setCaption("-");
    EXPECT_TRUE(sep->action()->isSeparator());
    EXPECT_EQ(sep->action()->text(), "");
}

TEST_F(MenuTest, OnlyTheFirstMarkOfACaptionIsTheAccessKey) {
    frmMain f;
    auto* view = addMenu(f, "mnuView", "&View");
    auto* club = view->add("mnuViewClubname", "C&lub &Name and Details");
    EXPECT_EQ(club->Caption(), "C&lub &Name and Details");
    // The caption keeps both marks, but the action loses the second one: "&Name" becomes "Name".
    EXPECT_EQ(club->action()->text(), "C&lub Name and Details");
    EXPECT_EQ(QKeySequence::mnemonic(club->action()->text()), QKeySequence(Qt::ALT | Qt::Key_L));
    auto* upTo = view->add("mnuDeleteUpto", "Delete &Up to && including 3 May");
    // A doubled mark stands for a literal "&", so it is neither an access key nor a second mark to
    // drop.
    EXPECT_EQ(upTo->action()->text(), "Delete &Up to && including 3 May");
    auto* menu = addMenu(f, "mnuTwo", "&Two &Marks");
    EXPECT_EQ(menu->menu()->title(), "&Two Marks");
}

TEST_F(MenuTest, ShortcutChoosesTheItem) {
    frmMain f;
    f.Show();
    // Qt matches a shortcut only in the active window, so without this the key press could choose
    // nothing.
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"mnuCopyBoard"}));
    f.Unload();
}

TEST_F(MenuTest, ItemArraysLoadedAtRunTime) {
    frmMain f;
    for (int i = 2; i <= 4; ++i) {
        // The new element joins the File menu behind the last one of its array, not at the menu's
        // end.
        auto* m = loadMenuItem(f, "mnuRecent", i);
        m->setCaption(std::to_string(i) + " more.hands");
        // The loop in frmMain's constructor ran before this item existed, so its Click is
        // connected here.
        QObject::connect(m, &MenuItem::Click, [&f, m] { f.clicks.push_back(m->objectName().toStdString()); });
    }
    auto items = menuItem(f, "mnuFile")->items();
    std::vector<std::string> order;
    for (auto* m : items) order.push_back(m->objectName().toStdString());
    // The checks below index up to 7, so a shorter list must stop the test here.
    ASSERT_GE(order.size(), 8u);
    EXPECT_EQ(order[3], "mnuRecent(1)");
    EXPECT_EQ(order[4], "mnuRecent(2)");
    EXPECT_EQ(order[6], "mnuRecent(4)");
    EXPECT_EQ(order[7], "mnuRecentSep");
    // The QMenu shows them in the same order.
    auto actions = menuItem(f, "mnuFile")->menu()->actions();
    EXPECT_EQ(actions[4], menuItem(f, "mnuRecent", 2)->action());
    menuItem(f, "mnuRecent", 3)->click();
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"mnuRecent(3)"}));
    EXPECT_EQ(menuItem(f, "mnuRecent", 3)->Index(), 3);
    EXPECT_EQ(menuItem(f, "mnuRecent", 3)->Name(), "mnuRecent");
    unloadMenuItem(f, "mnuRecent", 3);
    EXPECT_THROW(menuItem(f, "mnuRecent", 3), dz::com::Error);
    // The list was taken before the unload: nine items then, eight now.
    EXPECT_EQ(menuItem(f, "mnuFile")->items().size(), order.size() - 1);
    try {
        loadMenuItem(f, "mnuRecent", 2);
        FAIL();
    } catch (const dz::com::Error& e) {
        // Index 2 was loaded above and is still there, so loading it again raises 360; a name
        // without any array raises 340 below.
        EXPECT_EQ(e.number(), 360);
    }
    try {
        loadMenuItem(f, "mnuNoArray", 1);
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 340);
    }
}

TEST_F(MenuTest, PopupAnsweredByTheScript) {
    frmMain f;
    ScriptedResponder script;
    // Answers are used up in the order they were queued, one for each PopupMenu call.
    script.expectPopup("mnuListPopup", "mnuPopupDelete").expectPopup("mnuListPopup", "");
    PopupMenu(f, menuItem(f, "mnuListPopup"), 300, 450);
    PopupMenu(f, menuItem(f, "mnuListPopup"));
    EXPECT_EQ(f.clicks, (std::vector<std::string>{"mnuPopupDelete"}));
    ASSERT_EQ(script.boxes().size(), 2u);
    // For a pop-up the record holds the menu's name as title and the chosen item as text.
    EXPECT_EQ(script.boxes()[0].title, "mnuListPopup");
    EXPECT_EQ(script.boxes()[0].text, "mnuPopupDelete");
}

// mnuFileExit exists on the form but under mnuFile, so it is no valid answer for this pop-up and
// must not be clicked.
void popupWithUnknownItem() {
    frmMain f;
    ScriptedResponder script;
    script.expectPopup("mnuListPopup", "mnuFileExit");
    PopupMenu(f, menuItem(f, "mnuListPopup"));
    EXPECT_TRUE(f.clicks.empty());
}

void unexpectedPopup() {
    frmMain f;
    ScriptedResponder script;
    PopupMenu(f, menuItem(f, "mnuListPopup"));
}

TEST_F(MenuTest, PopupScriptErrorsFailTheTest) {
    // The macro wants exactly one non-fatal failure containing this text, so the check inside the
    // helper must hold. The helpers are plain functions because the statement cannot use the
    // test's local variables.
    EXPECT_NONFATAL_FAILURE(popupWithUnknownItem(), "which has no such item");
    EXPECT_NONFATAL_FAILURE(unexpectedPopup(), "Unexpected pop-up menu \"mnuListPopup\"");
}

TEST_F(MenuTest, MenuBarSitsAboveTheClientArea) {
    frmMain f;
    f.setClientSize(3000, 2010);
    f.Show();
    QApplication::processEvents();
    EXPECT_GE(f.client()->y(), f.menuBar()->height());
    // The menu bar takes its height from outside the client area: the 2010 asked for is still
    // there in full.
    EXPECT_EQ(f.ScaleHeight(), 2010);
    f.Unload();
}

} // namespace
