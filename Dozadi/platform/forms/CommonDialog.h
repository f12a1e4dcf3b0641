// The common dialog control: file open and save, printer, colour and font
// dialogs and help, with the properties the suite's windows set before
// showing it and read afterwards; and the folder browser. Free of Qt.
//
//   CommonDialog cDlg;
//   cDlg.CancelError = true;
//   cDlg.Filter = "Text (*.txt)|*.txt|All files (*.*)|*.*";
//   cDlg.ShowOpen();              // raises error 32755 on Cancel
//   open(cDlg.FileName);          // the chosen path, in Windows form
//
// Under a test responder the script answers each dialog; the layer still
// applies the flags (the file-must-exist warning, the overwrite prompt and
// the default extension) so that tests see them as the user would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {

// File dialog flags.
inline constexpr int cdlOFNReadOnly = 0x1;
inline constexpr int cdlOFNOverwritePrompt = 0x2;
inline constexpr int cdlOFNHideReadOnly = 0x4;
inline constexpr int cdlOFNNoChangeDir = 0x8;
inline constexpr int cdlOFNHelpButton = 0x10;
inline constexpr int cdlOFNNoValidate = 0x100;
inline constexpr int cdlOFNAllowMultiselect = 0x200;
inline constexpr int cdlOFNExtensionDifferent = 0x400;
inline constexpr int cdlOFNPathMustExist = 0x800;
inline constexpr int cdlOFNFileMustExist = 0x1000;
inline constexpr int cdlOFNCreatePrompt = 0x2000;
inline constexpr int cdlOFNShareAware = 0x4000;
inline constexpr int cdlOFNNoReadOnlyReturn = 0x8000;
inline constexpr int cdlOFNExplorer = 0x80000;
inline constexpr int cdlOFNLongNames = 0x200000;
// Printer dialog flags.
inline constexpr int cdlPDAllPages = 0x0;
inline constexpr int cdlPDSelection = 0x1;
inline constexpr int cdlPDPageNums = 0x2;
inline constexpr int cdlPDNoSelection = 0x4;
inline constexpr int cdlPDNoPageNums = 0x8;
inline constexpr int cdlPDCollate = 0x10;
inline constexpr int cdlPDPrintToFile = 0x20;
inline constexpr int cdlPDPrintSetup = 0x40;
inline constexpr int cdlPDReturnDefault = 0x400;
inline constexpr int cdlPDHidePrintToFile = 0x100000;
// Colour dialog flags.
inline constexpr int cdlCCRGBInit = 0x1;
inline constexpr int cdlCCFullOpen = 0x2;
// Font dialog flags.
inline constexpr int cdlCFScreenFonts = 0x1;
inline constexpr int cdlCFPrinterFonts = 0x2;
inline constexpr int cdlCFBoth = 0x3;
inline constexpr int cdlCFEffects = 0x100;
// Orientation.
inline constexpr int cdlPortrait = 1;
inline constexpr int cdlLandscape = 2;

// The error raised on Cancel when CancelError is set (cdlCancel).
inline constexpr int cdlCancel = 32755;

// One pair of a filter string.
struct FilterPair {
    std::string description; // "Text (*.txt)"
    std::string patterns;    // "*.txt;*.csv"
};
// Splits "Text (*.txt)|*.txt|All (*.*)|*.*" into pairs. An empty text has
// none; a text with an odd number of parts raises error 380 (invalid
// property value) naming the filter.
std::vector<FilterPair> parseFilter(std::string_view filter);
// The patterns of a pair as a list ("*.txt;*.csv" -> {"*.txt", "*.csv"}).
std::vector<std::string> filterPatterns(const FilterPair& pair);

enum class DialogKind { Open, Save, Printer, Color, Font, Folder };
std::string_view dialogKindName(DialogKind kind);

// What a dialog is asked to show (given to a test responder).
struct DialogRequest {
    DialogKind kind = DialogKind::Open;
    std::string title;      // DialogTitle, or the dialog's own title when empty
    std::string initDir;    // Windows form
    std::string fileName;   // initial name (Windows form)
    std::string filter;
    int filterIndex = 1;
    std::string defaultExt;
    int flags = 0;
    std::int32_t color = 0;
    std::string fontName;
    double fontSize = 0;
};

// What the user chose. For a file dialog, path is the name as typed or
// picked (Windows form; the layer adds the default extension).
struct DialogAnswer {
    std::string path;
    int filterIndex = 0;       // 0: unchanged
    std::int32_t color = 0;
    std::string fontName;
    double fontSize = 0;
    bool bold = false, italic = false, underline = false, strikethru = false;
    int copies = 1;
    int orientation = 0;       // 0: unchanged
    std::string printerName;   // "" for the PDF file given in path
};

class CommonDialog {
public:
    // Properties, as the windows set and read them.
    bool CancelError = false;
    std::string DialogTitle;
    std::string InitDir;
    std::string FileName;
    std::string FileTitle;   // after a choice: the name without the folder
    std::string DefaultExt;
    std::string Filter;
    int FilterIndex = 0;     // 0 and 1 both show the first pair
    int Flags = 0;
    std::int32_t Color = 0;
    std::string FontName;
    double FontSize = 0;
    bool FontBold = false, FontItalic = false, FontUnderline = false, FontStrikethru = false;
    int Copies = 1;
    int FromPage = 0, ToPage = 0, Min = 0, Max = 0;
    int Orientation = cdlPortrait;
    bool PrinterDefault = true;
    std::string HelpFile;
    int HelpCommand = 0;
    long HelpContext = 0;
    std::string HelpKey;

    // Each returns after the user's choice; Cancel leaves the properties as
    // they were and raises cdlCancel when CancelError is set.
    void ShowOpen();
    void ShowSave();
    // Chooses the printer the printer object then prints on (a PDF file when
    // no printer is set up), with copies and orientation.
    void ShowPrinter();
    void ShowColor();
    void ShowFont();
    void ShowHelp();

    // The last show ended with Cancel (for callers without CancelError).
    bool Cancelled() const { return cancelled_; }

private:
    void showFile(DialogKind kind);
    void cancel(DialogKind kind);
    bool cancelled_ = false;
};

// The folder browser: a folder chosen by the user (Windows form), or ""
// on Cancel. Answered by the script under tests (DialogKind::Folder).
std::string browseForFolder(std::string_view title, std::string_view initialFolder = "");

} // namespace dz::forms
