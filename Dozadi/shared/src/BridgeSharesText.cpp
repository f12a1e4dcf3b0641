// Text, name and number helpers of the shared utility module.
#include "shared/BridgeShares.h"

#include <algorithm>

#include "platform/runtime/Conversion.h"
#include "platform/runtime/Text.h"
#include "platform/runtime/Win1252.h"

using dz::rt::fromCodePoints;
using dz::rt::lowerChar;
using dz::rt::toCodePoints;
using dz::rt::upperChar;

namespace BridgeShares {

namespace {

// A letter as IsLetter takes one: in upper case it lies from "A" to "Z".
bool isAsciiLetter(char32_t c) {
    // Folding the case first lets one range test serve both cases. An accented letter stays
    // outside the range after folding, so it does not count.
    char32_t u = upperChar(c);
    return u >= U'A' && u <= U'Z';
}


// Works on code points and gives the same result as the byte loop in CollapseWhitespace, so a
// change to one must be made in the other.
std::u32string collapse(std::u32string s, bool trimIt) {
    std::u32string out;
    out.reserve(s.size());
    for (char32_t c : s) {
        // The tab is turned into a blank before the test below, so a mixed run such as tab, blank,
        // tab also leaves a single blank.
        if (c == U'\t') c = U' ';
        if (c == U' ' && !out.empty() && out.back() == U' ') continue;
        out.push_back(c);
    }
    if (trimIt) {
        std::size_t b = out.find_first_not_of(U' ');
        if (b == std::u32string::npos) return {};
        std::size_t e = out.find_last_not_of(U' ');
        out = out.substr(b, e - b + 1);
    }
    return out;
}

} // namespace

// Looks at the first character alone, so "B12" passes; empty text gives false.
bool IsLetter(std::string_view text) {
    const std::u32string chars = toCodePoints(text);
    return !chars.empty() && isAsciiLetter(chars[0]);
}

bool StartsWithDigit(std::string_view text) {
    return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// With trimIt, "\t Ann  Lee " becomes "Ann Lee"; without it, one blank stays at either end.
std::string CollapseWhitespace(std::string_view text, bool trimIt) {
    // Plain ASCII, as most names are, is collapsed byte by byte: lists of
    // thousands of names are built through here.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out;
        out.reserve(text.size());
        for (char c : text) {
            if (c == '\t') c = ' ';
            if (c == ' ' && !out.empty() && out.back() == ' ') continue;
            out.push_back(c);
        }
        if (trimIt) {
            std::size_t b = out.find_first_not_of(' ');
            // Text of nothing but blanks has no first character to cut from, so it comes back
            // empty here.
            if (b == std::string::npos) return {};
            std::size_t e = out.find_last_not_of(' ');
            out = out.substr(b, e - b + 1);
        }
        return out;
    }
    return fromCodePoints(collapse(toCodePoints(text), trimIt));
}

// Copies character by character, so the result has as many characters as the input; TidyNameBox
// relies on that for its caret. Characters other than A to Z pass unchanged and end the word,
// which turns "o'brien" into "O'Brien".
std::string CapitaliseName(std::string_view text) {
    std::u32string in = toCodePoints(text);
    std::u32string out;
    out.reserve(in.size());
    bool inWord = false;
    for (char32_t c : in) {
        if (isAsciiLetter(c)) {
            out.push_back(inWord ? lowerChar(c) : upperChar(c));
            inWord = true;
            std::size_t n = out.size();
            // After "Mc" the next letter counts as a word start: "MCDONALD" gives "McDonald". A
            // capital M arises just at a word start, so the "mc" inside "Tomcat" is not matched.
            if (n >= 2 && out[n - 2] == U'M' && out[n - 1] == U'c') inWord = false;
        } else {
            out.push_back(c);
            inWord = false;
        }
    }
    return fromCodePoints(out);
}

// The first word becomes the first name, the last word the last name, and what lies between is
// joined without blanks: "Ann B C Lee" gives "Ann", "BC" and "Lee". A single word fills the first
// name alone.
NameParts SplitName(std::string_view fullName) {
    NameParts parts;
    // Collapsing and trimming first means a blank found below has a word on both sides, so neither
    // name can come out empty.
    std::u32string s = collapse(toCodePoints(fullName), true);
    if (s.empty()) return parts;
    std::size_t first = s.find(U' ');
    if (first == std::u32string::npos) {
        parts.FirstName = fromCodePoints(s);
        return parts;
    }
    std::size_t last = s.rfind(U' ');
    parts.FirstName = fromCodePoints(s.substr(0, first));
    parts.LastName = fromCodePoints(s.substr(last + 1));
    // With two words both searches find the same blank, and the middle part stays empty.
    if (last > first) {
        std::u32string middle = s.substr(first + 1, last - first - 1);
        middle.erase(std::remove(middle.begin(), middle.end(), U' '), middle.end());
        parts.MiddleInitials = fromCodePoints(middle);
    }
    return parts;
}

std::string JoinNameParts(std::string_view first, std::string_view initials, std::string_view last) {
    std::string joined;
    joined.append(first).append(" ").append(initials).append(" ").append(last);
    // An empty part leaves two blanks side by side; collapsing repairs that, so "Ann", "" and
    // "Lee" give "Ann Lee", and three empty parts give empty text.
    return CollapseWhitespace(joined, true);
}

std::string FullNameOfParts(const NameParts& parts) {
    return JoinNameParts(parts.FirstName, parts.MiddleInitials, parts.LastName);
}

void ClearNameParts(NameParts& parts) {
    parts.FirstName.clear();
    parts.MiddleInitials.clear();
    parts.LastName.clear();
}

// Rewrites a box holding one or two names while keeping the caret by the same text. The selection
// ends s and e count from 1 and are corrected at each step that changes the length, before the
// text is written back.
void TidyNameBox(TextBox& box) {
    const std::string original = box.Text();
    int s = box.SelStart() + 1;
    int e = s + box.SelLength();
    if (original.empty()) return;

    // The caret arithmetic counts characters, so the text is edited as code points rather than
    // bytes.
    std::u32string work = toCodePoints(original);
    std::size_t blanks = work.find_first_not_of(U' ');
    if (blanks == std::u32string::npos) blanks = work.size();
    work.erase(0, blanks);
    s -= static_cast<int>(blanks);
    e -= static_cast<int>(blanks);

    // " and " found without regard to case, p counted from 1
    for (std::size_t i = 0; i + 5 <= work.size(); ++i) {
        if (work[i] == U' ' && lowerChar(work[i + 1]) == U'a' && lowerChar(work[i + 2]) == U'n' &&
            lowerChar(work[i + 3]) == U'd' && work[i + 4] == U' ') {
            int p = static_cast<int>(i) + 1;
            // Five characters become three, so an end behind them moves back by two and an end
            // inside them goes to their start. In "ann and bob" p is 4; a caret at the end has s =
            // 12, which becomes 10, the end of "Ann & Bob".
            for (int* c : {&s, &e}) {
                if (*c >= p + 5) *c -= 2;
                else if (*c > p) *c = p;
            }
            work.replace(i, 5, U" & ");
            break;
        }
    }
    if (work.find(U'&') == std::u32string::npos) {
        std::size_t plus = work.find(U'+');
        if (plus != std::u32string::npos) work[plus] = U'&';
    }
    if (work.find(U'&') == std::u32string::npos) {
        std::size_t seven = work.find(U'7');
        if (seven != std::u32string::npos) work[seven] = U'&';
    }

    std::string tidy = CapitaliseName(fromCodePoints(work));
    // Text that is already tidy is not written back, which leaves the user's selection alone.
    if (tidy == original) return;
    box.SetText(tidy);
    int len = static_cast<int>(toCodePoints(tidy).size());
    if (e > len + 1) e = len + 1;
    // s falls to 0 or below when the caret stood among the leading blanks that were removed.
    box.SetSelStart(s <= 0 ? 0 : s - 1);
    box.SetSelLength(std::max(0, e - s));
}

// A single pass over the source means the ampersand of an inserted entity is not escaped again:
// "<" gives "&lt;". Other bytes, the apostrophe among them, are copied unchanged.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string OrdinalSuffix(std::int16_t n, bool withNumber) {
    const char* suffix;
    int lastTwo = n % 100;  // keeps the sign, as the runtime's Mod does
    // The last two digits catch 111 to 113, which would otherwise end in "st", "nd" and "rd". Zero
    // and negative numbers match no case of the switch and get "th".
    if ((n >= 4 && n <= 20) || (lastTwo >= 11 && lastTwo <= 13)) {
        suffix = "th";
    } else {
        switch (n % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: suffix = "th";
        }
    }
    return withNumber ? std::to_string(n) + suffix : std::string(suffix);
}

std::string SectionLetter(std::int16_t n) {
    int code = 'A' + n - 1;
    // Section 1 gives "A" and 2 gives "B". The check keeps the code within one byte before the
    // cast; numbers below -64 or above 191 give empty text.
    if (code < 0 || code > 255) return {};
    return dz::rt::fromWin1252(std::string(1, static_cast<char>(code)));
}

std::int16_t CombineMatchCodes(std::int16_t firstNameCode, std::int16_t initialsCode,
                               std::int16_t surnameCode) {
    // The surname weighs most although it is the last parameter: codes 1, 2 and 3 in parameter
    // order give 312. The sum is formed in 64 bits so that checked16 sees the true value before it
    // is narrowed.
    return dz::rt::checked16(static_cast<std::int64_t>(surnameCode) * 100 +
                             static_cast<std::int64_t>(firstNameCode) * 10 + initialsCode);
}

void CheckBoxFromBoolean(CheckBox& box, bool value) { box.SetValue(value ? 1 : 0); }

} // namespace BridgeShares
