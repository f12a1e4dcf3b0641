// Menu commands of the started program as a user runs them, each with the
// answers its dialogs need, for the tests that run many commands in a row.
#pragma once

#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"
#include "Tallyhall/members/frmMemberList.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <functional>
#include <string>

namespace tallyhalltest {

// The main window's new member, typed in and added.
inline void addMemberTyped(dz::forms::testing::ScriptedResponder& script, frmMemberList& main,
                           const std::string& first, const std::string& surname) {
    script.onShowModal("frmMember", [first, surname](dz::forms::Form& f) {
        f.control<dz::forms::TextBox>("FirstName")->setText(first);
        f.control<dz::forms::TextBox>("Surname")->setText(surname);
        f.control<dz::forms::CommandButton>("AddOrUpdate")->click();
    });
    main.control<dz::forms::CommandButton>("AddNew")->click();
}

// Tools, Issue Master Points: fill sets the method and folder, OK runs it.
inline void issueMasterPoints(dz::forms::testing::ScriptedResponder& script, frmMemberList& main,
                              const std::function<void(dz::forms::Form&)>& fill) {
    script.onShowModal("frmIssueMasterPoints", [fill](dz::forms::Form& f) {
        fill(f);
        f.control<dz::forms::CommandButton>("OK")->click();
        static_cast<frmIssueMasterPoints&>(f).timer1().fire();
    });
    dz::forms::menuItem(main, "mnuIssueMPs")->click();
}

// Reports, Members: written with the dialog's defaults, not viewed.
inline void membersReport(dz::forms::testing::ScriptedResponder& script, frmMemberList& main) {
    script.onShowModal("frmReport", [](dz::forms::Form& f) { f.control<dz::forms::CommandButton>("OK")->click(); });
    script.expectTitle("Report produced", dz::forms::vbNo);
    dz::forms::menuItem(main, "mnuReportMembers")->click();
}

// Tools, Options: confirmed as they stand.
inline void options(dz::forms::testing::ScriptedResponder& script, frmMemberList& main) {
    script.onShowModal("frmOptions", [](dz::forms::Form& f) { f.control<dz::forms::CommandButton>("OK")->click(); });
    dz::forms::menuItem(main, "mnuToolsOptions")->click();
}

} // namespace tallyhalltest
