/*
 * Collects awards in name order and prints them as certificates in a ruled grid. A print pass
 * first numbers, composes and measures the entries, since the cell size comes from those
 * measurements, and then draws the pages. The numbers stay on the entries after the pass, so that
 * after a failure LastSuccessfullyPrinted can clear the late ones and WasPrinted can answer for an
 * award. Awards must be added before printing, and a second print call numbers them afresh.
 */
#include "Tallyhall/masterpoints/MasterPointPrinter.h"

#include "Tallyhall/globals/Globals.h"
#include "platform/forms/Printer.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <algorithm>

namespace {
// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t whole(double v) { return static_cast<std::int32_t>(dz::rt::roundHalfEven(v)); }
std::int16_t pos(std::int64_t v) { return dz::rt::checked16(v); }
} // namespace

void cMasterPointPrinter::AddAward(const dz::com::Object& oNat, std::int32_t CertificateID,
                                   std::shared_ptr<cPlayerDetails> Player, double MasterPoints, std::int32_t mpColour,
                                   double DateAwarded) {
    if (entries_.size() >= 32767) dz::rt::raiseRuntime(dz::rt::errOverflow, "cMasterPointPrinter");
    Entry e;
    e.CertificateID = CertificateID;
    e.Player = std::move(Player);
    e.MasterPoints = MasterPoints;
    e.mpColour = mpColour;
    e.DateAwarded = DateAwarded;
    e.oNat = oNat;
    // Stops at the first entry that sorts after the new one, so the new one lands behind its
    // equals. Both Player pointers are dereferenced here and must not be null.
    const auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& other) {
        return ComparePlayers(*other.Player, *e.Player) > 0;
    });
    entries_.insert(at, std::move(e));
}

void cMasterPointPrinter::PrintCertificates(std::string_view ClubName, std::string_view ClubNo) {
    if (entries_.empty()) return;
    try {
        printAll(ClubName, ClubNo);
    } catch (...) {
        // A run that failed leaves no half-printed document behind.
        if (printer_.inDocument()) printer_.KillDoc();
        throw;
    }
}

void cMasterPointPrinter::printAll(std::string_view ClubName, std::string_view ClubNo) {
    printer_.setOrientation(dz::forms::vbPRORPortrait);
    printer_.setFontName("Times New Roman");
    FormsCertificatePrinter cp(printer_);

    const std::int32_t right = whole(printer_.ScaleWidth()) - RightMargin;
    const std::int32_t bottom = whole(printer_.ScaleHeight()) - BottomMargin;
    const std::int32_t W = right - LeftMargin;
    const std::int32_t H = bottom - TopMargin;

    cSize certSize;
    {
        // Numbers are taken in list order, so serials rise along the list and "kept up to CertNo"
        // means a leading part of it. The scope ends before drawing starts, so the database level
        // is not held while pages are printed.
        DatabaseLevel level(*g_cDatabase);
        for (auto& e : entries_) {
            e.CertificateNo = g_cDatabase->NextMPCertificateNumber();
            // Read straight after the number is taken, so that the counter value belongs to this
            // certificate.
            e.SerialNo = g_cDatabase->GetLastMPCertificateNo();
            e.Certificate = cCertificate();
            const std::string text =
                e.oNat
                    .call("GetCertificate",
                          {dz::com::Variant(e.CertificateNo), dz::com::Variant(dz::com::Date(e.DateAwarded)),
                           dz::com::Variant(e.MasterPoints), dz::com::Variant(static_cast<std::int16_t>(e.mpColour)),
                           dz::com::Variant(e.Player->EBUNumber), dz::com::Variant(e.Player->Name(7)),
                           dz::com::Variant(std::string(ClubName)), dz::com::Variant(std::string(ClubNo))})
                    .toString();
            e.Certificate.Parse(text);
            cSize s = e.Certificate.Size(cp);
            certSize.AsBigAs(s);
        }
    }

    cSize cell;
    // A cell holds the certificate, a gap on both sides and one rule. With the default gaps that
    // adds 2 * 288 + 15 = 591 twips to the width and 2 * 144 + 15 = 303 to the height.
    cell.Width = certSize.Width + 2 * hGap + kRule;
    cell.Height = certSize.Height + 2 * vGap + kRule;
    // A certificate larger than the page still gets one column and one row; with zero of either
    // the page loop below would not advance.
    const std::int32_t columns = std::max<std::int32_t>(1, cell.Width > 0 ? W / cell.Width : 1);
    const std::int32_t rows = std::max<std::int32_t>(1, cell.Height > 0 ? H / cell.Height : 1);
    // The columns are widened to fill the page, while the rows keep the measured height. With W =
    // 11000 and a measured cell of 4000, two columns fit and become 5500 wide.
    cell.Width = whole(static_cast<double>(W) / columns);
    const std::int32_t certWidth = cell.Width - 2 * hGap - kRule;
    const std::int32_t certHeight = certSize.Height;

    auto rule = [&](double x1, double y1, double x2, double y2) {
        // A 15-twip black bar centred on the edge line.
        const double h = kRule / 2.0;
        if (x1 == x2) printer_.Box(x1 - h, y1, x1 + h, y2, 0, true);
        else printer_.Box(x1, y1 - h, x2, y1 + h, 0, true);
    };

    std::size_t n = 0;
    while (n < entries_.size()) {
        if (n > 0) printer_.NewPage();
        std::int32_t y = TopMargin;
        for (std::int32_t r = 0; r < rows && n < entries_.size(); ++r, y += cell.Height) {
            for (std::int32_t c = 0; c < columns && n < entries_.size(); ++c, ++n) {
                const std::int32_t x = LeftMargin + c * cell.Width;
                // Neighbouring cells share their edges: the left line is drawn in the first column
                // and the top line in the first row, and each cell adds its own right and bottom
                // lines.
                if (c == 0) rule(x, y, x, y + cell.Height);
                if (r == 0) rule(x, y, x + cell.Width, y);
                rule(x + cell.Width, y, x + cell.Width, y + cell.Height);
                rule(x, y + cell.Height, x + cell.Width, y + cell.Height);
                // The sums are made in 64 bits and narrowed by pos afterwards.
                entries_[n].Certificate.PrintAt(cp, pos(std::int64_t{x} + kRule + hGap),
                                                pos(std::int64_t{y} + kRule + vGap), pos(certWidth), pos(certHeight));
            }
        }
    }
    printer_.EndDoc();
}

void cMasterPointPrinter::LastSuccessfullyPrinted(std::int32_t CertNo) {
    for (auto& e : entries_)
        if (!e.CertificateNo.empty() && e.SerialNo > CertNo) {
            e.CertificateNo.clear();
            e.SerialNo = 0;
        }
}

// The number is given before drawing starts, so after a failed run the answer is meaningful once
// LastSuccessfullyPrinted has been called. An unknown ID gives false.
bool cMasterPointPrinter::WasPrinted(std::int32_t CertificateID) const {
    for (const auto& e : entries_)
        if (e.CertificateID == CertificateID) return !e.CertificateNo.empty();
    return false;
}

std::vector<std::string> cMasterPointPrinter::CertificateNumbers() const {
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e.CertificateNo);
    return out;
}
