// The certificate-serial dialogs: the range after a failed run, the typing
// filter, and resetting the next serial number with its question.
#include "Tallyhall/masterpoints/Serials.h"
#include "Tallyhall/masterpoints/frmSerials.h"

#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/testing/Screenshot.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace dz::forms;

// Checks the certificate number rules first as plain values and texts, then through the two
// dialogs, and finally from the main window's menu. The stored counter holds the last number used,
// so the next serial is one more and a reset stores one less than the number typed. The tests set
// that counter before calling Initialise(), which reads it to fill the boxes and limits. Keys are
// sent one at a time, so the typing filter acts on each of them.
TEST(SerialTexts, ExampleRangeAndQuestions) {
    const CertificateNoRange range{42, 115, "MP"};
    // The number is padded to five digits after the prefix, so 115 shows as MP00115.
    EXPECT_EQ(range.ExampleText(), "For example, if the last successfully printed certificate was numbered MP00115 "
                                   "you only need to type 115");
    EXPECT_EQ(range.RangeText(),
              "The last print run attempted to print certificates 42 to 115 so the number you type must be within "
              "this range");
    EXPECT_TRUE(range.Accepts(42));
    EXPECT_TRUE(range.Accepts(115));
    EXPECT_FALSE(range.Accepts(116));
    // 7 lies below 42 and is reported; 0 is how an empty box reads, and it is not reported
    // although it is not acceptable either.
    EXPECT_TRUE(range.ShowsProblem(7));
    EXPECT_FALSE(range.ShowsProblem(0)) << "an empty box shows nothing";
    // A last number below the first means that the run took no numbers, so even the two ends are
    // refused.
    const CertificateNoRange none{42, 41, "MP"};
    EXPECT_FALSE(none.Accepts(42));
    EXPECT_FALSE(none.Accepts(41));

    // rfind with position 0 tests only the start of the text. 50 against a current 100 is a
    // decrease, 150 an increase.
    EXPECT_EQ(ResetSerialQuestion(50, 100).rfind("You have chosen to decrease", 0), 0u);
    const std::string up = ResetSerialQuestion(150, 100);
    EXPECT_EQ(up.rfind("You have chosen to increase", 0), 0u);
    EXPECT_NE(up.find("permitted.\r\n\r\nIt is your responsibility"), std::string::npos);
    EXPECT_NE(up.find("certificate serial number 150 then click OK, otherwise click Cancel."), std::string::npos);
}

class Serials : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Oak Club");
        createObjects();
    }
    void setCounter(int n) { g_cDatabase->ResetLastMPCertificateNo(n); }
    // Clears the box before typing, so each key is judged against the new text alone and not
    // against digits left from before.
    void type(TextBox* box, const std::string& text) {
        box->setFocus();
        box->selectAll();
        box->del();
        QTest::keyClicks(box, QString::fromStdString(text));
    }
    std::string folder;
};

TEST_F(Serials, TheLastCertificateKeptMustLieInTheFailedRunsRange) {
    // The counter gives the top of the range and Initialise() the bottom: 42 to 115.
    setCounter(115);
    frmGetCertificateNo dialog;
    dialog.Initialise(42);
    EXPECT_EQ(dialog.LastCertificateNo, 0);
    auto* box = dialog.control<TextBox>("LastCertNo");
    auto* ok = dialog.control<CommandButton>("OK");
    auto* problem = dialog.control<Label>("Problem");
    EXPECT_EQ(box->Text(), "42");
    EXPECT_NE(dialog.control<Label>("Range")->Caption().find("42 to 115"), std::string::npos);
    EXPECT_NE(dialog.control<Label>("Example")->Caption().find("OC00115"), std::string::npos);
    EXPECT_EQ(dialog.control<Label>("PrefixLabel")->Caption(), "OC") << "the club's initials";
    EXPECT_TRUE(ok->isEnabled());
    dialog.Show();
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmGetCertificateNo");

    type(box, "7");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(problem->isHidden());
    // "1" and "11" are let through although they are below 42, since more digits may follow; the
    // final 6 would make 116 and is dropped.
    type(box, "116");
    EXPECT_EQ(box->Text(), "11") << "the digit taking it past 115 is refused";
    // The letter is dropped and the digits around it join up to 60, inside the range.
    type(box, "6x0");
    EXPECT_EQ(box->Text(), "60");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(problem->isHidden());
    ok->click();
    EXPECT_EQ(dialog.LastCertificateNo, 60);
    EXPECT_TRUE(dialog.isHidden());

    // Initialise() clears the 60 chosen before, so a cancelled dialog answers 0 and not the
    // earlier choice.
    dialog.Initialise(42);
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_EQ(dialog.LastCertificateNo, 0);
}

// With the counter at 42, starting at 42 leaves one possible number, which is answered without
// showing the dialog. Starting at 43 gives the empty range 43 to 42: the answer goes back to 0 and
// OK stays disabled.
TEST_F(Serials, OneNumberTakenAnswersAtOnceAndNoneTakenAcceptsNothing) {
    setCounter(42);
    frmGetCertificateNo dialog;
    dialog.Initialise(42);
    EXPECT_EQ(dialog.LastCertificateNo, 42);
    dialog.Initialise(43);
    EXPECT_EQ(dialog.LastCertificateNo, 0);
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(Serials, ResettingTheNextSerialAsksAndStoresOneLess) {
    setCounter(99);
    frmResetMpNo dialog;
    dialog.Initialise();
    auto* box = dialog.control<TextBox>("tbNextSerial");
    auto* ok = dialog.control<CommandButton>("OK");
    EXPECT_EQ(box->Text(), "100");
    dialog.Show();
    dz::forms::testing::saveScreenshot(&dialog, "Tallyhall/frmResetMpNo");

    type(box, "0");
    EXPECT_FALSE(ok->isEnabled());
    type(box, "150");
    // Only part of the question is given, here its opening and below its closing sentence, as the
    // full wording is covered by the text test.
    script.expectBox("Are you sure?", "You have chosen to increase", vbCancel);
    ok->click();
    EXPECT_FALSE(dialog.isHidden()) << "Cancel keeps the dialog open";
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 99);
    // The box still holds 150 after the refusal, so OK asks again without retyping; agreeing
    // stores 149.
    script.expectBox("Are you sure?", "serial number 150 then click OK", vbOK);
    ok->click();
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 149);

    dialog.Initialise();
    EXPECT_EQ(box->Text(), "150");
    dialog.Show();
    ok->click(); // the number offered: no question, nothing stored
    EXPECT_TRUE(dialog.isHidden());
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 149);

    dialog.Initialise();
    dialog.Show();
    // The offer is now 150, so 20 counts as a decrease and 19 is stored.
    type(box, "20");
    script.expectBox("Are you sure?", "You have chosen to decrease", vbOK);
    ok->click();
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 19);
}

} // namespace

namespace {

// Kept apart from the fixture above, whose SetUp() creates the objects itself, because here
// start() brings up the whole program.
class ResetFromTheMainWindow : public tallyhalltest::ProgramFixture {};

TEST_F(ResetFromTheMainWindow, ToolsResetSerialOpensTheDialogOnTheStoredCounter) {
    useClub("Oak Club");
    start();
    ASSERT_TRUE(running());
    // Set after the program has started, so the 8 offered shows that the dialog reads the counter
    // when it opens.
    g_cDatabase->ResetLastMPCertificateNo(7);
    std::string offered;
    // Copies the text out while the dialog is still up, then cancels, which must leave the counter
    // at 7.
    script.onShowModal("frmResetMpNo", [&](dz::forms::Form& form) {
        offered = form.control<TextBox>("tbNextSerial")->Text();
        form.control<CommandButton>("Cancel")->click();
    });
    dz::forms::MenuItem* item = dz::forms::menuItem(main(), "mnu_ToolsResetSn");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->Enabled());
    item->click();
    EXPECT_EQ(offered, "8");
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 7);
}

} // namespace
