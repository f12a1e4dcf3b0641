// Board labels shown to users (box letters, board label, session text) and the
// choice of a hand-record reader by the file's extension.
#pragma once

#include <string>
#include <string_view>

namespace cardlowe {

// Box number as letters, base 26 without a zero digit: 1 "A" .. 26 "Z",
// 27 "AA", 52 "AZ", 53 "BA"; 0 and below give an empty text.
std::string BoxLetters(int n);
// Empty for box 0 and below, else the box letters and ":".
std::string BoxPrefix(int box);
// The box prefix and the board number: "12", "A:12".
std::string BoardLabel(int board, int box);
// "2nd Session", or with superscript "2<sup>nd</sup> Session".
std::string SessionOrdinalText(int session, bool superscript);

// The text after the last "." of the path; empty when there is none or a
// ":", "\" or "/" follows the last one.
std::string FileExtension(std::string_view path);

// Kinds of hand-record file, by extension.
enum HandsFileKind : int {
    kHandsFileNative = 0, // ".hands" and anything not listed
    kHandsFilePBN = 1,    // ".pbn"
    kHandsFileDUP = 2,    // ".dup" (read only)
    kHandsFileDLM = 3,    // ".dlm"
    kHandsFileXML = 4,    // ".xml"
    kHandsFileHTML = 5,   // ".htm", ".html": the web page, which no reader takes
};
int HandsFileType(std::string_view path);

} // namespace cardlowe
