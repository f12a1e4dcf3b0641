// The shared utility module: texts, numbers, names, ordinals, section letters,
// paths and folders, the diagnostics log and the "User Knowledge" answers.
// Texts are UTF-8; characters are counted as characters, not bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shared/Controls.h"

namespace BridgeShares {

// ---- names -----------------------------------------------------------------

// First name, middle initials and last name, as a member's three columns.
struct NameParts {
    std::string FirstName;
    std::string MiddleInitials;
    std::string LastName;
    bool operator==(const NameParts&) const = default;
};

NameParts SplitName(std::string_view fullName);
std::string JoinNameParts(std::string_view first, std::string_view initials, std::string_view last);
std::string FullNameOfParts(const NameParts& parts);
void ClearNameParts(NameParts& parts);

// Capitals at the start of each word of letters A to Z, lower case after;
// "Mc" starts a new word ("McDonald"). Any other character breaks a word.
std::string CapitaliseName(std::string_view text);

// Tidies a name box as it is typed: leading blanks go, " and " becomes " & "
// (else "+" or "7" becomes "&"), and the name is capitalised; the caret is kept.
void TidyNameBox(TextBox& box);

// ---- plain texts -------------------------------------------------------------

bool IsLetter(std::string_view text);
bool StartsWithDigit(std::string_view text);
std::string CollapseWhitespace(std::string_view text, bool trimIt);
std::string HtmlEscape(std::string_view text);

// "st", "nd", "rd" or "th"; every N whose last two digits are 11 to 13 takes
// "th" (111th, 212th). With withNumber the number's digits come first.
std::string OrdinalSuffix(std::int16_t n, bool withNumber = false);

// "A" for section 1, "B" for 2, ...; an empty text when n gives no character.
std::string SectionLetter(std::int16_t n);

// SurnameCode x 100 + FirstNameCode x 10 + InitialsCode; raises the runtime's
// overflow error (6) when that leaves the 16-bit range.
std::int16_t CombineMatchCodes(std::int16_t firstNameCode, std::int16_t initialsCode,
                               std::int16_t surnameCode);

template <class T>
T IfThenElse(bool condition, T ifTrue, T ifFalse) {
    return condition ? std::move(ifTrue) : std::move(ifFalse);
}

// The object filed under key in a keyed collection (keys compared as the
// collection compares them), or an empty reference when the key is absent.
template <class Map>
typename Map::mapped_type CollectionItemOrNothing(const Map& collection, const std::string& key) {
    auto it = collection.find(key);
    if (it == collection.end()) return typename Map::mapped_type{};
    return it->second;
}

void CheckBoxFromBoolean(CheckBox& box, bool value);

// ---- the numeric box filter --------------------------------------------------

enum NumericFlags : std::int16_t {
    nfAllowMinus = 1,      // a leading "-" makes the value negative
    nfAllowPercent = 2,    // "%" ends the number; later characters are dropped
    nfAllowDecimal = 4,    // one decimal point
    nfAppendPercent = 8,   // "%" added to a non-empty result typed without one
    nfPairDirection = 16,  // "N" -> "NS", "E" -> "EW" (negative value)
    nfSectionLetter = 32,  // a leading section letter is taken and returned
};

// Caret shifts for a character dropped (Left) or inserted (Right) at a 1-based
// position: each caret value at or beyond it moves by one.
void ShiftCaretLeft(int& caretStart, int& caretEnd, int position);
void ShiftCaretRight(int& caretStart, int& caretEnd, int position);

// Cleans a typed text; never rejects one, only drops characters. The caret
// (0 = before the first character) follows the characters it stood after.
std::string ParseNumericText(std::string_view text, double& value, int& caretStart, int& caretEnd,
                             std::int16_t flags, double maxValue, std::int16_t sections,
                             std::int16_t defaultSection, std::int16_t& sectionIndex);

// Called from a number box's change event: cleans the box's text, writes it
// back (guarded by busy against the nested change event) keeping the caret, and
// returns the value typed (0 for an empty box). sectionIndex is written only
// with nfSectionLetter and may be null.
double NumericBoxValue(TextBox& box, bool& busy, std::int16_t flags, double maxValue = 0,
                       std::int16_t sections = 0, std::int16_t defaultSection = 0,
                       std::int16_t* sectionIndex = nullptr);

// ---- paths, files and folders (Windows paths, mapped into the prefix) --------

// Folder + separator + name; no second separator after "\" or "/", none at all
// after an empty folder; an empty name gives the folder with a separator.
std::string AppendToPath(std::string_view folder, std::string_view name, std::string_view separator = "\\");
std::string ParentFolder(std::string_view path);
std::string FileNameOfPath(std::string_view path);
bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);
bool StartsWithSlash(std::string_view text);

// Creates every missing folder of an absolute path, level by level. Raises
// 0x80040000, source "CreateHierarchy", for a path without a drive letter, a
// relative path, or a level that cannot be created.
void CreateHierarchy(std::string_view path);

// ---- diagnostics log ---------------------------------------------------------

// The log file shared by every program of the suite; written only while its
// folder exists.
inline constexpr const char* DiagnosticsLog = "C:\\Diagnostics\\Brannock.txt";

// Appends "HH:mm:ss: text" (CR LF) to the log; never fails, never reports.
void LogDiagnostic(std::string_view text);

// The membership server's form: the text alone, without the time and ": ".
void LogDiagnosticText(std::string_view text);

// Whether a line logged now is written (the log's folder exists). A loop that
// logs a line per record asks once before it and builds no line while the
// log does not write.
bool DiagnosticsLogWrites();

// ---- User Knowledge ----------------------------------------------------------

// Bit 1: never offer to move data out of the program files folder.
inline constexpr std::int16_t ukNoProgramFilesWarning = 1;

bool UserKnows(std::int16_t bit);
bool SetUserKnows(std::int16_t bit);

} // namespace BridgeShares
