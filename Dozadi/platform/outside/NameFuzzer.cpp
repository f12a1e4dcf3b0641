/*
 * Reduces a name to a short code by working on it in stages: the letters are picked out into w,
 * its beginning and ending are adjusted, w is folded sound by sound into s, and s is thinned into
 * r. NameFuzzer just holds the text and the mode; result() runs the coding afresh on each call, so
 * a change of either shows in the next result.
 */
#include "platform/outside/NameFuzzer.h"

#include <cctype>

namespace dz::outside {

void NameFuzzer::setText(std::string_view text) { text_ = std::string(text); }
void NameFuzzer::setMode(int mode) { mode_ = mode; }
std::string NameFuzzer::result() const { return soundAlike(text_, mode_ == firstNameMode()); }

namespace {

bool isVowel(char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'Y'; }

} // namespace

std::string soundAlike(std::string_view name, bool firstName) {
    // Letters only, upper case (other bytes, accents included, are left out).
    std::string w;
    // Bytes are read as unsigned because std::isalpha is undefined for negative values, which
    // plain char can give for bytes from 0x80 up.
    for (unsigned char c : name)
        if (std::isalpha(c) && c < 0x80) w += static_cast<char>(std::toupper(c));
    if (w.empty()) return {};

    // Silent first letters.
    auto startsWith = [&](const char* p) { return w.rfind(p, 0) == 0; };
    if (startsWith("KN") || startsWith("GN") || startsWith("PN") || startsWith("WR") || startsWith("PS"))
        w.erase(0, 1);
    if (startsWith("X")) w[0] = 'S';
    if (startsWith("WH")) w.erase(1, 1);

    // A friendly ending of a first name.
    if (firstName && w.size() > 2) {
        auto ends = [&](const char* s) {
            std::string_view e(s);
            return w.size() > e.size() && w.compare(w.size() - e.size(), e.size(), e) == 0;
        };
        // The size check above keeps w.size() - 3 in range. SANDIE and SANDY both become SANDI,
        // while JOEY stays as it is, since a vowel comes before its EY.
        if ((ends("IE") || ends("EY")) && !isVowel(w[w.size() - 3])) w.replace(w.size() - 2, 2, "I");
        else if (ends("Y") && !isVowel(w[w.size() - 2])) w.back() = 'I';
    }

    // Spellings of one sound.
    std::string s;
    // Neighbours are read from w, not from s, so earlier foldings don't affect later tests.
    // THOMPSON and THOMSON both give 0MSON.
    for (size_t i = 0; i < w.size(); ++i) {
        char c = w[i];
        char next = i + 1 < w.size() ? w[i + 1] : '\0';
        char prev = i > 0 ? w[i - 1] : '\0';
        switch (c) {
        case 'P':
            if (next == 'H') { s += 'F'; ++i; continue; }
            if (prev == 'M' && next == 'S') continue; // Thompson
            break;
        case 'C':
            if (next == 'K' || next == 'Q') { s += 'K'; ++i; continue; }
            if (next == 'H') { s += 'X'; ++i; continue; }
            if (next == 'E' || next == 'I' || next == 'Y') { s += 'S'; continue; }
            s += 'K';
            continue;
        case 'Q': s += 'K'; continue;
        case 'Z': s += 'S'; continue;
        case 'S':
            if (next == 'H') { s += 'X'; ++i; continue; }
            // Taken here, before the C case could turn the CH into X: SCHMIDT gives SKMIDT.
            if (next == 'C' && i + 2 < w.size() && w[i + 2] == 'H') { s += "SK"; i += 2; continue; }
            break;
        case 'T':
            if (next == 'H') { s += '0'; ++i; continue; }
            break;
        case 'D':
            if (next == 'G' && i + 2 < w.size() && (w[i + 2] == 'E' || w[i + 2] == 'I' || w[i + 2] == 'Y')) {
                s += 'J'; ++i; continue;
            }
            break;
        case 'G':
            if (next == 'H' && i > 0) { ++i; continue; } // light, Hugh
            break;
        case 'H':
            if (i > 0) continue; // sounded only at the start (Cohen, John)
            break;
        case 'V': s += 'F'; continue; // Stevens, Stephens
        case 'W':
            if (i > 0 && !isVowel(next)) continue; // Bowman, Matthews
            break;
        default: break;
        }
        s += c;
    }

    // Vowels after the first letter go; doubled sounds count once.
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (i > 0 && isVowel(c)) {
            if (firstName && i + 1 == s.size() && c == 'I') { // Sandi
                if (r.empty() || r.back() != 'I') r += 'I';
            }
            continue;
        }
        // The comparison is with the last sound kept, so equal sounds with just dropped vowels
        // between them also merge: BOB gives B.
        if (!r.empty() && r.back() == c) continue;
        r += c;
    }
    // Done last, so that the first letter took part in the comparisons above as itself.
    if (!r.empty() && isVowel(r[0])) r[0] = 'A';
    return r;
}

} // namespace dz::outside
