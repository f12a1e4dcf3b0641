/*
 * Takes one day from a hosted calendar control and has RetrieveCreditedAwards undo the crediting
 * done on it. Initialise must run before each showing, to load the form and set the day. OK passes
 * the day on, turns the resulting count into a message through RetrieveReportFor, and hides the
 * dialog only when the report says that awards were retrieved; otherwise it stays open for another
 * day to be tried.
 */
#include "Tallyhall/masterpoints/frmRetrieveMP.h"

#include "Tallyhall/masterpoints/RetrieveMP.h"
#include "platform/base/Error.h"
#include "platform/forms/Controls.h"
#include "platform/forms/DialogButtons.h"
#include "platform/forms/Hosting.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Units.h"
#include "shared/forms/DateSelectorArea.h"
#include "Tallyhall/globals/HelpTopics.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace dz::forms;

namespace {

constexpr int kTextWidth = 5400; // twips

Label* textLabel(Form& form, const char* name, const char* text) {
    auto* label = form.addControl<Label>(name);
    label->setCaption(text);
    label->setWordWrap(true);
    // A wrapping label needs a known width to work out its height. At 96 dots per inch, 15 twips
    // to the pixel, 5400 twips are 360 pixels.
    label->setFixedWidth(twipsToPixels(kTextWidth));
    return label;
}

} // namespace

frmRetrieveMP::frmRetrieveMP(QWidget* parent) : Form("frmRetrieveMP", parent) {
    setCaption("Retrieve Master Points");
    setHelpContextID(HelpTopics::Retrieval);
    fixedDialog(*this);
    auto* column = new QVBoxLayout(client());
    column->addWidget(textLabel(*this, "Label1",
                                "Whenever you mark Master Points as credited, Tallyhall records the date on which you "
                                "marked them as credited."));
    column->addWidget(textLabel(*this, "Label2",
                                "This makes it possible to retrieve (ie. mark as NOT credited) Master Points which you "
                                "have incorrectly marked as credited on any particular date."));
    column->addWidget(textLabel(*this, "Label3",
                                "To retrieve Master Points accidentally marked as credited on any particular date, "
                                "select the date from the calendar below and click OK."));
    auto* note = textLabel(*this, "Label4",
                           "Note this is the date the points were credited (ie. printed, sent to EBU etc.) NOT the "
                           "date they were earned.");
    QFont large = note->font();
    large.setBold(true);
    // Scaled from the label's own size, so it follows the form's font: 10 points would become 13.
    large.setPointSizeF(large.pointSizeF() * 1.3);
    note->setFont(large);
    note->setAlignment(2);
    column->addWidget(note);

    const DateSelectorArea host = AddDateSelector(*this);
    selector_ = host.selector;
    column->addWidget(host.area, 0, Qt::AlignHCenter);

    auto buttons = addOkCancelButtons(*this);
    column->addLayout(buttons.row);
    // The window takes its size from the column's contents and the user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons.ok, &CommandButton::Click, this, [this] { OK_Click(); });
    connect(buttons.cancel, &CommandButton::Click, this, [this] { Cancel_Click(); });
}

void frmRetrieveMP::Initialise() {
    Load();
    // The form stays loaded between uses, so without this the calendar would still show the day
    // chosen last time.
    selector_->call("Today");
}

void frmRetrieveMP::OK_Click() {
    std::int32_t n = 0;
    try {
        // The day is read inside the try as well, so a failure of the calendar control is reported
        // in the same way as one of the retrieval.
        n = RetrieveCreditedAwards(selector_->get("Value").toDouble());
    } catch (const dz::com::Error& e) {
        MsgBox("The Master Point awards could not be retrieved:\r\n" + e.description(), vbExclamation,
               "Retrieve Master Points");
        // The dialog stays open with the day still chosen, so OK can be tried again.
        return;
    }
    const RetrieveReport report = RetrieveReportFor(n);
    MsgBox(report.Text, vbInformation, report.Title);
    if (report.Retrieved) Hide();
}

void frmRetrieveMP::Cancel_Click() { Hide(); }

void frmRetrieveMP::Form_QueryUnload(int& cancel, int unloadMode) {
    closeBoxActsAsCancel(cancel, unloadMode, [this] { Cancel_Click(); });
}
