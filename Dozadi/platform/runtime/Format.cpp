/*
 * Turns numbers and OLE dates into text from a picture pattern in two stages: a constructor parses
 * the pattern into tokens, and the call operator walks those tokens for a value. A number pattern
 * is first matched against the named formats, then cut into sections chosen by sign. One that
 * reads as a date also gets a DatePattern, which takes over for values within the calendar. Format
 * and FormatDate run both stages in one call, so keeping the pattern object saves parsing when
 * many values share it. Patterned numbers are rounded in fixedDigits, and formatTokens spreads the
 * resulting digits over the places.
 */
#include "platform/runtime/Format.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Utf8.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace dz::rt {

using detail::lowerAscii;

namespace {

// A non-negative number rounded half away from zero at `decimals` places, as
// decimal digits: the whole part (empty for zero) and exactly `decimals`
// fraction digits. Works on the 15 significant digits the runtime keeps, so
// 2.675 rounds to 2.68 as it reads.
void fixedDigits(double v, int decimals, std::string& whole, std::string& frac) {
    whole.clear();
    frac.assign(static_cast<std::size_t>(decimals), '0');
    // Zero, negative, infinite and NaN input all leave with an empty whole part and a fraction of
    // zeros, which callers read as a shown zero.
    if (!(v > 0) || !std::isfinite(v)) return;
    char buf[64];
    // Precision 14 gives one digit before the point and 14 after it, so 2.675 becomes
    // "2.67500000000000e+00". The binary error further down is gone before the rounding below
    // looks at a digit.
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string s(buf, res.ptr);
    const auto epos = s.find('e');
    std::string digits = s.substr(0, 1) + s.substr(2, epos - 2); // 15 digits
    int exp = std::stoi(s.substr(epos + 1));
    // digits[0] has the weight 10^exp.
    const int keep = exp + 1 + decimals; // significant digits kept
    // A negative count means the value is below half a unit of the last place: 0.004 at one
    // decimal gives -3 + 1 + 1 = -1 and stays zero. A count of 0 must go on, because the first
    // digit can still round up, as 0.06 does to 0.1.
    if (keep < 0) return;
    if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0) {
                ++digits[static_cast<std::size_t>(i)];
            } else {
                // The carry ran through every kept digit, so the number gains a digit and its
                // exponent moves with it. For 9.996 at two decimals, "999" becomes "000", then
                // "1000" with exponent 1, which reads as 10.00.
                digits.insert(digits.begin(), '1');
                ++exp;
            }
        }
    }
    // Place the digits: weight of digits[k] is 10^(exp-k).
    const int intCount = exp + 1;
    // Whole places beyond the 15 kept digits are filled with zeros, so 1e20 is written as 1 and
    // twenty zeros.
    for (int k = 0; k < intCount; ++k)
        whole += k < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(k)] : '0';
    for (int j = 0; j < decimals; ++j) {
        // The index is negative for zeros between the point and the first digit. For 0.05 at two
        // decimals intCount is -1, so the first place keeps its '0' and the second takes
        // digits[0].
        const int k = intCount + j; // digit index for fraction place j
        if (k >= 0 && k < static_cast<int>(digits.size())) frac[static_cast<std::size_t>(j)] = digits[static_cast<std::size_t>(k)];
    }
    // Strip leading zeros of the whole part.
    std::size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

// One piece of a section. For Exp the text is two characters, the letter as typed and then the
// sign, and formatTokens reads them by position.
struct NumToken {
    enum Kind { Zero, Hash, Point, Comma, Percent, Exp, Literal } kind;
    std::string text;     // literal text, or the exponent's sign character
    int expDigits = 0;    // minimum exponent digits
};

// Cuts a pattern at its semicolons, except those escaped or in quotes. Backslashes and quotes are
// copied through because tokenizeNumber has to interpret them again. The result has at least one
// section, and sections may be empty: "0;;" gives three.
std::vector<std::string> splitSections(std::string_view pattern) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            out.back() += c;
            out.back() += pattern[++i];
        } else if (c == '"') {
            const auto end = pattern.find('"', i + 1);
            const auto stop = end == std::string_view::npos ? pattern.size() : end + 1;
            out.back() += pattern.substr(i, stop - i);
            i = stop - 1;
        } else if (c == ';') {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    return out;
}

std::vector<NumToken> tokenizeNumber(std::string_view p) {
    std::vector<NumToken> t;
    // Neighbouring literals merge into one token. An empty quoted string still adds a token when
    // no literal precedes it, so a section of just "" counts as present and shows nothing, unlike
    // an empty section, which falls back to the first.
    auto literal = [&](std::string s) {
        if (!t.empty() && t.back().kind == NumToken::Literal) t.back().text += s;
        else t.push_back({NumToken::Literal, std::move(s)});
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '0') t.push_back({NumToken::Zero});
        else if (c == '#') t.push_back({NumToken::Hash});
        else if (c == '.') t.push_back({NumToken::Point});
        else if (c == ',') t.push_back({NumToken::Comma});
        else if (c == '%') { t.push_back({NumToken::Percent}); }
        else if ((c == 'E' || c == 'e') && i + 2 < p.size() && (p[i + 1] == '+' || p[i + 1] == '-') &&
                 (p[i + 2] == '0' || p[i + 2] == '#')) {
            // An E counts as an exponent only with a sign and a digit place after it; otherwise it
            // is plain text. Only '0' places add to the minimum width, so "E+0#" asks for one
            // digit.
            NumToken e{NumToken::Exp, std::string(1, c) + p[i + 1]};
            i += 2;
            while (i < p.size() && (p[i] == '0' || p[i] == '#')) {
                if (p[i] == '0') ++e.expDigits;
                ++i;
            }
            // The inner loop stopped on the first character after the exponent, and the outer
            // loop's increment would skip it.
            --i;
            t.push_back(e);
        } else if (c == '\\' && i + 1 < p.size()) {
            literal(std::string(1, p[++i]));
        } else if (c == '"') {
            const auto end = p.find('"', i + 1);
            const auto stop = end == std::string_view::npos ? p.size() : end;
            literal(std::string(p.substr(i + 1, stop - i - 1)));
            i = stop;
        } else {
            literal(std::string(1, c));
        }
    }
    return t;
}

// Formats a non-negative value with one section's tokens; `negative` puts a
// minus sign in front when the shown number is not zero.
std::string formatTokens(double v, const std::vector<NumToken>& toks, bool negative) {
    int pointAt = -1, expAt = -1;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        if (toks[static_cast<std::size_t>(i)].kind == NumToken::Point && pointAt < 0) pointAt = i;
        if (toks[static_cast<std::size_t>(i)].kind == NumToken::Exp && expAt < 0) expAt = i;
    }
    // The whole part ends at the first point, or at the exponent when there is no point, or at the
    // end of the section. The slot lists hold token indexes of the digit places on each side, so
    // literals between them stay where they were written.
    const int intEnd = pointAt >= 0 ? pointAt : (expAt >= 0 ? expAt : static_cast<int>(toks.size()));
    const int fracEnd = expAt >= 0 ? expAt : static_cast<int>(toks.size());
    auto isDigit = [&](int i) {
        return i >= 0 && i < static_cast<int>(toks.size()) &&
               (toks[static_cast<std::size_t>(i)].kind == NumToken::Zero || toks[static_cast<std::size_t>(i)].kind == NumToken::Hash);
    };
    std::vector<int> intSlots, fracSlots;
    for (int i = 0; i < intEnd; ++i)
        if (isDigit(i)) intSlots.push_back(i);
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < fracEnd; ++i)
            if (isDigit(i)) fracSlots.push_back(i);

    bool grouping = false;
    int scaleDown = 0, percent = 0;
    std::vector<bool> skip(toks.size(), false);
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        const auto k = toks[static_cast<std::size_t>(i)].kind;
        if (k == NumToken::Percent) ++percent;
        if (k != NumToken::Comma) continue;
        // No comma is written as such; its position decides its meaning. Between digit places of
        // the whole part it turns on grouping, after the last of them it divides by 1000, and
        // elsewhere it has no effect. With "#,##0," the value 1234567 is scaled to 1234.567 and
        // shown as 1,235.
        skip[static_cast<std::size_t>(i)] = true;
        if (i >= intEnd) continue;
        bool digitBefore = false, digitAfter = false;
        for (int j = 0; j < i; ++j) digitBefore = digitBefore || isDigit(j);
        for (int j = i + 1; j < intEnd; ++j) digitAfter = digitAfter || isDigit(j);
        if (digitBefore && digitAfter) grouping = true;
        else if (digitBefore) ++scaleDown;
    }
    // Scaling has to come before rounding so that the decimals apply to the number shown: 0.1234
    // with "0.0%" is rounded as 12.34 and gives 12.3%.
    for (int i = 0; i < percent; ++i) v *= 100;
    for (int i = 0; i < scaleDown; ++i) v /= 1000;

    const int decimals = static_cast<int>(fracSlots.size());
    std::string whole, frac;
    int exponent = 0;
    if (expAt >= 0) {
        const int nInt = static_cast<int>(intSlots.size());
        if (v > 0) {
            // Picks the exponent that fills all the whole places: 12345 with "00.0E+0" gives 4 - 1
            // = 3, hence 12.3E+3. With no whole places the mantissa is brought below 1, so the
            // first digit falls right after the point.
            exponent = static_cast<int>(std::floor(std::log10(v))) - (nInt > 0 ? nInt - 1 : -1);
            // Rounding can push the mantissa one digit too wide, and the second pass redoes it
            // with a larger exponent. 9.999 with "0.00E+00" first gives 10.00, then 1.00 with
            // exponent 1.
            for (int attempt = 0; attempt < 2; ++attempt) {
                fixedDigits(v / std::pow(10.0, exponent), decimals, whole, frac);
                if (static_cast<int>(whole.size()) > std::max(nInt, 0) && (nInt > 0 || !whole.empty())) ++exponent;
                else break;
            }
        } else {
            fixedDigits(0, decimals, whole, frac);
        }
    } else {
        fixedDigits(v, decimals, whole, frac);
    }

    // Fraction: '#' places at the end drop their zeros.
    std::vector<std::string> fracOut(fracSlots.size());
    for (std::size_t j = 0; j < fracSlots.size(); ++j) fracOut[j] = std::string(1, frac[j]);
    // Works back from the last place and stops at a '0' place or a digit other than zero, so 1.5
    // with "0.0##" ends as 1.5. The point is written regardless: 3 with "0.#" gives "3.".
    for (std::size_t j = fracSlots.size(); j-- > 0;) {
        if (toks[static_cast<std::size_t>(fracSlots[j])].kind == NumToken::Hash && fracOut[j] == "0") fracOut[j].clear();
        else break;
    }

    // Whole part: padded to the '0' places, extra digits to the first place.
    std::size_t minInt = 0;
    // Every place from the first '0' rightwards must show a digit, even where it is a '#'. "#00"
    // needs two digits, so 5 becomes 05, while "0##" needs three.
    for (std::size_t j = 0; j < intSlots.size(); ++j)
        if (toks[static_cast<std::size_t>(intSlots[j])].kind == NumToken::Zero) {
            minInt = intSlots.size() - j;
            break;
        }
    if (whole.size() < minInt) whole.insert(0, minInt - whole.size(), '0');
    std::vector<std::string> intOut(intSlots.size());
    {
        std::size_t pos = whole.size();
        // Digits are dealt from the right, one to a place, and the first place takes all that
        // remain, so no leading digit is lost. 12345 with "00-00" gives "123" to the first place
        // and reads 123-45.
        for (std::size_t j = intSlots.size(); j-- > 0;) {
            if (j == 0) {
                intOut[j] = whole.substr(0, pos);
                pos = 0;
            } else if (pos > 0) {
                intOut[j] = whole.substr(--pos, 1);
            }
        }
    }

    bool anyNonZero = whole.find_first_not_of('0') != std::string::npos ||
                      frac.find_first_not_of('0') != std::string::npos;
    std::string out;
    // The sign depends on the rounded digits, so -0.001 with "0.00" shows 0.00. It goes ahead of
    // the whole section, including any literal text at its start.
    if (negative && anyNonZero) out += '-';
    std::size_t digitsLeft = whole.size(); // digits still to write, for grouping
    std::size_t slot = 0, fslot = 0;
    for (int i = 0; i < static_cast<int>(toks.size()); ++i) {
        const auto& t = toks[static_cast<std::size_t>(i)];
        if (skip[static_cast<std::size_t>(i)]) continue;
        switch (t.kind) {
        case NumToken::Zero:
        case NumToken::Hash:
            if (i < intEnd) {
                for (char c : intOut[slot]) {
                    out += c;
                    --digitsLeft;
                    // digitsLeft counts across places, since the first may hold several digits. In
                    // 1234567 a comma follows the 1 with six digits left and the 4 with three
                    // left; the test for zero stops one after the last digit.
                    if (grouping && digitsLeft > 0 && digitsLeft % 3 == 0) out += ',';
                }
                ++slot;
            } else if (fslot < fracOut.size()) {
                out += fracOut[fslot++];
            }
            break;
        case NumToken::Point:
            if (i == pointAt) {
                // With ".00" the value 12.5 shows as 12.50, while 0.5 shows as .50 because its
                // whole part is empty.
                if (intSlots.empty()) out += whole; // digits with no place of their own
                out += '.';
            }
            break;
        case NumToken::Percent: out += '%'; break;
        case NumToken::Exp: {
            out += t.text[0];
            std::string e = std::to_string(std::abs(exponent));
            if (static_cast<int>(e.size()) < t.expDigits) e.insert(0, static_cast<std::size_t>(t.expDigits) - e.size(), '0');
            // A negative exponent shows its sign under either form; "E-" only leaves out the plus
            // of the others.
            if (exponent < 0) out += '-';
            else if (t.text[1] == '+') out += '+';
            out += e;
            break;
        }
        case NumToken::Literal: out += t.text; break;
        case NumToken::Comma: break;
        }
    }
    if (intSlots.empty() && pointAt < 0 && expAt < 0 && !whole.empty() && fracSlots.empty()) {
        // A pattern with no digit places at all shows only its literal text.
    }
    return out;
}

std::string formatSection(double v, std::string_view section, bool negative) {
    return formatTokens(v, tokenizeNumber(section), negative);
}

// The name must already be in lower case. found tells an unknown name from a real result, which
// lets the NumberPattern constructor call this with 0 just to test the name.
std::string namedNumber(double value, const std::string& name, bool& found) {
    found = true;
    if (name == "general number") return CStr(value);
    if (name == "currency") {
        // Formatted without a sign so that the minus can stand before the pound symbol, as in
        // -£1,234.50. The search for a digit other than zero keeps the minus off amounts that
        // round to £0.00.
        std::string s = formatSection(std::fabs(value), "#,##0.00", false);
        return (value < 0 && s.find_first_not_of("0.,") != std::string::npos ? "-\xC2\xA3" : "\xC2\xA3") + s;
    }
    if (name == "fixed") return formatSection(std::fabs(value), "0.00", value < 0);
    if (name == "standard") return formatSection(std::fabs(value), "#,##0.00", value < 0);
    if (name == "percent") return formatSection(std::fabs(value), "0.00%", value < 0);
    if (name == "scientific") return formatSection(std::fabs(value), "0.00E+00", value < 0);
    if (name == "yes/no") return value != 0 ? "Yes" : "No";
    if (name == "true/false") return value != 0 ? "True" : "False";
    if (name == "on/off") return value != 0 ? "On" : "Off";
    found = false;
    return {};
}

} // namespace

namespace {

// A pattern with date or time parts and no digit places is a date pattern,
// so that Format(Now(), "hh:nn") works as it reads.
bool looksLikeDatePattern(std::string_view p) {
    bool dateLetter = false;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        if (c == '\\') {
            ++i;
        } else if (c == '"') {
            const auto end = p.find('"', i + 1);
            if (end == std::string_view::npos) break;
            i = end;
        } else if (c == '0' || c == '#') {
            // One digit place outside quotes and escapes settles it as a number pattern, whatever
            // letters surround it. Without one, a single date letter is enough, so literal words
            // must be quoted or escaped for their letters not to count.
            return false;
        } else if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's') {
            dateLetter = true;
        }
    }
    return dateLetter;
}

} // namespace

// The parsed form of a number pattern. When empty is set nothing else is filled in; when named is
// set only name is used; otherwise sections has at least one entry and date may be set beside it.
struct NumberPattern::Impl {
    bool empty = false;
    bool named = false;
    std::string name; // lower case, when named
    std::unique_ptr<DatePattern> date; // when it reads as a date pattern
    std::vector<std::vector<NumToken>> sections;
};

NumberPattern::NumberPattern(std::string_view pattern) {
    auto impl = std::make_shared<Impl>();
    impl->empty = pattern.empty();
    if (!impl->empty) {
        impl->name = lowerAscii(pattern);
        namedNumber(0, impl->name, impl->named);
        if (!impl->named) {
            impl->name.clear();
            if (looksLikeDatePattern(pattern)) impl->date = std::make_unique<DatePattern>(pattern);
            // Sections are kept even for a date pattern, because values outside the calendar are
            // formatted with them.
            for (const std::string& section : splitSections(pattern)) impl->sections.push_back(tokenizeNumber(section));
        }
    }
    impl_ = std::move(impl);
}

std::string NumberPattern::operator()(double value) const {
    const Impl& p = *impl_;
    if (p.empty) return CStr(value);
    // Tested before the named formats and the sections, so infinities and NaN get CStr's text
    // under every pattern.
    if (!std::isfinite(value)) return CStr(value);
    if (p.named) {
        bool named = false;
        return namedNumber(value, p.name, named);
    }
    // Every number that is a date: 1 January 100 (any time of it) to the end
    // of 31 December 9999.
    if (p.date && value > oleMinDate - 1 && value < oleMaxDate + 1e-5) return (*p.date)(value);
    const auto& sections = p.sections;
    // The section is chosen from the value before rounding, so -0.001 with "0.00;(0.00)" gives
    // (0.00). The negative section receives the magnitude and no automatic minus, since it
    // supplies its own marking. A missing or empty section falls back to the first, with a minus
    // for negative values.
    if (value == 0 && sections.size() >= 3 && !sections[2].empty()) return formatTokens(0, sections[2], false);
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) return formatTokens(-value, sections[1], false);
    return formatTokens(std::fabs(value), sections[0], value < 0);
}

std::string Format(double value, std::string_view pattern) { return NumberPattern(pattern)(value); }

// ---- dates ----

std::string generalDate(double oleDate) {
    // The patterns passed on from here are explicit and contain neither "c" nor the general form,
    // so the calls back into FormatDate cannot recurse without end.
    const double day = DateValue(oleDate);
    const double time = TimeValue(oleDate);
    // The day 30 December 1899 is no date at all: only the time shows.
    if (day == 0) return FormatDate(oleDate, "hh:nn:ss");
    if (time == 0) return FormatDate(oleDate, "dd/mm/yyyy");
    return FormatDate(oleDate, "dd/mm/yyyy hh:nn:ss");
}

namespace {

std::string two(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// For letter runs count is the run's length and selects the form, as in d, dd or ddd. For AmPm it
// is the length of the marker as written: 3 for a/p, 4 for ampm, 5 for am/pm.
struct DateToken {
    enum Kind { Literal, D, M, Y, H, N, S, AmPm, W, Q, Named } kind;
    int count = 0;
    std::string text; // literal text, or the AM/PM form as written
};

std::vector<DateToken> tokenizeDate(std::string_view p) {
    std::vector<DateToken> t;
    auto literal = [&](std::string s) {
        if (!t.empty() && t.back().kind == DateToken::Literal) t.back().text += s;
        else t.push_back({DateToken::Literal, 0, std::move(s)});
    };
    for (std::size_t i = 0; i < p.size();) {
        const char c = p[i];
        const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Consumes a run of one letter in either case and moves i past it, so branches that use it
        // must not advance i themselves.
        auto run = [&](char k) {
            std::size_t j = i;
            while (j < p.size() && std::tolower(static_cast<unsigned char>(p[j])) == k) ++j;
            const int n = static_cast<int>(j - i);
            i = j;
            return n;
        };
        // The AM/PM markers are tried before single letters; otherwise the m in "am/pm" would be
        // taken for a month.
        const std::string rest = lowerAscii(p.substr(i, 5));
        if (rest == "am/pm") {
            t.push_back({DateToken::AmPm, 5, std::string(p.substr(i, 5))});
            i += 5;
        } else if (rest.substr(0, 3) == "a/p") {
            t.push_back({DateToken::AmPm, 3, std::string(p.substr(i, 3))});
            i += 3;
        } else if (rest.substr(0, 4) == "ampm") {
            t.push_back({DateToken::AmPm, 4, std::string(p.substr(i, 4))});
            i += 4;
        } else if (lc == 'd') t.push_back({DateToken::D, run('d')});
        else if (lc == 'm') t.push_back({DateToken::M, run('m')});
        else if (lc == 'y') t.push_back({DateToken::Y, run('y')});
        else if (lc == 'h') t.push_back({DateToken::H, run('h')});
        else if (lc == 'n') t.push_back({DateToken::N, run('n')});
        else if (lc == 's') t.push_back({DateToken::S, run('s')});
        else if (lc == 'w') t.push_back({DateToken::W, run('w')});
        else if (lc == 'q') t.push_back({DateToken::Q, run('q')});
        else if (lc == 'c') { t.push_back({DateToken::Named, 1, "c"}); ++i; }
        else if (lc == 't' && lowerAscii(p.substr(i, 5)) == "ttttt") { t.push_back({DateToken::Named, 1, "ttttt"}); i += 5; }
        else if (c == '\\' && i + 1 < p.size()) { literal(std::string(1, p[i + 1])); i += 2; }
        else if (c == '"') {
            const auto end = p.find('"', i + 1);
            const auto stop = end == std::string_view::npos ? p.size() : end;
            literal(std::string(p.substr(i + 1, stop - i - 1)));
            i = stop + 1;
        } else { literal(std::string(1, c)); ++i; }
    }
    // m or mm right after an hour, or right before a second, is a minute.
    int lastTimeOrDate = -1;
    // Runs after the whole pattern is split because the deciding second may come later. Literals
    // are passed over, so in "dd/mm/yyyy hh:mm" the first mm has a day before it and a year after
    // it and stays a month, while the last follows an hour and becomes minutes. Runs of three or
    // more stay months.
    for (int i = 0; i < static_cast<int>(t.size()); ++i) {
        auto& tok = t[static_cast<std::size_t>(i)];
        if (tok.kind == DateToken::Literal) continue;
        if (tok.kind == DateToken::M && tok.count <= 2) {
            bool minute = lastTimeOrDate >= 0 && t[static_cast<std::size_t>(lastTimeOrDate)].kind == DateToken::H;
            for (std::size_t j = static_cast<std::size_t>(i) + 1; j < t.size() && !minute; ++j) {
                if (t[j].kind == DateToken::Literal) continue;
                minute = t[j].kind == DateToken::S;
                break;
            }
            if (minute) tok.kind = DateToken::N;
        }
        lastTimeOrDate = i;
    }
    return t;
}

// Expects a lower-case name and returns an empty string for an unknown one, which tells the
// constructor to parse the text as typed.
std::string namedDatePattern(const std::string& name) {
    if (name == "long date") return "d mmmm yyyy";
    if (name == "medium date") return "dd-mmm-yy";
    if (name == "short date") return "dd/mm/yyyy";
    if (name == "long time") return "hh:nn:ss";
    if (name == "medium time") return "hh:nn AM/PM";
    if (name == "short time") return "hh:nn";
    return {};
}

} // namespace

struct DatePattern::Impl {
    bool general = false;
    std::vector<DateToken> tokens;
    bool twelve = false; // an AM/PM part: hours on the 12-hour clock
};

DatePattern::DatePattern(std::string_view pattern) {
    auto impl = std::make_shared<Impl>();
    const std::string lower = lowerAscii(pattern);
    if (pattern.empty() || lower == "general date") {
        impl->general = true;
    } else {
        const std::string named = namedDatePattern(lower);
        impl->tokens = tokenizeDate(named.empty() ? pattern : std::string_view(named));
        // Worked out in advance because the hour usually stands before the AM/PM marker that
        // changes how it is written.
        for (const auto& t : impl->tokens) impl->twelve = impl->twelve || t.kind == DateToken::AmPm;
    }
    impl_ = std::move(impl);
}

std::string FormatDate(double oleDate, std::string_view pattern) { return DatePattern(pattern)(oleDate); }

std::string DatePattern::operator()(double oleDate) const {
    if (impl_->general) return generalDate(oleDate);
    const DateParts p = splitDate(oleDate);
    const auto& toks = impl_->tokens;
    const bool twelve = impl_->twelve;
    std::string out;
    for (const auto& t : toks) {
        switch (t.kind) {
        case DateToken::Literal: out += t.text; break;
        case DateToken::D:
            if (t.count == 1) out += std::to_string(p.day);
            else if (t.count == 2) out += two(p.day);
            else if (t.count == 3) out += WeekdayName(Weekday(oleDate), true);
            else if (t.count == 4) out += WeekdayName(Weekday(oleDate), false);
            else if (t.count == 5) out += FormatDate(oleDate, "dd/mm/yyyy");
            else out += FormatDate(oleDate, "d mmmm yyyy");
            break;
        case DateToken::M:
            if (t.count == 1) out += std::to_string(p.month);
            else if (t.count == 2) out += two(p.month);
            else out += MonthName(p.month, t.count == 3);
            break;
        case DateToken::Y:
            if (t.count == 1) {
                // The day of the year: on 5 March 2009 the difference from 1 January is 63, giving
                // 64. Accepted dates begin in the year 100, so DateSerial's two-digit window does
                // not alter p.year.
                out += std::to_string(static_cast<int>(DateValue(oleDate) - DateSerial(p.year, 1, 1)) + 1);
            } else if (t.count == 2) {
                out += two(p.year % 100);
            } else if (t.count == 3) {
                out += two(p.year % 100);
                out += std::to_string(static_cast<int>(DateValue(oleDate) - DateSerial(p.year, 1, 1)) + 1);
            } else {
                std::string y = std::to_string(p.year);
                if (y.size() < 4) y.insert(0, 4 - y.size(), '0');
                out += y;
            }
            break;
        case DateToken::H: {
            int h = p.hour;
            if (twelve) {
                // Midnight and noon both leave 0 here and must read 12, while 13 becomes 1.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += t.count == 1 ? std::to_string(h) : two(h);
            break;
        }
        case DateToken::N: out += t.count == 1 ? std::to_string(p.minute) : two(p.minute); break;
        case DateToken::S: out += t.count == 1 ? std::to_string(p.second) : two(p.second); break;
        case DateToken::W:
            if (t.count == 1) out += std::to_string(Weekday(oleDate));
            else out += std::to_string(DateDiff("ww", DateSerial(p.year, 1, 1), oleDate) + 1);
            break;
        case DateToken::Q: out += std::to_string((p.month - 1) / 3 + 1); break;
        case DateToken::AmPm: {
            const bool pm = p.hour >= 12;
            if (t.count == 3) {
                // a/p keeps the case of the letter written
                const char c = pm ? t.text[2] : t.text[0];
                out += c;
            } else if (t.count == 5) {
                // Cuts the half out of the marker as typed, so "am/pm" gives lower case and
                // "AM/PM" upper; the form without a slash always gives capitals.
                out += pm ? t.text.substr(3, 2) : t.text.substr(0, 2);
            } else {
                out += pm ? "PM" : "AM";
            }
            break;
        }
        case DateToken::Named:
            out += t.text == "c" ? generalDate(oleDate) : FormatDate(oleDate, "hh:nn:ss");
            break;
        }
    }
    return out;
}

} // namespace dz::rt
