/*
 * Follows whole sessions through the menus: boards are typed, saved, cleared, opened again,
 * published as a web page and printed, and a partly broken deal file is opened. The text of all
 * boards, taken after typing, is the yardstick for what comes back from the file. Answers to
 * dialogs and modal forms are queued before each menu click, since the click returns only when
 * they are done.
 */
#include "UiFixture.h"

#include "platform/forms/Printer.h"
#include "platform/fs/Files.h"

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;

TEST(CommandLine, ArgumentsJoinedWithQuotesAroundBlanks) {
    EXPECT_EQ(JoinCommandLine({}), "");
    // Only the argument with a blank is quoted, so that it can be told apart from two arguments.
    EXPECT_EQ(JoinCommandLine({"/S", "C:\\Club Hands\\Tuesday.hands"}), "/S \"C:\\Club Hands\\Tuesday.hands\"");
    EXPECT_EQ(JoinCommandLine({"C:\\Hands\\a.pbn"}), "C:\\Hands\\a.pbn");
}

class EndToEnd : public MainWindowTest {
    // Joining no arguments gives an empty command line, so the window starts without a file to
    // open.
    std::string commandLine() const override { return JoinCommandLine({}); }
};

TEST_F(EndToEnd, TypeSaveOpenPublishAndPrint) {
    dz::fs::makeFolders("C:\\Club");
    // Start-up ends with the timer that applies the entry order once more.
    ASSERT_TRUE(form->timer()->Enabled());
    // Fired by hand instead of waiting. It switches itself off, so the entry order is applied just
    // this once.
    form->timer()->fire();
    EXPECT_FALSE(form->timer()->Enabled());

    typeDeal(kBoard1);
    form->NextBoard_Click();
    typeDeal(kBoard2);
    form->NextBoard_Click();
    const std::string typed = boardsText();

    script.expectSave("C:\\Club\\Tuesday.hands", "Select hands file")
        .expectBox("File Save", "Hands saved OK.", vbOK)
        .expectBox("File saved", "File saved OK", vbOK);
    menu("mnuFileSaveAs")->click();
    script.verify();

    // No question is expected here, because the save has left nothing unsaved.
    menu("mnuFileNew")->click();
    EXPECT_EQ(boardsText(), "");
    script.expectOpen("C:\\Club\\Tuesday.hands", "Select hands file");
    menu("mnuFileOpen")->click();
    script.verify();
    EXPECT_EQ(boardsText(), typed);
    EXPECT_EQ(box(0)->Text(), "Q953");

    script.expectSave("C:\\Club\\Tuesday.htm", "Select html file");
    script.onShowModal("frmHTMLSettings", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    script.expectTitle("Hands written as HTML", vbNo).expectTitle("Export completed OK", vbOK);
    menu("mnuFileSaveAsHTML")->click();
    script.verify();
    const std::string page = *dz::fs::readFile("C:\\Club\\Tuesday.htm");
    // Board 2 has East as dealer and North-South vulnerable by the usual numbering; neither was
    // typed.
    EXPECT_NE(page.find("Board 2<br>NS Vulnerable<br>Dealer East"), std::string::npos);

    script.expectPrinter("C:\\Club\\Tuesday.pdf");
    menu("mnuPrintCurtainCards")->click();
    script.verify();
    const auto pdf = dz::fs::readFile("C:\\Club\\Tuesday.pdf");
    ASSERT_TRUE(pdf.has_value());
    // rfind with position 0 can match at the start only, so the file has to begin with this mark.
    EXPECT_EQ(pdf->rfind("%PDF", 0), 0u);

    EXPECT_FALSE(form->dataChanged());
    EXPECT_TRUE(form->Unload()); // nothing unsaved: no question
}

TEST_F(EndToEnd, PbnProblemsAreListed) {
    dz::fs::makeFolders("C:\\Club");
    // One good deal, one that cannot be read and one board without a deal. The good one has to
    // survive the other two.
    dz::fs::writeFile("C:\\Club\\bad.pbn",
                      "[Board \"1\"]\r\n[Deal \"N:AKQJT98765432... .AKQJT98765432.. ..AKQJT98765432. ...AKQJT98765432\"]\r\n"
                      "[Board \"2\"]\r\n[Deal \"N:nonsense\"]\r\n[Board \"3\"]\r\n");
    script.expectOpen("C:\\Club\\bad.pbn", "Select hands file");
    std::string listed;
    script.onShowModal("frmErrors", [&listed](Form& f) {
        // The text is taken before OK is clicked, as the form closes with it.
        listed = f.control<TextArea>("ErrorList")->Text();
        dz::forms::testing::saveScreenshot(f, "Cardlowe/frmErrors");
        f.control<CommandButton>("OK")->click();
    });
    menu("mnuFileOpen")->click();
    script.verify();
    EXPECT_NE(listed, "");
    EXPECT_NE(listed.find("No hands information for last board (3)"), std::string::npos) << listed;
    EXPECT_TRUE(form->hands().GetHand(1, 0, 1)->Complete());
}
