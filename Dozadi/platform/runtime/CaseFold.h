// Case-blind comparison of names: one case folding for every script, used
// alike by the database's name collation and by the code that compares names
// itself, so that both find the same names equal and sort them alike.
//
// The folding is Unicode's simple case folding (one character to one; see
// CaseFoldTable.inc), except that nothing beyond ASCII folds to an ASCII
// letter (the Kelvin sign and the long s keep their own forms): ASCII text is
// then equal only to its ASCII case variants, exactly as in SQLite's NOCASE,
// which the file's name index keeps. Texts are UTF-8; a byte that is not part
// of well-formed UTF-8 stands for itself and equals only itself.
#pragma once

#include <string>
#include <string_view>

namespace dz::rt {

// The folded form of one character.
char32_t foldCase(char32_t c);
// The text with every character folded.
std::string foldCase(std::string_view text);

// <0, 0 or >0: the texts compared character by character in their folded
// forms (by code point).
int compareFolded(std::string_view a, std::string_view b);
bool equalFolded(std::string_view a, std::string_view b);

// The folded first character of a text; 0 for the empty text.
char32_t firstFolded(std::string_view text);

// Whether a text is all ASCII (its folded equals are then its ASCII case
// variants alone).
bool isAscii(std::string_view text);

// The name under which every database connection knows the comparison of
// compareFolded ("... = ? Collate FoldCase").
inline constexpr const char* FoldCaseCollation = "FoldCase";

} // namespace dz::rt
