/*
 * Wraps a hosted date selector in a dialog that reads its date from a label's caption and writes
 * the chosen date back there. Initialise has to run before each showing: it remembers the label
 * and sets the selector's starting date. OK_Click then formats the selector's value into the
 * label, while Cancel and the close box just hide the window and leave the caption as it was.
 */
#include "Tallyhall/members/frmCalendar.h"

#include "platform/base/Error.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/Text.h"
#include "shared/forms/DateSelectorArea.h"

#include <QGridLayout>
#include <QHBoxLayout>

using namespace dz::forms;
using dz::com::Variant;

frmCalendar::frmCalendar(QWidget* parent) : Form("frmCalendar", parent) {
    fixedDialog(*this);
    auto* grid = new QGridLayout(client());
    const DateSelectorArea host = AddDateSelector(*this);
    selector_ = host.selector;
    grid->addWidget(host.area, 0, 0, 1, 3);
    auto* ok = addControl<CommandButton>("OK");
    ok->setCaption("OK");
    ok->setDefault(true);
    auto* cancel = addControl<CommandButton>("Cancel");
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    grid->addWidget(ok, 1, 1);
    grid->addWidget(cancel, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmCalendar::Initialise(Label* Target, std::string_view strCaption, bool NoParticularYear,
                             double InitialDefault) {
    Load();
    noParticularYear_ = NoParticularYear;
    setCaption(strCaption);
    target_ = Target;
    std::string text = Target ? dz::rt::Trim(Target->Caption()) : std::string();
    if (NoParticularYear) text += " 2005"; // a day and month read as that day of 2005
    // Stays false for a blank or unreadable caption and for a date the selector refuses; the
    // defaults below then decide.
    bool set = false;
    if (!dz::rt::Trim(text).empty() && dz::rt::IsDate(text)) {
        try {
            selector_->let("Value", Variant(dz::com::Date{dz::rt::CDate(text)}));
            set = true;
        } catch (const dz::com::Error&) {
            set = false;
        }
    }
    if (set) return;
    if (InitialDefault != kNoDate) selector_->let("Value", Variant(dz::com::Date{InitialDefault}));
    else if (NoParticularYear) selector_->call("SetToString", {Variant("1/1/2005")});
    else selector_->call("Today");
}

void frmCalendar::OK_Click() {
    // A QPointer reads as null once its label is destroyed, so OK then just closes the dialog.
    if (target_) {
        // Without a year the caption reads like "14 Mar", which Initialise can parse again by
        // appending 2005.
        if (noParticularYear_)
            target_->setCaption(dz::rt::FormatDate(selector_->get("Value").toDouble(), "d mmm"));
        else
            target_->setCaption(selector_->get("DateAsString").toString());
    }
    Hide();
}

void frmCalendar::Cancel_Click() { Hide(); }

void frmCalendar::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
