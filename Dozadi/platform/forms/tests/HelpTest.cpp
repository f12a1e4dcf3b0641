// Help pages handed to the desktop's opener: a failing opener is said in a
// box with its own message, never passed over as if the page had opened.
// The desktop cannot run here, so a small script stands in for its opener
// on the search path.
#include "platform/forms/App.h"
#include "platform/forms/Help.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/fs/Files.h"
#include "platform/testing/TempPrefix.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;

namespace {

// Records each request as the script does, then opens the page as a
// program without a responder would.
class OpeningResponder : public ScriptedResponder {
public:
    void help(const HelpRequest& request) override {
        ScriptedResponder::help(request);
        openHelpPage(request);
    }
};

bool openerRunning() { return !QCoreApplication::instance()->findChildren<QProcess*>().isEmpty(); }

TEST(HelpOpener, AFailingOpenerIsSaidWithItsOwnMessage) {
    struct Case {
        const char* what;
        const char* opener;   // the opener's script; nullptr: there is none
        const char* box;      // what the box says after the page; nullptr: no box
    };
    const Case cases[] = {
        {"the page opens", "exit 0", nullptr},
        {"nothing can show it", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         "xdg-open: no method available for opening 'file:///"},
        {"silent failure", "exit 4", "The desktop's opener ended with code 4."},
        {"no opener at all", nullptr, "The desktop's opener (xdg-open) could not be started: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dz::testing::TempPrefix prefix;
        dz::fs::makeFolders("C:\\Club\\Tallyhall.help");
        dz::fs::writeFile("C:\\Club\\Tallyhall.help\\index.html", "<html><body>Contents</body></html>");
        OpeningResponder script;
        if (c.box) script.expect("Cannot open the help page C:\\Club\\Tallyhall.help\\index.html.", vbOK);
        {
            dz::testing::DesktopOpener opener(prefix, c.opener);
            // Topic 20 has no page of its own: the contents open.
            showHelp("C:\\Club\\Tallyhall.hlp", cdlHelpContext, 20);
            QTRY_VERIFY_WITH_TIMEOUT(!openerRunning(), 20000);
        }
        script.verify();
        ASSERT_EQ(script.helpRequests().size(), 1u);
        if (c.box) {
            ASSERT_EQ(script.boxes().size(), 1u);
            EXPECT_NE(script.boxes()[0].text.find(c.box), std::string::npos) << script.boxes()[0].text;
            EXPECT_EQ(script.boxes()[0].buttons, vbOKOnly + vbExclamation);
        } else {
            EXPECT_TRUE(script.boxes().empty());
        }
    }
}

} // namespace
