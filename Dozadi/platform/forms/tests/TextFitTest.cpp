// The text-fits check the picture tests run: each kind of text it reads,
// cut and whole.
#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Form.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Units.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/forms/testing/TextFit.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

using namespace dz::forms;
using dz::forms::testing::cutTexts;

namespace {

// Builds small forms whose controls either have room for their texts or cut them, and checks what
// cutTexts reports. Each table row pairs a function that fills a form with the path of the control
// expected to be reported. The loop gives every row a new form, sizes it, fills it, lays it out
// with grab and only then runs the check, since the check needs the final geometry. The second
// test takes a cut label through expectTextsFit, where the finding has to come out as a test
// failure.
struct FitCase {
    const char* what;
    std::function<void(Form&)> build;
    const char* cutControl; // the control found cutting a text; nullptr: none
};

TEST(TextFit, FindsEachKindOfCutText) {
    // Qt needs its application object before the first widget is made.
    dz::forms::testing::ensureApplication();
    const FitCase cases[] = {
        {"a label wide enough", [](Form& f) {
             auto* l = f.addControl<Label>("lblName");
             l->setCaption("Competition Name:");
             Move(l, 120, 120, 2400, 255);
         }, nullptr},
        {"a label losing its colon", [](Form& f) {
             auto* l = f.addControl<Label>("lblName");
             l->setCaption("Competition Name:");
             // Caption and height are those of the row before; only the width falls from 2400 to
             // 1500, so the width alone decides.
             Move(l, 120, 120, 1500, 255);
         }, "frmFit/_client/lblName"},
        {"a label lower than its text", [](Form& f) {
             auto* l = f.addControl<Label>("lblName");
             l->setCaption("Gyp");
             // The width is ample for three letters, but the height is 90 where the other labels
             // have 255, so the cut is vertical.
             Move(l, 120, 120, 1500, 90);
         }, "frmFit/_client/lblName"},
        {"a label under a text box", [](Form& f) {
             auto* l = f.addControl<Label>("lblName");
             l->setCaption("Competition Name:");
             Move(l, 120, 120, 2400, 255);
             // The label is wide enough, reaching from 120 to 2520, but the text box begins at
             // 1200 and covers the rest of the caption.
             Move(f.addControl<TextBox>("txtName"), 1200, 120, 2000, 315);
         }, "frmFit/_client/lblName"},
        {"a tight button", [](Form& f) {
             auto* b = f.addControl<CommandButton>("cmdCancel");
             b->setCaption("Cancel");
             Move(b, 120, 120, 615, 615);
         }, "frmFit/_client/cmdCancel"},
        {"a button with room", [](Form& f) {
             auto* b = f.addControl<CommandButton>("cmdCancel");
             b->setCaption("&Cancel");
             // The ampersand marks the access key and is not drawn, so it should not count towards
             // the width.
             Move(b, 120, 120, 1215, 375);
         }, nullptr},
        {"a check box's caption past its edge", [](Form& f) {
             auto* c = f.addControl<CheckBox>("chkRetired");
             c->setCaption("Include retired members in the list");
             Move(c, 120, 120, 1500, 255);
         }, "frmFit/_client/chkRetired"},
        {"a frame's title", [](Form& f) {
             auto* fr = f.addControl<Frame>("fraColours");
             fr->setCaption("Show retired members in:");
             Move(fr, 120, 120, 900, 900);
         }, "frmFit/_client/fraColours"},
        {"a grid's date cell", [](Form& f) {
             auto* g = f.addControl<FlexGrid>("grdAwards");
             g->setCols(2);
             g->setRows(2);
             g->setTextMatrix(0, 1, "Date");
             g->setTextMatrix(1, 1, "28 May 2026");
             // The grid is 3000 wide and itself has room; the date is cut by its column of 1000.
             g->setColWidth(1, 1000);
             Move(g, 120, 120, 3000, 1500);
         }, "frmFit/_client/grdAwards"},
        {"a list view's heading", [](Form& f) {
             auto* v = f.addControl<ListView>("lvwMembers");
             // Only this heading is too long for its column; "Name" with 1500 has room.
             v->addColumn("Membership number", 600);
             v->addColumn("Name", 1500);
             Move(v, 120, 120, 3000, 1500);
         }, "frmFit/_client/lvwMembers"},
        {"a text box's holding", [](Form& f) {
             auto* t = f.addControl<TextBox>("txtSpades");
             t->setText("AKQJ1098765432");
             Move(t, 120, 120, 1455, 285);
         }, "frmFit/_client/txtSpades"},
        {"a scroll bar too short for its arrows", [](Form& f) {
             // A scroll bar has no text, so this row covers its arrows: a length of 255 is too
             // short for both, while 435 in the next row is enough.
             Move(f.addControl<ScrollBar>("vsbSession", nullptr, Qt::Vertical), 120, 120, 255, 255);
         }, "frmFit/_client/vsbSession"},
        {"a scroll bar with room for its arrows", [](Form& f) {
             Move(f.addControl<ScrollBar>("vsbSession", nullptr, Qt::Vertical), 120, 120, 255, 435);
         }, nullptr},
        {"a hidden control is not read", [](Form& f) {
             auto* l = f.addControl<Label>("lblName");
             l->setCaption("Competition Name:");
             // At a width of 300 this caption would surely be cut, so an empty result shows that
             // the hidden label was passed over.
             Move(l, 120, 120, 300, 255);
             l->setVisible(false);
         }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Form f("frmFit");
        f.setClientSize(4500, 2000);
        c.build(f);
        f.grab(); // lays the window out as a picture does
        const auto cut = cutTexts(&f);
        if (!c.cutControl) {
            // Each unexpected finding becomes its own failure with control, text and reason; the
            // checks below need a finding and are skipped.
            for (const auto& t : cut) ADD_FAILURE() << t.control << " \"" << t.text << "\": " << t.why;
            continue;
        }
        // This stops the test on an empty list because the next check reads the first element.
        ASSERT_FALSE(cut.empty());
        EXPECT_EQ(cut[0].control, c.cutControl) << cut[0].text << ": " << cut[0].why;
        f.Unload();
    }
}

TEST(TextFit, EachCutTextFailsThePictureTest) {
    dz::forms::testing::ensureApplication();
    Form f("frmFit");
    f.setClientSize(3000, 1000);
    auto* l = f.addControl<Label>("lblName");
    l->setCaption("Competition Name:");
    Move(l, 120, 120, 900, 255);
    // This passes only if the call produces exactly one non-fatal failure and its message contains
    // the given text, so a second finding on this form would fail it as well.
    EXPECT_NONFATAL_FAILURE(dz::forms::testing::expectTextsFit(&f, "platform/frmFit"),
                            "frmFit/_client/lblName cuts \"Competition Name:\": wider than the label");
}

} // namespace
