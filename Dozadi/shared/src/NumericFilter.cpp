// The numeric text-box filter: every box in which a number is typed is
// cleaned character by character as it is typed, and its value read back.
#include "shared/BridgeShares.h"

#include "platform/runtime/Text.h"

namespace BridgeShares {

// A caret is the number of characters before it, while position counts from 1. A caret at or past
// position therefore stands behind the dropped character: in "12x3", dropping position 3 moves a
// caret of 3 to 2.
void ShiftCaretLeft(int& caretStart, int& caretEnd, int position) {
    if (caretStart >= position) --caretStart;
    if (caretEnd >= position) --caretEnd;
}

void ShiftCaretRight(int& caretStart, int& caretEnd, int position) {
    if (caretStart >= position) ++caretStart;
    if (caretEnd >= position) ++caretEnd;
}

// Builds the cleaned text and its value in one pass, moving both caret ends as characters are
// dropped or inserted. The value leaves out the section letter and pair direction, which
// NumericBoxValue adds.
std::string ParseNumericText(std::string_view text, double& value, int& caretStart, int& caretEnd,
                             std::int16_t flags, double maxValue, std::int16_t sections,
                             std::int16_t defaultSection, std::int16_t& sectionIndex) {
    // Zero means that no section letter was found; without the flag the caller's index is left
    // untouched.
    if (flags & nfSectionLetter) sectionIndex = 0;
    const char32_t defaultLetter =
        defaultSection < 1 ? U'A' : static_cast<char32_t>(U'A' + defaultSection - 1);

    std::u32string typed = dz::rt::toCodePoints(text);
    std::u32string result;
    double v = 0;
    double sign = 1;
    double divisor = 1;
    bool pointKept = false;
    int sectionTaken = 0;
    bool percentEnded = false;
    bool percentKept = false;

    for (std::size_t k = 0; k < typed.size(); ++k) {
        // The character's place in the text as it stands after the earlier
        // characters were kept, dropped or had a letter put before them, so
        // that several characters dropped before the caret each move it back
        // (the place in the typed text would let the later ones miss it).
        const int i = static_cast<int>(result.size()) + 1;
        const char32_t c = dz::rt::upperChar(typed[k]);
        bool keep = false;

        if (percentEnded) {
            keep = false;
        } else if (c >= U'0' && c <= U'9') {
            const int digit = static_cast<int>(c - U'0');
            // A digit with no section letter before it gets the default one when sections are in
            // use: "5" becomes "A5" and a caret of 1 moves to 2.
            if (sectionTaken == 0 && sections > 0) {
                ShiftCaretRight(caretStart, caretEnd, i);
                result.push_back(defaultLetter);
                sectionTaken = 1;
            }
            if (!(maxValue > 0 && v > maxValue)) {
                double nv = pointKept ? v + digit / divisor : v * 10 + digit;
                // A digit that would take the value over the limit is dropped: with a limit of
                // 100, "123" stays "12". A limit of zero or less means none.
                if (!(maxValue > 0 && nv > maxValue)) {
                    keep = true;
                    v = nv;
                    // The divisor grows just for digits kept after the point, so 12.34 builds up
                    // as 12 + 3/10 + 4/100.
                    if (pointKept) divisor *= 10;
                }
            }
        } else if (c == U'.') {
            if ((flags & nfAllowDecimal) && !pointKept) {
                keep = true;
                pointKept = true;
                divisor = 10;
            }
        } else if (c == U'+') {
            keep = result.empty();
        } else if (c == U'-') {
            if (result.empty() && (flags & nfAllowMinus)) {
                keep = true;
                sign = -1;
            }
        } else if (c == U'%') {
            if (flags & nfAllowPercent) {
                keep = true;
                // The percent sign closes the number and later characters are dropped. The value
                // is not scaled: "50%" gives 50.
                percentEnded = true;
                percentKept = true;
            }
        } else if (c >= U'A' && c <= U'Z') {
            const int letterNo = static_cast<int>(c - U'A') + 1;
            if (!result.empty()) {
                const char32_t last = result.back();
                if ((flags & nfPairDirection) && v > 0 && last >= U'0' && last <= U'9') {
                    // the caret that stood after the typed letter stands
                    // after both letters
                    if (c == U'N' || c == U'E') {
                        // One typed letter becomes two: "12n" gives "12NS". On the next pass the N
                        // writes both letters again and the old S, no longer after a digit, is
                        // dropped; a caret of 4 goes to 5 and back to 4.
                        result += (c == U'N') ? U"NS" : U"EW";
                        ShiftCaretRight(caretStart, caretEnd, i);
                        continue;
                    }
                }
            } else if (flags & nfSectionLetter) {
                keep = true;
                sectionIndex = static_cast<std::int16_t>(letterNo);
            } else if (defaultSection >= 1) {
                // With a default section set, whatever letter is typed first is replaced by the
                // default one. It is one for one, so the caret stays.
                result.push_back(defaultLetter);
                sectionTaken = defaultSection;
                continue;
            } else {
                sectionTaken = letterNo;
                // With 3 sections, A to C are kept and later letters dropped.
                keep = letterNo <= sections;
            }
        }

        if (keep) result.push_back(c);
        else ShiftCaretLeft(caretStart, caretEnd, i);
    }

    // Added after the caret work, so a caret at the end of the number stays before the sign.
    if ((flags & nfAppendPercent) && !result.empty() && !percentKept) result.push_back(U'%');
    value = v * sign;
    return dz::rt::fromCodePoints(result);
}

// Cleans the box as the user types and returns its signed number. The caller owns busy and should
// keep the same flag between calls for one box.
double NumericBoxValue(TextBox& box, bool& busy, std::int16_t flags, double maxValue,
                       std::int16_t sections, std::int16_t defaultSection, std::int16_t* sectionIndex) {
    int caretStart = box.SelStart();
    int caretEnd = caretStart + box.SelLength();
    const std::string text = box.Text();

    std::int16_t privateIndex = sectionIndex ? *sectionIndex : 0;
    double value = 0;
    const std::string cleaned = ParseNumericText(text, value, caretStart, caretEnd, flags, maxValue,
                                                 sections, defaultSection, privateIndex);
    if ((flags & nfSectionLetter) && sectionIndex) *sectionIndex = privateIndex;

    // Setting the text can bring a change handler back here; while busy is set, such a nested call
    // still returns a value but does not write to the box.
    if (cleaned != text && !busy) {
        busy = true;
        box.SetText(cleaned);
        busy = false;
        const int len = static_cast<int>(dz::rt::toCodePoints(cleaned).size());
        if (caretStart > len) caretStart = len;
        if (caretStart < 0) caretStart = 0;
        box.SetSelStart(caretStart);
    }

    // Each section after A adds 1000: "B12" gives 1012 and "A12" gives 12.
    if (!cleaned.empty() && cleaned[0] >= 'A' && cleaned[0] <= 'Z') value += (cleaned[0] - 'A') * 1000.0;
    if (flags & nfPairDirection) {
        // East-West pairs are returned as negative numbers: "12EW" gives -12 and "12NS" gives 12.
        if (cleaned.size() >= 2 && cleaned.compare(cleaned.size() - 2, 2, "EW") == 0) value = -value;
        else if (!cleaned.empty() && cleaned.back() == 'E') value = -value;
    }
    return value;
}

} // namespace BridgeShares
