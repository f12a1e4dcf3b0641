/*
 * Expands the escape sequences in install-file texts and decides the conditions written in them.
 * Expansion walks the text once from left to right, copying plain stretches and replacing each
 * escape byte, with the fields behind it, by a variable, registry value, service state or folder.
 * A malformed sequence is thrown as a text, so a caller never gets a half-expanded result.
 * Conditions are evaluated on whatever text they are given and throw nothing of their own: what
 * cannot be read as a number is compared or judged as text.
 */
#include "Kitterby/core/Expansion.h"

#include "Kitterby/core/Paths.h"
#include "Kitterby/core/ServiceControl.h"

#include <cctype>
#include <cmath>

namespace kitterby {

QelString SubstituteText(const QelString& text, const QelStringList& variables) {
    return EscapedText(text).SubstituteText(variables);
}

QelString EscapedText::SubstituteText(const QelStringList& variables) const {
    // The view points into text_, so it stays valid for the whole walk. Inserted values go
    // straight to out and are not scanned again: an escape byte inside a variable's value comes
    // out as it is.
    std::string_view t = text_.View();
    std::string out;
    std::size_t pos = 0;
    // Fields end at a line feed, which is consumed but not returned. The last field may end with
    // the text instead, and a field that is missing altogether reads as empty, so short sequences
    // do not fail here.
    auto readField = [&]() {
        std::size_t lf = t.find('\n', pos);
        std::string f;
        if (lf == std::string_view::npos) {
            f = std::string(t.substr(pos));
            pos = t.size();
        } else {
            f = std::string(t.substr(pos, lf - pos));
            pos = lf + 1;
        }
        return f;
    };
    while (pos < t.size()) {
        std::size_t esc = t.find(EscapeByte, pos);
        if (esc == std::string_view::npos) {
            out += t.substr(pos);
            break;
        }
        out += t.substr(pos, esc - pos);
        pos = esc + 1;
        if (pos >= t.size())
            ThrowText("Unrecognised escape code");
        unsigned char kind = static_cast<unsigned char>(t[pos++]);
        switch (kind) {
        case 1: {
            if (pos >= t.size())
                ThrowText("Illegal variable reference");
            // The index is one raw byte counted from 1, so byte 3 picks variables.Get(2). Zero and
            // numbers above Count() are refused before the list is touched.
            unsigned n = static_cast<unsigned char>(t[pos++]);
            if (n == 0 || static_cast<int>(n) > variables.Count())
                ThrowText("Illegal variable reference");
            out += variables.Get(static_cast<int>(n) - 1).Str();
            break;
        }
        case 2: {
            // At the end of the text the letter becomes 0, which matches no branch and so ends in
            // the throw below.
            char root = pos < t.size() ? t[pos++] : 0;
            std::uint32_t hive;
            if (root == 'L')
                hive = 0x80000002u;
            else if (root == 'U')
                hive = 0x80000001u;
            else
                ThrowText("Unrecognised registry section.");
            std::string key = readField();
            std::string name = readField();
            std::string def = readField();
            QelString value;
            value.ReadRegistry(hive, key.c_str(), name.c_str(), def.c_str());
            out += value.Str();
            break;
        }
        case 3: {
            std::string name = readField();
            out += ControlServiceByName(ServiceQuery, QelString(name)) ? "1" : "0";
            break;
        }
        case 4: {
            char letter = pos < t.size() ? t[pos++] : 0;
            int csidl;
            if (letter == 'M')
                csidl = kCsidlPersonal;
            else if (letter == 'P')
                csidl = kCsidlProgramFiles;
            else if (letter == 'S')
                csidl = kCsidlCommonDocuments;
            else
                ThrowText("Unrecognised folder designation in install file");
            out += SpecialFolder(csidl).Str();
            break;
        }
        default:
            ThrowText("Unrecognised escape code");
        }
    }
    return QelString(out);
}

bool ParseConditionNumber(const QelString& text, std::int32_t* number) {
    QelString copy = text;
    copy.RemoveWhiteSpace();
    copy.MakeUpper();
    // Hexadecimal digits are shifted into 32 bits, so 0xFFFFFFFF gives -1 and of more than eight
    // digits only the last eight count. A bare "0x" is no number.
    if (copy.StartsWith("0X", true)) {
        if (copy.Length() == 2)
            return false;
        std::uint32_t v = 0;
        for (std::size_t i = 2; i < copy.Length(); ++i) {
            char c = copy.Text()[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                return false;
            v = (v << 4) | static_cast<std::uint32_t>(d);
        }
        if (number)
            *number = static_cast<std::int32_t>(v);
        return true;
    }
    if (copy.IsEmpty())
        return false;
    try {
        double v = copy.ConsumeNumber(QelString::AllowSign | QelString::Strict, 0, 0, -1);
        // The fraction is dropped towards zero and the rest wraps to 32 bits: 4294967295 becomes
        // -1, the same value that 0xFFFFFFFF gives.
        double whole = std::trunc(v);
        // the low 32 bits of the whole number, as a signed value
        long double m = std::fmod(static_cast<long double>(whole), 4294967296.0L);
        if (m < 0)
            m += 4294967296.0L;
        auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m));
        if (number)
            *number = static_cast<std::int32_t>(low);
        return true;
    } catch (const QelString&) {
        return false;
    }
}

bool EvaluateCondition(const QelString& text) {
    std::size_t n = text.Length();
    const char* t = text.Text();
    std::size_t op = n;
    // The first operator character splits the text, and any later one belongs to the right-hand
    // side.
    for (std::size_t i = 0; i < n; ++i)
        if (t[i] == '=' || t[i] == '<' || t[i] == '>') {
            op = i;
            break;
        }
    if (op < n) {
        QelString left = text.Left(op), right = text.Mid(op + 1, -1);
        left.Trim();
        right.Trim();
        int cmp;
        std::int32_t a, b;
        // Numbers are compared only when both sides parse, so "10>9" and "0x10=16" hold. If one
        // side is not a number, both are compared as text: in "10<9a" the character '1' sorts
        // before '9'.
        if (ParseConditionNumber(left, &a) && ParseConditionNumber(right, &b)) {
            cmp = a < b ? -1 : a > b ? 1 : 0;
        } else {
            auto lower = [](char c) {
                return static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
            };
            std::string_view l = left.View(), r = right.View();
            cmp = 0;
            std::size_t k = 0;
            for (; k < l.size() && k < r.size(); ++k) {
                unsigned char x = lower(l[k]), y = lower(r[k]);
                if (x != y) {
                    cmp = x < y ? -1 : 1;
                    break;
                }
            }
            // When one side is the beginning of the other, the shorter sorts first. Two empty
            // sides are equal.
            if (cmp == 0 && l.size() != r.size())
                cmp = l.size() < r.size() ? -1 : 1;
        }
        char o = t[op];
        return o == '<' ? cmp < 0 : o == '=' ? cmp == 0 : cmp > 0;
    }
    // Without an operator, a number is true unless its whole part is 0, so "0.5" is false. Other
    // text is judged by its first letter alone.
    std::int32_t v;
    if (ParseConditionNumber(text, &v))
        return v != 0;
    QelString s = text;
    s.Trim();
    if (s.IsEmpty())
        return false;
    char f = s.Text()[0];
    return f == 'T' || f == 't' || f == 'Y' || f == 'y';
}

} // namespace kitterby
