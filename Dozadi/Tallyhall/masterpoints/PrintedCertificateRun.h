// The printed-certificate step of an issue run: a certificate for each award
// due for one (printable, and under direct crediting not sent), on the
// printer the user picks; a printer that is not ready can be retried with
// the same serials, and after any other failure the user names the last
// certificate kept, the counter is set back to it and the later awards stay
// pending.
#pragma once

#include "Tallyhall/masterpoints/IssueRun.h"

#include <cstdint>
#include <string>

namespace dz::forms {
class Form;
}
class frmGetCertificateNo;

// True when an award of the run is due for a certificate under the method.
bool AnyAwardsToPrint(const IssueRun& run, int method);

class PrintedCertificateRun {
public:
    // owner: the window the dialogs belong to (may be null).
    PrintedCertificateRun(IssueRun& run, frmGetCertificateNo& getCertificateNo, dz::forms::Form* owner = nullptr)
        : run_(run), getNo_(getCertificateNo), owner_(owner) {}

    std::string ClubName;
    std::string ClubNo;

    void Run(int method);

private:
    void giveBackCertificateNumbers(std::int32_t counterBefore);
    void cancelUnprintedCertificates(std::int32_t lastGood, std::int32_t highest);

    IssueRun& run_;
    frmGetCertificateNo& getNo_;
    dz::forms::Form* owner_;
};
