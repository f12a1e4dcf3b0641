// The date selector's typed text: the type-ahead parser's tools, the text
// box's state, the reading of what is typed, and the keys and focus that
// step the date or start one in the box.
#include "Pickwell/DateSelector.h"

#include "Pickwell/Library.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Events.h"
#include "platform/forms/Grid.h"
#include "platform/forms/Units.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/runtime/Text.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

using dz::com::Date;
using dz::com::Variant;
namespace rt = dz::rt;
namespace fm = dz::forms;

namespace pickwell {

// ---- the parser's tools

namespace datetext {

// Month m starts at offset (m - 1) * 4, so 3 gives offset 8 and "Mar". A number outside 1 to 12
// gives an empty string.
std::string monthLetters(int month) {
    if (month < 1 || month > 12) return {};
    return std::string(kMonthAbbreviations + (month - 1) * 4, 3);
}

namespace {
// Characters of UTF-8 text.
std::size_t charLen(std::string_view s) {
    // The lead byte tells the length in bytes. A stray byte counts as one and a cut-off sequence
    // is clipped to what is left, so for non-empty text the result is at least 1 and the loops
    // that advance by it come to an end.
    if (s.empty()) return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    return std::min(n, s.size());
}
std::size_t countChars(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += charLen(s.substr(i))) ++n;
    return n;
}
} // namespace

// n counts characters, not bytes, so a typed accented letter is never cut in half. Text shorter
// than n comes back whole.
std::string leftChars(std::string_view s, std::size_t n) {
    std::size_t i = 0;
    while (n-- > 0 && i < s.size()) i += charLen(s.substr(i));
    return std::string(s.substr(0, i));
}
std::string withoutFirstChar(std::string_view s) { return std::string(s.substr(charLen(s))); }

int MonthFromAbbreviation(std::string_view prefix) {
    if (prefix.empty()) return 0;
    // Counted in characters, while the comparison below works on bytes. A three-character prefix
    // with accents is longer than the three letters of a month, so the size test there rejects it.
    if (countChars(prefix) > 3) return -1;
    int found = -1;
    for (int m = 1; m <= 12; ++m) {
        std::string letters = monthLetters(m).substr(0, prefix.size());
        if (letters.size() == prefix.size() && rt::LCase(letters) == rt::LCase(prefix)) {
            // A second match makes the prefix ambiguous: "Ju" fits Jun and Jul and gives 0, while
            // "F" fits only Feb and gives 2.
            if (found > 0) return 0;
            found = m;
        }
    }
    return found;
}

bool IsSeparator(std::string_view text) {
    return !text.empty() && (text[0] == ' ' || text[0] == '/' || text[0] == '\\');
}

int readNumber(std::string_view text) {
    double v;
    try {
        v = rt::roundHalfEven(rt::Val(text));
    } catch (const dz::com::Error&) {
        return 32767; // a number past what a double holds: too large
    }
    // The negated comparison also catches NaN, which fails every comparison and would otherwise
    // reach the cast.
    if (!(v <= 32767)) return 32767; // too large (or no number a 16-bit value can hold)
    if (v < -32768) return -32768;
    return static_cast<int>(v);
}

} // namespace datetext

using namespace datetext;

bool FirstCharIsDigit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

namespace {

bool isDigitChar(std::string_view s) { return FirstCharIsDigit(s); }

} // namespace

// ---- text state

int DateSelector::tagState() const { return text_ ? static_cast<int>(rt::Val(fm::Tag(text_))) : 0; }
void DateSelector::setTagFlag(int flag) {
    if (text_) fm::setTag(text_, std::to_string(tagState() | flag));
}
void DateSelector::clearTagFlag(int flag) {
    if (text_) fm::setTag(text_, std::to_string(tagState() & ~flag));
}

bool DateSelector::IsNoDateText(std::string_view text) const {
    // An unset no-date string matches nothing; otherwise an empty box would count as showing it.
    return !noDateString_.empty() && rt::UCase(text) == rt::UCase(noDateString_);
}

// Writes the stored value into the box, as "5 Mar 2024" or, for months only, as the any-day string
// followed directly by "Mar 2024". It does nothing while SyncingFlag is set, so a value set during
// parsing can't overwrite what the user is typing.
void DateSelector::ShowDateText(bool takeFocus) {
    if (!text_ || (tagState() & SyncingFlag)) return;
    setTagFlag(SyncingFlag);
    const rt::DateParts p = rt::splitDate(value_);
    std::string s = monthOnly_ ? anyDayString_ + monthLetters(p.month) + " " + std::to_string(p.year)
                               : std::to_string(p.day) + " " + monthLetters(p.month) + " " + std::to_string(p.year);
    try {
        text_->setText(s);
    } catch (...) {
        // A flag left set here would block each later ShowDateText and stop typed text from being
        // parsed.
        clearTagFlag(SyncingFlag);
        throw;
    }
    clearTagFlag(SyncingFlag);
    // The cursor is placed before the focus moves, so that a select-all on gaining focus is not
    // undone by it.
    text_->setCursorPosition(static_cast<int>(text_->text().size()));
    if (takeFocus) text_->setFocus(Qt::OtherFocusReason);
}

void DateSelector::setParts(int year, int month, int day) {
    double d;
    try {
        d = rt::DateSerial(year, month, day);
    } catch (const dz::com::Error&) {
        return; // no valid date: the value stays, and no error reaches the user
    }
    // DateSerial may succeed with a date outside the range a stored date can have; such a result
    // is dropped like an invalid one.
    if (d < rt::oleMinDate || d > rt::oleMaxDate) return;
    setValue(Date{d});
}

void DateSelector::SetDay(int day) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, p.month, day);
}
void DateSelector::SetMonth(int month) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, month, p.day);
}
void DateSelector::SetYear(int year) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(year, p.month, p.day);
}
// Month and day in one step, so that "30 Ap" typed on the 31st of a month
// lands on 30 April instead of rolling through 31 April into May.
void DateSelector::SetMonthAndDay(int month, int day) {
    const rt::DateParts p = rt::splitDate(value_);
    setParts(p.year, month, day);
}

// ---- typing

void DateSelector::onTextChange() {
    const int state = tagState();
    if (state & (DeletingFlag | RewritingFlag)) return;
    if (!(state & SyncingFlag) && !IsNoDateText(text_->Text())) {
        std::string s = text_->Text();
        setTagFlag(SyncingFlag);
        bool ok = false;
        try {
            // The parser sets the date as it goes and may alter s. True means the text stands as
            // typed, and only then is the whole of it also tried as a date; false means s holds a
            // correction for the box.
            ok = ParseTypedDate(s);
            if (!s.empty() && ok) {
                if (auto d = rt::parseDate(s); d && *d >= rt::oleMinDate && *d <= rt::oleMaxDate)
                    setValue(Date{*d});
            }
        } catch (...) {
            clearTagFlag(SyncingFlag);
            throw;
        }
        clearTagFlag(SyncingFlag);
        if (s.empty() || !ok) {
            // Keeps the corrected text from being parsed again and from raising a second Change
            // for the same keystroke.
            setTagFlag(RewritingFlag);
            text_->setText(s);
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
            clearTagFlag(RewritingFlag);
        }
    }
    RaiseEvent(1, "Change");
}

// Reads a day, a month name and a year from however much has been typed, storing each part as soon
// as it is known. Returns true if s is unchanged and false if the caller must show the new s.
bool DateSelector::ParseTypedDate(std::string& s) {
    if (s.empty()) return true;
    // Stays 1 in month-only mode, so a fully read month is stored as its first day.
    int d = 1;
    std::string p, r;
    if (monthOnly_) {
        r = s;
        if (!anyDayString_.empty() && s.starts_with(anyDayString_)) r = s.substr(anyDayString_.size());
    } else {
        if (!FirstCharIsDigit(s)) {
            s.clear();
            return false;
        }
        if (s.size() == 1) {
            SetDay(s[0] - '0');
            return true;
        }
        d = readNumber(s);
        // Too many digits: "315" is cut to "31", and "456" to "4" because 45 is no day.
        if (d > 100) {
            d = readNumber(s.substr(0, 2));
            if (d > 31) d = readNumber(s.substr(0, 1));
            s = std::to_string(d);
            SetDay(d);
            return false;
        }
        // No day has this number, so only the first digit is kept: "45" becomes "4".
        if (d >= 32) {
            s = s.substr(0, 1);
            SetDay(readNumber(s));
            return false;
        }
        r = s.substr(1);
        while (!r.empty() && (IsSeparator(r) || isDigitChar(r))) r.erase(0, 1);
        // No letters yet. Leading zeros go and one closing separator stays so that typing can
        // continue: "05 " becomes "5 ". Months are read only as letters, so "5/1" falls back to
        // "5".
        if (r.empty()) {
            const std::string t = s;
            s = std::to_string(d);
            if (IsSeparator(std::string_view(t).substr(t.size() - 1))) s += t.back();
            SetDay(d);
            return s == t;
        }
        p = std::to_string(d) + " ";
    }

    const std::string first = leftChars(r, 1);
    const std::string second = leftChars(withoutFirstChar(r), 1);
    // Longest match first, then two letters, then one, dropping what fits no month. "12 Fx" ends
    // as "12 Feb", "12 Jux" as "12 Ju" and "12 x" as "12 ".
    int m = MonthFromAbbreviation(leftChars(r, 3));
    if (m == -1) {
        m = MonthFromAbbreviation(leftChars(r, 2));
        if (m > 0) s = p + monthLetters(m);
        else if (m == 0) s = p + rt::UCase(first) + rt::LCase(second);
        if (m == -1) {
            m = MonthFromAbbreviation(first);
            if (m > 0) s = p + monthLetters(m);
            else if (m == 0) s = p + rt::UCase(first);
            else s = p;
        }
        if (m > 0 && monthOnly_) SetMonth(m);
        else if (m > 0) SetMonthAndDay(m, d);
        else if (!monthOnly_) SetDay(d); // the typed day stays though no month begins so
        return false;
    }
    // Several months are still possible, so only the day is stored and the letters are put in
    // proper case: "12 ju" becomes "12 Ju".
    if (m == 0) {
        const std::string t = s;
        s = p + rt::UCase(first) + rt::LCase(second);
        SetDay(d);
        return s == t;
    }

    // One month: a day past the month's length (February counted as 29)
    // becomes its last day; the text keeps the day as typed.
    if (d > 28) {
        Variant mv(static_cast<std::int16_t>(m)), yv(static_cast<std::int16_t>(-1));
        d = std::min<int>(d, DaysInMonth(mv, yv));
    }
    while (!r.empty() && !isDigitChar(r)) r.erase(0, charLen(r));
    const std::string t = s;
    // The month is completed as soon as it is unique: "12 f" becomes "12 Feb ", ready for a year.
    // At most four digits are then copied, and anything after them is dropped.
    s = p + monthLetters(m) + " ";
    const int y = readNumber(r);
    int n = 0;
    while (n < 4 && !r.empty() && isDigitChar(r)) {
        s += r[0];
        r.erase(0, 1);
        ++n;
    }
    const rt::DateParts stored = rt::splitDate(value_);
    // With November 2024 stored, "5 Jan" goes to 2025. The new month is then stored, so parsing
    // the same text again does not add another year. One or three digits count as an unfinished
    // year and leave the stored year alone here.
    if (m < stored.month && n == 0) SetYear(stored.year + 1); // a day typed without a year lies ahead
    if (n == 4) SetYear(y);
    if (n == 2) {
        if (y == 19 || y == 20) {
            SetYear(2000 + y);
        } else {
            int full = 1900 + y;
            // Two digits mean the first such year from 1900 on, moved up a century if it has
            // already passed: in 2024, "30" gives 1930 and then 2030.
            if (full < rt::Year(rt::Today())) full += 100;
            SetYear(full);
        }
    }
    // Comes after SetYear, which keeps the old day and month and can roll 29 February into March;
    // setting both here puts that right.
    SetMonthAndDay(m, d);
    return s == t;
}

// ---- keys and focus

bool DateSelector::preview(QObject* target, QEvent* e) {
    if (!text_) return false;
    switch (e->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Qt reports Shift+Tab as a key of its own; it is turned back into Tab, with the shift
        // state read separately.
        const int code = fm::keyCodeOf(k->key() == Qt::Key_Backtab ? Qt::Key_Tab : k->key());
        const int shift = fm::shiftOf(k->modifiers());
        if ((code == fm::vbKeyDelete || code == fm::vbKeyBack) && shift == 0) {
            if (text_->text().isEmpty()) fm::SendKeys("+{tab}");
            // Stops the parser from restoring what was just deleted: with the last space of "12
            // Feb " removed, it would put the space back at once. The flag holds until another key
            // is pressed.
            setTagFlag(DeletingFlag);
        } else {
            clearTagFlag(DeletingFlag);
        }
        const char* interval = nullptr;
        int n = 0;
        if (shift == 0) {
            switch (code) {
            case fm::vbKeyUp: interval = "d", n = -7; break;
            case fm::vbKeyDown: interval = "d", n = 7; break;
            case fm::vbKeyLeft: interval = "d", n = -1; break;
            case fm::vbKeyRight: interval = "d", n = 1; break;
            case fm::vbKeyPageUp: interval = "m", n = -1; break;
            case fm::vbKeyPageDown: interval = "m", n = 1; break;
            default: break;
            }
        } else if (shift & fm::vbCtrlMask) {
            if (code == fm::vbKeyPageUp) interval = "yyyy", n = -1;
            if (code == fm::vbKeyPageDown) interval = "yyyy", n = 1;
        }
        if (interval) {
            step(interval, n);
            // Also moves the focus to the text box when the key was pressed on the grid.
            ShowDateText(true);
        }
        // A digit typed on the grid starts a date in the text box.
        if (target == grid_ && k->text().size() == 1 && k->text()[0] >= QChar('1') && k->text()[0] <= QChar('9')) {
            text_->setText(fm::ss(k->text()));
            text_->setFocus(Qt::OtherFocusReason);
            // Set after the focus, which may select the whole text; the next digit would then
            // replace the first one. Zero is left out above because no day starts with it.
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
        }
        return false;
    }
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const int code = fm::keyCodeOf(k->key());
        // The box has also handled the key and may have moved its cursor, so the cursor goes back
        // to the end, where typing continues.
        if (fm::shiftOf(k->modifiers()) == 0 &&
            (code == fm::vbKeyPageUp || code == fm::vbKeyPageDown || (code >= fm::vbKeyLeft && code <= fm::vbKeyDown)))
            text_->setCursorPosition(static_cast<int>(text_->text().size()));
        return false;
    }
    case QEvent::FocusIn:
        if (target == text_ && autoSelectAll_) SelectAll();
        return false;
    // Completes a partly typed date on leaving, so "5 Mar" is shown with its year. The no-date
    // text is left standing.
    case QEvent::FocusOut: {
        auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Another window taking over leaves the box as it is; the box is
        // left only for another control.
        if (target == text_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            !IsNoDateText(text_->Text()))
            ShowDateText(false);
        return false;
    }
    default: return false;
    }
}

} // namespace pickwell
