// cMasterPointPrinter: the certificates of one print run, sorted by player
// name, numbered from the club's certificate counter, composed by each
// award's calculator plug-in and laid out on the printer's pages in a grid
// of equal ruled cells, as many to a page as fit.
//
// A failure (the printer, a plug-in, the mark-up, the data layer) reaches
// the caller; the document is then abandoned and the serial numbers taken
// so far stay taken. After a failure the caller either prints again (all
// entries numbered afresh) or says which certificate was the last one kept
// (LastSuccessfullyPrinted) and asks WasPrinted of each award.
#pragma once

#include "Tallyhall/masterpoints/Certificate.h"
#include "data/cPlayerDetails.h"
#include "platform/com/Dispatch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {
class PrinterObject;
}

class cMasterPointPrinter {
public:
    // Twips.
    std::int32_t TopMargin = 432;
    std::int32_t BottomMargin = 432;
    std::int32_t LeftMargin = 432;
    std::int32_t RightMargin = 432;
    std::int32_t hGap = 288;
    std::int32_t vGap = 144;
    static constexpr std::int32_t kRule = 15;

    explicit cMasterPointPrinter(dz::forms::PrinterObject& printer) : printer_(printer) {}

    void Clear() { entries_.clear(); }
    // Adds one award at its place in name order (surname, first name,
    // initials, without regard to case); equal names keep their order.
    void AddAward(const dz::com::Object& oNat, std::int32_t CertificateID, std::shared_ptr<cPlayerDetails> Player,
                  double MasterPoints, std::int32_t mpColour, double DateAwarded);
    // Numbers, composes, measures and prints every entry. Nothing at all
    // happens with no entries.
    void PrintCertificates(std::string_view ClubName, std::string_view ClubNo);
    // Forgets the certificate numbers of the entries numbered after CertNo.
    void LastSuccessfullyPrinted(std::int32_t CertNo);
    bool WasPrinted(std::int32_t CertificateID) const;

    // For callers and tests: the entries' certificate numbers in list order.
    std::vector<std::string> CertificateNumbers() const;
    std::size_t count() const { return entries_.size(); }

private:
    struct Entry {
        std::int32_t CertificateID = 0;
        std::shared_ptr<cPlayerDetails> Player;
        double MasterPoints = 0;
        std::string CertificateNo;
        // The counter value behind CertificateNo, so that kept certificates
        // are told by number, not by text (MP100000 sorts before MP99999).
        std::int32_t SerialNo = 0;
        double DateAwarded = 0;
        std::int32_t mpColour = 0;
        dz::com::Object oNat;
        cCertificate Certificate;
    };
    void printAll(std::string_view ClubName, std::string_view ClubNo);

    dz::forms::PrinterObject& printer_;
    std::vector<Entry> entries_;
};
