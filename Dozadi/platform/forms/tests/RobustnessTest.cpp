// Faults at the edges of the layer: a handler that fails inside the event
// loop, and saved property text read under a locale whose decimal sign is
// a comma.
#include "platform/com/Variant.h"
#include "platform/forms/Control.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/Printer.h"
#include "platform/testing/TempPrefix.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>

using namespace dz::forms;
using dz::com::Variant;
using dz::forms::testing::ScriptedResponder;

namespace {

// A timer tick comes from the event loop: the failure of its handler is
// shown as the runtime's error box and the timer stops, instead of the
// error unwinding through the toolkit.
TEST(UnhandledErrors, AFailingTimerHandlerShowsTheRuntimeErrorBox) {
    ScriptedResponder script;
    script.expect("Run-time error '13':\r\n\r\nType mismatch", vbOK);
    Timer t;
    int ticks = 0;
    QObject::connect(&t, &Timer::Tick, [&] {
        ++ticks;
        throw dz::com::Error(13, "frmClock", "Type mismatch");
    });
    t.setInterval(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 1; }, 60000));
    QTest::qWait(30);
    EXPECT_EQ(ticks, 1); // stopped after the failure
    EXPECT_EQ(script.boxes().size(), 1u);
}

// A key handler of a form that fails while the user types.
class frmFailingKeys : public Form {
public:
    frmFailingKeys() : Form("frmFailingKeys") {
        txt = addControl<TextBox>("txtEntry");
        setKeyPreview(true);
    }
    void Form_KeyPress(int& keyAscii) override {
        if (keyAscii == 'x') throw dz::com::Error(5, "frmFailingKeys", "Invalid procedure call or argument");
    }
    TextBox* txt;
};

TEST(UnhandledErrors, AFailingKeyHandlerShowsTheBoxAndEndsTheProgram) {
    ScriptedResponder script;
    script.expect("Run-time error '5':\r\n\r\nInvalid procedure call or argument", vbOK);
    frmFailingKeys f;
    f.Show();
    EXPECT_NO_THROW(QTest::keyClick(f.txt, Qt::Key_X, Qt::NoModifier));
    EXPECT_EQ(script.boxes().size(), 1u);
    EXPECT_FALSE(f.isVisible()); // End hides every form
    f.Unload();
}

// Saved numbers read back the same whatever the locale's decimal sign.
TEST(PropertyBagLocale, NumbersIgnoreTheLocale) {
    PropertyBag bag;
    bag.WriteProperty("Share", Variant(0.5), Variant(0.0));
    bag.WriteProperty("Big", Variant(1.25e20), Variant(0.0));
    std::string text = bag.toText();
    EXPECT_NE(text.find("Share=5:0.5\n"), std::string::npos) << text;
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    PropertyBag back = PropertyBag::fromText(text + "Word=5:abc\nType=x:1\n");
    EXPECT_EQ(bag.toText(), text);
    std::setlocale(LC_NUMERIC, before.c_str());
    if (!comma) std::fprintf(stderr, "(no comma locale on this machine; read in the C locale)\n");
    EXPECT_EQ(back.ReadProperty("Share"), Variant(0.5));
    EXPECT_EQ(back.ReadProperty("Big"), Variant(1.25e20));
    EXPECT_FALSE(back.contains("Word")); // no number: skipped, the default stands
    EXPECT_FALSE(back.contains("Type"));
}

// A button's Click handler that fails: from the user's click the error box
// shows; from code the error reaches the calling code, as before.
TEST(UnhandledErrors, AFailingClickFromTheUserIsReportedAndFromCodeThrows) {
    ScriptedResponder script;
    script.expect("Run-time error '91':", vbOK);
    Form f("frmClickFail");
    auto* b = f.addControl<CommandButton>("cmdGo");
    b->resize(80, 24);
    QObject::connect(b, &CommandButton::Click, [] {
        throw dz::com::Error(91, "frmClickFail", "Object variable or With block variable not set");
    });
    f.Show();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(script.boxes().size(), 1u);
    EXPECT_THROW(b->click(), dz::com::Error);
    f.Unload();
}

// The up-down control outlives the text box it was bound to.
TEST(Dangling, UpDownWhoseBuddyWentAway) {
    ScriptedResponder script;
    UpDown ud;
    ud.setMax(5);
    auto* buddy = new QLineEdit;
    ud.setBuddy(buddy);
    ud.clickUp();
    EXPECT_EQ(buddy->text(), "1");
    delete buddy;
    ud.clickUp();
    ud.setValue(4);
    EXPECT_EQ(ud.Value(), 4);
}

// A grid's mouse-up handler that fails while the user clicks.
TEST(UnhandledErrors, AFailingGridMouseUpHandlerIsReported) {
    ScriptedResponder script;
    script.expect("Run-time error '9':", vbOK);
    Form f("frmGridFail");
    auto* g = f.addControl<FlexGrid>("grdAwards");
    g->setRows(3);
    g->setCols(2);
    QObject::connect(g, &FlexGrid::MouseUp, [](int, int, float, float) {
        throw dz::com::Error(9, "frmGridFail", "Subscript out of range");
    });
    f.Show();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(script.boxes().size(), 1u);
    f.Unload();
}

// Paths of the dialogs and the printer go through the file-system module:
// an existing file is found whatever the case of the name typed.
TEST(HostPaths, ExistingNamesAreFoundWithoutRegardToCase) {
    dz::testing::TempPrefix prefix;
    std::filesystem::create_directories(prefix.driveC() / "Hands");
    std::ofstream(prefix.driveC() / "Hands" / "Club.pbn") << "x";
    EXPECT_EQ(hostPathOf("C:\\HANDS\\club.PBN"), (prefix.driveC() / "Hands" / "Club.pbn").string());
    EXPECT_EQ(hostPathOf("c:/hands/new.pbn"), (prefix.driveC() / "Hands" / "new.pbn").string());
    EXPECT_EQ(hostPathOf("Sub\\x.txt"), "Sub/x.txt"); // relative: re-separated only
    EXPECT_EQ(windowsPathOf((prefix.driveC() / "Hands" / "Club.pbn").string()), "C:\\Hands\\Club.pbn");
}

// A PDF file named on a drive this machine lacks: the printer error, and
// nothing written anywhere else.
TEST(PrinterPaths, APdfOnAMissingDriveIsThePrinterError) {
    dz::testing::TempPrefix prefix;
    ScriptedResponder script;
    Printer().selectPdf("Q:\\Nowhere\\out.pdf");
    try {
        Printer().Print("Hello");
        Printer().EndDoc();
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 482);
    }
    EXPECT_FALSE(Printer().inDocument());
    EXPECT_FALSE(std::filesystem::exists(".part"));
}

} // namespace
