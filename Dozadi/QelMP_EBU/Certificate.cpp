#include "QelMP_EBU/Certificate.h"

#include "QelMP_EBU/Calculator.h"
#include "QelMP_EBU/Export.h"
#include "shared/LegacySettingsStore.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/RuntimeError.h"

#include <algorithm>
#include <mutex>
#include <optional>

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

namespace {

// The plug-in's settings key, held open once the first certificate has
// opened it: each later certificate then reads its value straight from the
// key rather than walking the key's path from the root again. Every read
// still goes to the registry, so a change made meanwhile, by this program or
// another, is on the next certificate. A key gone since (deleted, or the
// registry moved) is opened again as the first read did.
class SettingsKey {
public:
    // The value as LegacySettingsStore::GetRegString reads it: REG_SZ text up
    // to its first NUL, in Windows-1252; nothing for a missing value, another
    // type, or a key that cannot be opened.
    std::optional<std::string> readString(const char* name) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (!open_ && !open()) return std::nullopt;
            dz::reg::LONG rc = dz::reg::ERROR_SUCCESS;
            std::optional<std::string> value = LegacySettingsStore::ReadRegString(handle_, name, &rc);
            if (rc == dz::reg::ERROR_INVALID_HANDLE || rc == dz::reg::ERROR_KEY_DELETED) {
                close();
                continue;
            }
            return value;
        }
        return std::nullopt;
    }

private:
    bool open() {
        // Created when missing, as every read of the plug-in's settings does.
        dz::reg::DWORD disposition = 0;
        open_ = dz::reg::RegCreateKeyEx(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, 0, nullptr,
                                        dz::reg::REG_OPTION_NON_VOLATILE, dz::reg::KEY_READ, nullptr, &handle_,
                                        &disposition) == dz::reg::ERROR_SUCCESS;
        return open_;
    }
    void close() {
        if (open_) dz::reg::RegCloseKey(handle_);
        open_ = false;
    }

    std::mutex mutex_;
    dz::reg::HKEY handle_{};
    bool open_ = false;
};

} // namespace

std::string PostalAddress() {
    // Never destroyed: the registry's own state may go first when the
    // program ends, and the handle goes with it.
    static SettingsKey& key = *new SettingsKey;
    return key.readString("EBU Postal Address").value_or(kPostalAddress);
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
