// The gallery window: every control and adaptor on one form, working
// together through the user's keys and clicks and the program's code.
#include "Gallery.h"

#include "platform/forms/Clipboard.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Screen.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace dz::forms;
using dz::forms::gallery::frmGallery;
using dz::forms::testing::ScriptedResponder;

namespace {

TEST(Gallery, EveryControlWorksOnOneForm) {
    ScriptedResponder script;
    frmGallery f;
    // The test raises the clock's ticks itself: a real tick after a second
    // on a busy machine would change the status text it reads.
    f.tmrClock->setEnabled(false);
    f.Show();
    QApplication::processEvents();
    EXPECT_EQ(f.ScaleWidth(), 9600);

    // Controls by their designed names, including arrays and menus.
    EXPECT_EQ(f.control<OptionButton>("optGender", 1), f.optGender[1]);
    EXPECT_EQ(f.control<Label>("lblSuit", 0)->text(), QString::fromUtf8("\xE2\x99\xA0"));
    EXPECT_EQ(f.control<StatusBar>("sbStatus"), f.sbStatus);
    EXPECT_EQ(f.control<Timer>("tmrClock"), f.tmrClock);

    // Sorted list with item data; Click by code and by the user.
    EXPECT_EQ(f.lstMembers->List(0), "Adams, Mary");
    f.lstMembers->setListIndex(1);
    EXPECT_EQ(f.lblChoice->Caption(), "Member: Jones, Ann");
    QTest::mouseClick(f.lstMembers->viewport(), Qt::LeftButton, {},
                      f.lstMembers->visualItemRect(f.lstMembers->item(2)).center());
    EXPECT_EQ(f.lblChoice->Caption(), "Member: Smith, John");

    f.cboPolicy->setListIndex(2);
    f.optGender[1]->setValue(true);
    menuItem(f, "mnuViewRetired")->click();
    EXPECT_EQ(f.chkRetired->Value(), vbChecked);
    EXPECT_TRUE(menuItem(f, "mnuViewRetired")->Checked());

    // The session scroll bar's up arrow raises the value shown beside it.
    f.vsbSession->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(f.vsbSession->Value(), 2);
    EXPECT_EQ(f.lblSession->Caption(), "2");
    f.udTables->clickUp();
    EXPECT_EQ(f.txtTables->Text(), "9");

    // The timer writes the status text, which the status bar shows.
    f.tmrClock->fire();
    EXPECT_EQ(f.sbStatus->PanelText(1), "Tick 1");

    // Enter presses OK, whose message box the script answers; Escape Cancel.
    script.expectBox("Gallery", "Saved Smith", vbOK);
    QTest::keyClicks(f.txtName, "Smith");
    QTest::keyClick(f.txtName, Qt::Key_Return);
    QTest::keyClick(f.txtName, Qt::Key_Escape);

    // Tab strip and grid.
    f.tabPages->setSelectedIndex(2);
    EXPECT_EQ(f.grdAwards->TextMatrix(3, 0), "Smith");
    EXPECT_EQ(f.grdAwards->RowData(3), 30);
    EXPECT_TRUE(f.grdAwards->CellFontBold());
    EXPECT_EQ(f.lvwClubs->SubItem(2, 1), "Surrey");

    EXPECT_EQ(f.log, (std::vector<std::string>{"lstMembers_Click", "lstMembers_Click", "cboPolicy_Click Life",
                                               "optGender_Click 1", "chkRetired_Click", "cmdOK_Click",
                                               "cmdCancel_Click", "tabPages_Click 2"}));

    // File, Exit unloads the form.
    menuItem(f, "mnuFileExit")->click();
    EXPECT_FALSE(f.isLoaded());
    EXPECT_TRUE(forms().empty());
}

} // namespace
