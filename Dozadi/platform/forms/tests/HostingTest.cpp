// Hosting a control created by ProgID: its widget on the form, properties
// by name and dispatch id, events by name, the property bag, ambient
// properties, and the errors for a class that is not registered or no
// control.
#include "platform/base/Error.h"
#include "platform/com/Creation.h"
#include "platform/forms/Form.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/testing/TempPrefix.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace dz::forms;
using dz::com::Variant;

namespace {

// Drives a control loaded from a separately built test library through its whole life on a form.
// The fixture registers that library anew for each test, since creation by ProgID depends on it;
// the test then creates the control on its own Form and works it through the returned
// HostedControl. Results are checked from several sides: the values read back, the widget's text,
// the events received, and what the form can still find after a failed creation. The property
// bag's text format is also tested alone, with no control involved.
std::int32_t vbColorOfWindow(const Form& f) { return vbColor(f.palette().color(QPalette::Window)); }

// DOZADI_BUILD_DIR names the build folder when set; otherwise the parent of the working directory
// is taken, so a run from build/tests looks in build/lib/test.
std::filesystem::path controlLibrary() {
    const char* d = std::getenv("DOZADI_BUILD_DIR");
    auto dir = d ? std::filesystem::path(d) : std::filesystem::current_path().parent_path();
    return dir / "lib" / "test" / "dz_forms_test_control.so";
}

// The prefix is a member, so it exists before SetUp registers the library and lasts until the test
// body has ended.
class HostingTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    void SetUp() override {
        dz::forms::testing::ensureApplication();
        // A fatal failure in SetUp keeps the test body from running, so a library that was not
        // built shows up here with its path and not as a creation error.
        ASSERT_TRUE(std::filesystem::exists(controlLibrary())) << controlLibrary();
        auto r = dz::com::registerLibrary(controlLibrary().string(), false);
        ASSERT_EQ(r.exitCode, 0) << r.message;
    }
};

TEST_F(HostingTest, ControlByProgIdOnAFormWithPropertiesAndEvents) {
    Form f("frmHost");
    auto* c = HostedControl::create(f, "ctlCounter", "DzFormsTest.Counter");
    ASSERT_NE(c->widget(), nullptr);
    EXPECT_EQ(c->widget()->parentWidget(), f.client());
    EXPECT_EQ(f.control<QPushButton>("ctlCounter"), c->widget());
    EXPECT_EQ(hostedControl(f, "ctlCounter"), c);
    EXPECT_EQ(c->get("Caption").toString(), "Count");

    std::vector<std::int32_t> changes;
    // The handler holds changes by reference, so no event may arrive once this test's scope has
    // ended.
    c->onEvent("change", [&](std::vector<Variant>& args) { changes.push_back(args.at(0).toInt32()); });
    // By dispatch id: Value is the default member (0), Caption is 2.
    c->letById(0, Variant(std::int32_t(5)));
    c->letById(c->idOf("Caption"), Variant("Boards"));
    // Names are matched without regard to case: "caption" finds the same id as "Caption".
    EXPECT_EQ(c->idOf("caption"), 2);
    EXPECT_EQ(c->getById(0).toInt32(), 5);
    EXPECT_EQ(static_cast<QPushButton*>(c->widget())->text(), "Boards 5");
    // By name, and from the user's click.
    c->let("Step", Variant(std::int32_t(2)));
    c->call("Increment");
    f.Show();
    QTest::mouseClick(c->widget(), Qt::LeftButton);
    // Setting Value gives 5, then Increment and the click each add the Step of 2, giving 7 and 9.
    // Setting Caption and Step raises no change event.
    EXPECT_EQ(changes, (std::vector<std::int32_t>{5, 7, 9}));
    EXPECT_EQ(c->eventLog().size(), 3u);
    f.Unload();
}

TEST_F(HostingTest, PropertyBagRoundTripWithDefaults) {
    Form f("frmHost");
    auto* c = HostedControl::create(f, "ctlA", "DzFormsTest.Counter");
    EXPECT_TRUE(c->saveProperties().empty()); // every value at its default
    c->let("Caption", Variant("Tables"));
    c->let("Step", Variant(std::int32_t(3)));
    PropertyBag bag = c->saveProperties();
    // Value was never set, so it stays out of the bag; the comparison also fixes the order of the
    // names.
    EXPECT_EQ(bag.names(), (std::vector<std::string>{"Caption", "Step"}));
    // Saved as text with the form's settings and read back.
    std::string text = bag.toText();
    PropertyBag back = PropertyBag::fromText(text);
    auto* d = HostedControl::create(f, "ctlB", "DzFormsTest.Counter", nullptr, &back);
    EXPECT_EQ(d->get("Caption").toString(), "Tables");
    EXPECT_EQ(d->get("Step").toInt32(), 3);
    // A bad saved value is the control's error, and nothing is left behind.
    PropertyBag bad;
    // The default passed here is 1 so that the 0 differs from it and is kept; with a default of 0
    // the bag would drop the entry and the control would never see it.
    bad.WriteProperty("Step", Variant(std::int32_t(0)), Variant(std::int32_t(1)));
    try {
        HostedControl::create(f, "ctlC", "DzFormsTest.Counter", nullptr, &bad);
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 380);
        EXPECT_EQ(e.description(), "Step must not be 0");
    }
    // The host's lookup and the form's own are checked separately, as either could keep a
    // half-created control.
    EXPECT_EQ(hostedControl(f, "ctlC"), nullptr);
    EXPECT_EQ(f.findControl("ctlC"), nullptr);
}

TEST(PropertyBagText, ValuesKeepTheirTypes) {
    PropertyBag bag;
    // A line is written as name=type:value, so a value holding a line break, an equals sign, a
    // colon or a backslash must come back whole.
    bag.WriteProperty("Text", Variant("a\\b\r\nc=d:e"), Variant(""));
    bag.WriteProperty("Small", Variant(std::int16_t(14)), Variant(std::int16_t(0)));
    bag.WriteProperty("Colour", Variant(std::int32_t(14737663)), Variant(std::int32_t(0)));
    bag.WriteProperty("Share", Variant(0.5), Variant(0.0));
    bag.WriteProperty("Flag", Variant(true), Variant(false));
    // A 32-bit 7 counts as equal to a 16-bit default of 7: the value decides, not the integer's
    // width.
    bag.WriteProperty("Default", Variant(std::int32_t(7)), Variant(std::int16_t(7)));
    EXPECT_FALSE(bag.contains("Default")); // equal to its default: not kept
    PropertyBag back = PropertyBag::fromText(bag.toText() + "garbage line\nBad=3:notanumber\n");
    EXPECT_EQ(back.ReadProperty("text"), Variant("a\\b\r\nc=d:e"));
    EXPECT_EQ(back.ReadProperty("Small"), Variant(std::int16_t(14)));
    EXPECT_EQ(back.ReadProperty("Colour"), Variant(std::int32_t(14737663)));
    EXPECT_EQ(back.ReadProperty("Share"), Variant(0.5));
    EXPECT_EQ(back.ReadProperty("Flag"), Variant(true));
    // An entry whose number cannot be read acts as a missing one, so the caller's default of 9
    // comes back.
    EXPECT_EQ(back.ReadProperty("Bad", Variant(std::int32_t(9))), Variant(std::int32_t(9)));
    EXPECT_EQ(back.ReadProperty("Missing", Variant("dflt")), Variant("dflt"));
}

TEST_F(HostingTest, AmbientPropertiesComeFromTheForm) {
    Form f("frmHost");
    auto* c = HostedControl::create(f, "ctl", "DzFormsTest.Counter");
    EXPECT_EQ(c->get("AmbientBackColor").toInt32(), vbColorOfWindow(f));
    c->setAmbient("BackColor", Variant(std::int32_t(0x00C000)));
    EXPECT_EQ(c->get("AmbientBackColor").toInt32(), 0x00C000);
    // The control is told which ambient property changed, by name.
    EXPECT_EQ(c->get("LastAmbient").toString(), "BackColor");
}

TEST_F(HostingTest, UnregisteredOrNonControlClassesFailClearly) {
    Form f("frmHost");
    // Both passes use the name ctlX, so the second also relies on the first having left nothing
    // under it.
    for (const char* progId : {"DzFormsTest.Missing", "DzFormsTest.Plain"}) {
        SCOPED_TRACE(progId);
        try {
            HostedControl::create(f, "ctlX", progId);
            FAIL();
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.number(), 429);
        }
        EXPECT_EQ(hostedControl(f, "ctlX"), nullptr);
    }
}

} // namespace
