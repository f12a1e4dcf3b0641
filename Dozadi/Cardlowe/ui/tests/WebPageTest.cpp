/*
 * Drives the export of hands as a web page, first through the main window and then by calling
 * WebPageText and HoldingAsHTMLTable directly. The window tests type deals into the suit boxes,
 * script the save dialog, the settings dialog and the message boxes, and click the menu command.
 * They then compare the file, the registry and the requests to the desktop with what is expected.
 * The direct tests need no window: they pass a cHandSet or a holding and look at the returned
 * markup.
 */
#include "UiFixture.h"

#include "Cardlowe/ui/WebPage.h"
#include "Cardlowe/ui/frmHTMLSettings.h"
#include "platform/fs/Files.h"
#include "shared/BridgeShares.h"
#include "shared/Registry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;
using Registry::HKEY_CURRENT_USER;

namespace {

// North holds all the spades, South all the diamonds and West all the clubs, which leaves the
// thirteen hearts to East. Each hand therefore has one full suit and three voids.
constexpr TypedDeal kVoids{"AKQJ1098765432;;;", ";;AKQJ1098765432;", ";;;AKQJ1098765432"};

// Binary mode keeps the carriage returns, so the comparison with the page is byte for byte. A file
// that does not open gives an empty text.
std::string readHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class WebPage : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        dz::fs::makeFolders("C:\\Web");
    }
    // The command through its menu, confirming the settings with what
    // adjust sets in the dialog.
    void makePage(const std::string& path, const std::function<void(Form&)>& adjust = {}, int view = vbNo) {
        // The answers are set up before the click at the end, because the whole command, dialogs
        // included, runs inside that click.
        script.expectSave(path, "Select html file");
        // The lambda keeps its own copy of adjust and tests it first, since calling an empty
        // std::function throws.
        script.onShowModal("frmHTMLSettings", [adjust](Form& f) {
            if (adjust) adjust(f);
            f.control<CommandButton>("OK")->click();
        });
        script.expectBox("Hands written as HTML", "Hands written to " + path + "\r\n\r\nWould you like to view the file?",
                         view);
        // This box is expected whatever the answer to the question before it, so view decides only
        // whether the desktop is asked to open the file.
        script.expectBox("Export completed OK", "Hands successfully exported to HTML in " + path, vbOK);
        menu("mnuFileSaveAsHTML")->click();
        script.verify();
    }
};

} // namespace

TEST_F(WebPage, ThreeBoardsAsTheGoldenPage) {
    typeDeal(kBoard1);
    form->NextBoard_Click();
    typeDeal(kBoard2);
    form->NextBoard_Click();
    typeDeal(kBoard3);
    form->NextBoard_Click();
    // The adjust step only takes a picture of the dialog; the settings stay at their defaults,
    // which the golden page relies on.
    makePage("C:\\Web\\three.htm", [](Form& f) { dz::forms::testing::saveScreenshot(f, "Cardlowe/frmHTMLSettings"); });
    const std::string page = *dz::fs::readFile("C:\\Web\\three.htm");
    const std::filesystem::path golden = std::filesystem::path(std::getenv("DOZADI_TEST_DATA")) / "three-boards.htm";
    const std::string expected = readHost(golden);
    // The page is written out before the check below, so that a failed run leaves a file to
    // compare with the golden one.
    if (page != expected) {
        std::ofstream(std::filesystem::path(std::getenv("DOZADI_BUILD_DIR")) / "three-boards.actual.htm",
                      std::ios::binary)
            << page;
    }
    EXPECT_EQ(page, expected);
    // The chosen folder is remembered twice: in the window for this session and in the registry.
    EXPECT_EQ(form->htmlFolder(), "C:\\Web");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, kProgramKey, "HTML Folder"), "C:\\Web");
}

TEST_F(WebPage, ViewingTheFileAsksTheDesktopToOpenIt) {
    typeDeal(kVoids);
    makePage("C:\\Web\\one.html", {}, vbYes);
    // ASSERT stops the test here when the count differs, so the indexing below cannot reach past
    // an empty list.
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].verb, "open");
    EXPECT_EQ(prefix.shellRequests()[0].file, "C:\\Web\\one.html");
    const std::string page = *dz::fs::readFile("C:\\Web\\one.html");
    // A void shows "-", the ten "10".
    EXPECT_NE(page.find("<tr><td align=center>&spades;</td><td>AKQJ1098765432</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><td align=center>&clubs;</td><td>-</td></tr>"), std::string::npos);
    // The next page proposes the last name.
    script.expectCancel(DialogKind::Save, "Select html file");
    // The dialog is cancelled because only the name it proposes matters; that name comes without
    // its folder.
    menu("mnuFileSaveAsHTML")->click();
    EXPECT_EQ(script.dialogs().back().fileName, "one.html");
}

TEST_F(WebPage, SettingsAreStoredAsTypedAndUsed) {
    typeDeal(kBoard1);
    makePage("C:\\Web\\styled.htm", [](Form& f) {
        f.control<TextBox>("StyleSheet")->setText("club.css");
        // The quotes are part of the typed text. They appear in the body tag just as typed, so the
        // page must add none of its own.
        f.control<TextBox>("bgColour")->setText("\"#fff\" onload=x");
        f.control<TextArea>("Prologue")->setText("<p>Before & <b>bold</b></p>");
        f.control<TextArea>("Epilogue")->setText("<p>After</p>");
        f.control<TextBox>("Title")->setText("Club <Night>");
    });
    const std::string page = *dz::fs::readFile("C:\\Web\\styled.htm");
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"club.css\" type=\"text/css\">\r\n"), std::string::npos);
    EXPECT_NE(page.find("<body bgcolor=\"#fff\" onload=x>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<table border=1>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<h1>Bridge Hands</h1>\r\n<p>Before & <b>bold</b></p>\r\n<table border=1>"), std::string::npos);
    EXPECT_NE(page.find("</table>\r\n<p>After</p>\r\n<p><small>"), std::string::npos);
    EXPECT_NE(page.find("<title>Club <Night></title>"), std::string::npos);
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, kProgramKey, "Prologue"), "<p>Before & <b>bold</b></p>");
    EXPECT_EQ(Registry::GetRegString(HKEY_CURRENT_USER, kProgramKey, "Stylesheet"), "club.css");
    // Columns was not touched in the dialog. Reading 2 and not the fallback 0 shows that OK stores
    // the unchanged settings too.
    EXPECT_EQ(Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Columns", 0), 2);
}

TEST_F(WebPage, NumberBoxesTakeDigitsAndNeedOneOrMore) {
    frmHTMLSettings dialog;
    dialog.Initialise();
    auto* columns = dialog.control<TextBox>("nColumns");
    // Characters other than digits are dropped as the text is set, leaving the 2 between the
    // letters.
    columns->setText("a2b");
    EXPECT_EQ(columns->Text(), "2");
    EXPECT_TRUE(dialog.control<CommandButton>("OK")->isEnabled());
    columns->setText("");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    columns->setText("0");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    // One more than a signed 16-bit number can hold.
    columns->setText("32768");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    columns->setText("3");
    // The columns are valid again at 3, so it is this box alone that now keeps OK disabled.
    dialog.control<TextBox>("nRowsBetweenBreaks")->setText("x");
    EXPECT_FALSE(dialog.control<CommandButton>("OK")->isEnabled());
    dialog.control<CommandButton>("Cancel")->click();
    EXPECT_TRUE(dialog.Cancelled);
    // The fallback of -1 is no valid number of columns, so getting it back means the value is
    // absent.
    EXPECT_EQ(Registry::GetRegNumber(HKEY_CURRENT_USER, kProgramKey, "Columns", -1), -1); // nothing stored
}

TEST_F(WebPage, CancelledSettingsWriteNothing) {
    typeDeal(kBoard1);
    script.expectSave("C:\\Web\\none.htm", "Select html file");
    // No message box is scripted after this, as cancelling must end the command without one.
    script.onShowModal("frmHTMLSettings", [](Form& f) { f.control<CommandButton>("Cancel")->click(); });
    menu("mnuFileSaveAsHTML")->click();
    script.verify();
    EXPECT_FALSE(dz::fs::exists("C:\\Web\\none.htm"));
}

TEST_F(WebPage, AnIncompleteBoardLeavesTheEarlierPage) {
    typeDeal(kBoard1);
    form->NextBoard_Click();
    // Box 0 is North's spades. With two cards in it board 2 has been started but is not complete,
    // which makes the export fail.
    typeBox(0, "AK");
    dz::fs::writeFile("C:\\Web\\page.htm", "earlier page");
    script.expectSave("C:\\Web\\page.htm", "Select html file");
    script.onShowModal("frmHTMLSettings", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    script.expectBox("Export failed",
                     "Error saving hands as HTML in C:\\Web\\page.htm\r\n\r\nBoard 2: North hand doesn't contain 13 cards",
                     vbOK);
    menu("mnuFileSaveAsHTML")->click();
    script.verify();
    // The failure has to come before the old file is touched. A missing file would fail this
    // comparison as well.
    EXPECT_EQ(dz::fs::readFile("C:\\Web\\page.htm"), "earlier page");
    // Save As with a web page name says the same under its own title.
    script.expectSave("C:\\Web\\page.html", "Select hands file");
    script.onShowModal("frmHTMLSettings", [](Form& f) { f.control<CommandButton>("OK")->click(); });
    script.expectBox("Save failed", "Board 2: North hand doesn't contain 13 cards", vbOK);
    // The .html name makes Save As take the web page path, settings dialog included.
    menu("mnuFileSaveAs")->click();
    script.verify();
    EXPECT_FALSE(dz::fs::exists("C:\\Web\\page.html"));
}

TEST(WebPageText, RowsColumnsAndPageBreaks) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    // Five boards fill neither three columns nor pages of two rows evenly, so the short last row
    // and the last page are tested too.
    fillBoards(set, 5);
    WebPageSettings s;
    s.ColumnsPerPage = 3;
    std::string page = WebPageText(set, s);
    EXPECT_EQ(count(page, "<tr><td>\r\n<table>"), 2);  // rows of 3 and 2
    EXPECT_EQ(count(page, "<td></td>\r\n</tr>\r\n</table>\r\n</td>\r\n</tr>\r\n"), 2); // each row closed once
    EXPECT_NE(page.find("</td>\r\n</tr>\r\n</table>\r\n<p><small>"), std::string::npos);

    // With one column each board is a row, so pages of two rows break before boards 3 and 5.
    s.ColumnsPerPage = 1;
    s.RowsPerPage = 2;
    page = WebPageText(set, s);
    EXPECT_EQ(count(page, "<tr style=\"page-break-before:always\">\r\n<td>"), 2); // rows 3 and 5
    const std::size_t third = page.find("Board 3<br>");
    // This finds the first break, which must lie between boards 2 and 3.
    const std::size_t breakAt = page.find("page-break-before");
    EXPECT_LT(page.find("Board 2<br>"), breakAt);
    EXPECT_LT(breakAt, third);

    // Without boards the table is still opened and closed. The style sheet link and the mail link
    // appear only when their settings are filled.
    cHandSet empty;
    page = WebPageText(empty, WebPageSettings{});
    EXPECT_NE(page.find("<table border=1>\r\n</table>\r\n"), std::string::npos);
    EXPECT_EQ(page.find("stylesheet"), std::string::npos);
    EXPECT_NE(page.find("application. \r\n</small>\r\n</body>\r\n</html>\r\n"), std::string::npos);
    s.ContactEmail = "scorer@club.example";
    page = WebPageText(empty, s);
    EXPECT_NE(page.find("application. \r\n<a href=\"mailto:scorer@club.example\">Email for details.</a></small>\r\n"),
              std::string::npos);
}

TEST(WebPageText, HoldingTable) {
    // The text has three parts for four suits: the empty hearts and the absent clubs both show
    // "-", and T is written as 10.
    EXPECT_EQ(cHand::HoldingAsHTMLTable("AKT;;2"),
              "<table>\r\n<tr><td align=center>&spades;</td><td>AK10</td></tr>\r\n"
              "<tr><td align=center><font color=\"red\">&hearts;</font></td><td>-</td></tr>\r\n"
              "<tr><td align=center><font color=\"red\">&diams;</font></td><td>2</td></tr>\r\n"
              "<tr><td align=center>&clubs;</td><td>-</td></tr>\r\n</table>\r\n");
}

