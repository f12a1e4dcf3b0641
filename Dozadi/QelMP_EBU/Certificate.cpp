#include "QelMP_EBU/Certificate.h"

#include "QelMP_EBU/Calculator.h"
#include "QelMP_EBU/Export.h"
#include "shared/LegacySettingsStore.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"

namespace qelmp_ebu::Certificate {

using dz::rt::checked16;

std::string UnitsInWords(std::int16_t n) {
    static const char* const words[] = {"", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    int r = n % 10;
    return r > 0 ? words[r] : "";
}

std::string TensInWords(std::int16_t n) {
    static const char* const words[] = {"", "", "Twenty", "Thirty", "Forty", "Fifty", "Sixty", "Seventy", "Eighty",
                                        "Ninety"};
    int r = n % 10;
    return r > 1 ? words[r] : "";
}

namespace {

// Words of a whole number. The thousands count times 1000 is worked out in
// 16 bits, so from 33,000 on it overflows.
std::string wordsOf(std::int32_t p) {
    if (p > 999) {
        std::int16_t t = checked16(p / 1000);
        std::int32_t rest = p - checked16(1000 * static_cast<std::int64_t>(t));
        return wordsOf(t) + " Thousand " + wordsOf(rest);
    }
    if (p > 99) {
        std::int16_t h = static_cast<std::int16_t>(p / 100);
        std::string r = wordsOf(static_cast<std::int16_t>(p - 100 * h));
        return UnitsInWords(h) + (r.empty() ? " Hundred" : " Hundred and " + r);
    }
    std::int16_t tens = checked16(p / 10);
    std::int16_t units = static_cast<std::int16_t>(p % 10);
    if (tens == 0) return UnitsInWords(units);
    if (tens == 1) {
        switch (units) {
        case 0: return "Ten";
        case 1: return "Eleven";
        case 2: return "Twelve";
        case 3: return "Thirteen";
        case 5: return "Fifteen";
        case 8: return "Eighteen";
        default: return UnitsInWords(units) + "teen";
        }
    }
    return TensInWords(tens) + (units != 0 ? " " + UnitsInWords(units) : "");
}

// A value put into a line of mark-up: its "#" doubled, so that it prints as
// written instead of being read as a code.
std::string asMarkupText(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        if (c == '#') out += '#';
    }
    return out;
}

} // namespace

std::string PointsInWords(double points) {
    return wordsOf(dz::rt::CLng(points));
}

std::string PostalAddress() {
    return LegacySettingsStore::GetRegString(LegacySettingsStore::HKEY_LOCAL_MACHINE, Export::kSettingsKey,
                                             "EBU Postal Address", kPostalAddress);
}

std::string CertificateText(const std::string& certificateNo, double awardDate, double points, std::int16_t colour,
                            const std::string& natAssocNo, const std::string& playerName,
                            const std::string& clubName, const std::string& clubNo) {
    const std::string colourName = ColourName(colour);
    const std::string unit = points == 1 ? "Point" : "Points";
    const char* crlf = "\r\n";
    std::string t;
    t += "#14##B" + asMarkupText(certificateNo) + "#R" + dz::rt::FormatDate(awardDate, "d mmmm yyyy") + crlf;
    t += std::string("#^#18##BEBU Master Points") + crlf;
    t += std::string("#^#IThis is to certify that") + crlf;
    t += "#^#18##B" + asMarkupText(playerName) + crlf;
    t += std::string("#^#Ihas this day scored") + crlf;
    t += "#^#18##B" + PointsInWords(points) + crlf;
    t += "#R#14##B" + dz::rt::CStr(points) + "#b#I " + asMarkupText(colourName) + " " + unit + crlf;
    t += "#^Issued by #B" + asMarkupText(clubName) + crlf;
    t += std::string("#^#8#This certificate is valid for THREE YEARS ") + "from the date of issue" + crlf;
    t += std::string("#^#8#Members can submit points for registration ") + "to the Master Points Office," + crlf;
    t += "#^#8#" + asMarkupText(PostalAddress());
    return t;
}

} // namespace qelmp_ebu::Certificate
