/*
 * Prints the certificates an issue run owes and brings the award statuses and the certificate
 * counter into line with the outcome. Due awards are marked as printed beforehand and handed to a
 * cMasterPointPrinter; success stores the statuses. After a failure the user may retry with the
 * same serials or name the last certificate kept, and the counter and the later awards are then
 * set back. The counter value read before the first attempt is the base for these steps.
 */
#include "Tallyhall/masterpoints/PrintedCertificateRun.h"

#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/MasterPointPrinter.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/Form.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/RuntimeError.h"

using namespace dz::forms;

namespace {
// An award that is not printable is left out under both methods. With imPrinted the other awards
// are due; with another method just those that cannot be exported.
bool dueForCertificate(const IssueAward& a, int method) {
    return a.Printable && (method == imPrinted || !a.Exportable);
}
constexpr const char* kCrLf = "\r\n";
} // namespace

bool AnyAwardsToPrint(const IssueRun& run, int method) {
    for (const auto& a : run.Awards)
        if (dueForCertificate(a, method)) return true;
    return false;
}

void PrintedCertificateRun::Run(int method) {
    if (!AnyAwardsToPrint(run_, method)) return;
    auto status = [this](std::string_view text) {
        if (run_.StatusText) run_.StatusText(text);
    };
    CommonDialog cdlg;
    cdlg.CancelError = true;
    try {
        cdlg.ShowPrinter();
    } catch (const dz::com::Error& e) {
        // With CancelError set, closing the printer dialog arrives as an error. It ends the run
        // quietly, before a status or a serial has changed.
        if (e.number() != errCancelSelected) throw;
        status("");
        return;
    }

    cMasterPointPrinter printer(Printer());
    status("Printing");
    for (auto& a : run_.Awards) {
        if (!dueForCertificate(a, method)) continue;
        // Set before printing and kept in memory until UpdateAwardStatuses; the failure paths
        // below turn it back to asNotCredited.
        a.NewStatus = asPrinted;
        printer.AddAward(a.Calculator, a.ID, std::make_shared<cPlayerDetails>(a.Player), a.MasterPoints, a.Colour,
                         a.CompetitionDate);
    }
    const std::int32_t counterBefore = g_cDatabase->GetLastMPCertificateNo();

    for (;;) {
        try {
            printer.PrintCertificates(ClubName, ClubNo);
            run_.UpdateAwardStatuses();
            status("");
            return;
        } catch (const dz::com::Error& e) {
            if (e.number() == errPrinterError &&
                MsgBox("Unable to access printer.  Please check that the printer is on line and ready.",
                       vbRetryCancel | vbExclamation, "Printer not ready") == vbRetry) {
                // The failed attempt has already taken serials, and PrintCertificates numbers the
                // entries again. Without this reset a retry would start after the abandoned
                // numbers.
                g_cDatabase->ResetLastMPCertificateNo(counterBefore);
                continue;
            }
            break;
        }
    }

    const int answer =
        MsgBox("Master Points awards due for printing are still marked as not yet credited.  If you successfully "
               "printed any certificates, these should be destroyed or you should manually mark the awards as "
               "\"Certificate Printed\"." +
                   std::string(kCrLf) + kCrLf +
                   "Were any certificates successfully printed and retained for issuing to members?",
               vbYesNo | vbQuestion | vbDefaultButton2, "Print Failed");
    // Zero stands for no certificate kept, whether the user answered No or gave no number.
    std::int32_t lastGood = 0;
    if (answer == vbYes) {
        getNo_.Initialise(counterBefore + 1);
        // Initialise can leave a number already settled; the dialog is shown when it has not.
        if (getNo_.LastCertificateNo == 0) getNo_.Show(vbModal, owner_);
        lastGood = getNo_.LastCertificateNo;
    }
    if (lastGood != 0) {
        // Must be read before the reset in the next line, or the end of the cancelled range would
        // be lost.
        const std::int32_t highest = g_cDatabase->GetLastMPCertificateNo();
        g_cDatabase->ResetLastMPCertificateNo(lastGood);
        printer.LastSuccessfullyPrinted(lastGood);
        // Awards whose certificate was numbered after lastGood become pending again, while the
        // kept ones are stored as printed.
        for (auto& a : run_.Awards)
            if (a.NewStatus == asPrinted && !printer.WasPrinted(a.ID)) a.NewStatus = asNotCredited;
        run_.UpdateAwardStatuses();
        cancelUnprintedCertificates(lastGood, highest);
    } else {
        giveBackCertificateNumbers(counterBefore);
    }
    status("");
}

void PrintedCertificateRun::giveBackCertificateNumbers(std::int32_t counterBefore) {
    DatabaseLevel level(*g_cDatabase);
    const std::int32_t highest = g_cDatabase->GetLastMPCertificateNo();
    g_cDatabase->ResetLastMPCertificateNo(counterBefore);
    for (auto& a : run_.Awards)
        if (a.NewStatus == asPrinted) a.NewStatus = asNotCredited;
    cancelUnprintedCertificates(counterBefore, highest);
}

void PrintedCertificateRun::cancelUnprintedCertificates(std::int32_t lastGood, std::int32_t highest) {
    // The failed run took no serial beyond the last good one, so there is nothing to report.
    if (highest <= lastGood) return;
    std::string first, last;
    {
        DatabaseLevel level(*g_cDatabase);
        first = g_cDatabase->FullCertificateNumber(lastGood + 1);
        last = g_cDatabase->FullCertificateNumber(highest);
    }
    // With lastGood 103, a highest of 104 names one certificate, and a highest of 106 gives the
    // range 104 to 106.
    if (highest == lastGood + 1)
        MsgBox("Printable certificates number " + first +
                   " has been cancelled.  If this certificate was successfully printed then it must be destroyed.",
               vbInformation, "Printed Certificate Cancellation");
    else
        MsgBox("Printable certificates in the range " + first + " to " + last +
                   " have been cancelled.  If any of these certificates were successfully printed then they must be "
                   "destroyed.",
               vbInformation, "Printed Certificate Cancellation");
}
