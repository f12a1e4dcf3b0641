/*
 * Takes one matches form through a single session: filling it from three suggestions, double
 * clicking with and without a selection, showing it again, cancelling and resizing. The steps
 * share the form and its list, so each starts from the state the one before left.
 */
#include "Tallyhall/ebu/frmEBUMatches.h"

#include "platform/forms/testing/Screenshot.h"
#include "platform/forms/Controls.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace dz::forms;

TEST(frmEBUMatches, ListsEveryCandidateAndAnswersTheOneDoubleClicked) {
    dz::forms::testing::ScriptedResponder script;
    cEBUSuggestions s;
    s.Add(7, "Bob", "Lee", "Bath", "AV");
    s.Add(123, "Ann", "Lee", "Ashby", "AB");
    // The blank fourth field keeps its separators, which is why this row is expected as "Cy Lee ,
    // CD: 9".
    s.Add(9, "Cy", "Lee", "", "CD");
    frmEBUMatches form;
    form.Load();
    form.Initialise(s);
    auto* list = form.control<ListBox>("ListOfSuggestions");
    ASSERT_EQ(list->ListCount(), 3);
    EXPECT_EQ(list->List(1), "Ann Lee Ashby, AB: 123");
    EXPECT_EQ(list->List(2), "Cy Lee , CD: 9");
    form.Show();
    EXPECT_FALSE(dz::forms::testing::saveScreenshot(&form, "Tallyhall/frmEBUMatches").empty());

    // Nothing chosen: a double click does nothing.
    list->setListIndex(-1);
    form.ListOfSuggestions_DblClick();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ChosenEBUNumber, "");

    list->setListIndex(1);
    // Emitting the signal also checks that the list is wired to the handler, which the direct call
    // above bypasses.
    emit list->DblClick();
    EXPECT_EQ(form.ChosenEBUNumber, "123");
    EXPECT_FALSE(form.isVisible());

    form.Show();
    // Filling the form again must clear the "123" left by the first choice, or cancelling would
    // still report it.
    form.Initialise(s);
    EXPECT_EQ(form.ChosenEBUNumber, "");
    form.control<CommandButton>("CancelButton")->click();
    EXPECT_EQ(form.ChosenEBUNumber, "");
    EXPECT_FALSE(form.isVisible());

    // The list grows with the window.
    form.Show();
    int width = list->width();
    form.resize(form.width() + 200, form.height() + 100);
    // Pending layout events have to run before the new list width is read.
    QApplication::processEvents();
    EXPECT_EQ(list->width(), width + 200);
}
