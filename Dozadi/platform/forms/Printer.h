// The printer object: a page in twips (1440 to the inch) from the top left
// corner of the printable area, the current position, the font, text
// measures, text, lines and boxes, pages and the end or abandonment of a
// document. It draws on the printer chosen in the printer dialog, on the
// desktop's default printer when one is set up, or else into a PDF file the
// user names when the first page begins. Free of Qt.
//
// Fonts: "Times New Roman", "Arial" and "Courier New" (and "Courier", "MS
// Sans Serif") print in the metric-compatible Liberation fonts; in the
// Symbol font the characters 167 to 170 print as the suit signs
// (167 clubs, 168 diamonds, 169 hearts, 170 spades).
//
// Failures raise the runtime's printer error 482 and abandon the document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dz::forms {

inline constexpr int vbPRORPortrait = 1;
inline constexpr int vbPRORLandscape = 2;

class PrinterObject {
public:
    PrinterObject();
    ~PrinterObject();
    PrinterObject(const PrinterObject&) = delete;
    PrinterObject& operator=(const PrinterObject&) = delete;

    // Where the next document goes.
    void selectPdf(std::string_view winPath);        // a PDF file (Windows form)
    void selectPrinter(std::string_view printerName); // a printer set up on the desktop
    // The printer's name, or the PDF file's path; "" while none is chosen.
    std::string DeviceName() const;
    // The PDF file of the current or last document ("" on a printer).
    std::string pdfFile() const;

    // Position in twips.
    double CurrentX() const;
    double CurrentY() const;
    void setCurrentX(double x);
    void setCurrentY(double y);

    // Font. An unknown family raises 380 and keeps the font as it was.
    std::string FontName() const;
    void setFontName(std::string_view name);
    double FontSize() const;
    void setFontSize(double points);
    bool FontBold() const;
    void setFontBold(bool on);
    bool FontItalic() const;
    void setFontItalic(bool on);
    bool FontUnderline() const;
    void setFontUnderline(bool on);
    std::int32_t ForeColor() const;
    void setForeColor(std::int32_t colour);
    // Line width of Line in twips (at least one device dot).
    int DrawWidth() const;
    void setDrawWidth(int width);

    // Measures of a text in the current font, in twips.
    double TextWidth(std::string_view text);
    double TextHeight(std::string_view text);

    // Prints the text with its top left at the current position. With
    // newLine the position then goes to the start of the next line
    // (CurrentX 0), otherwise to the end of the text ("Print text;").
    void Print(std::string_view text, bool newLine = true);
    // A line, or a box (filled with the colour when filled); a negative
    // colour draws in ForeColor. The position moves to (x2, y2).
    void Line(double x1, double y1, double x2, double y2, std::int32_t colour = -1);
    void Box(double x1, double y1, double x2, double y2, std::int32_t colour = -1, bool filled = false);

    void NewPage();
    // Ends the document and sends it (writes the PDF file).
    void EndDoc();
    // Abandons the document: nothing is printed or written.
    void KillDoc();
    bool inDocument() const;
    int Page() const;

    int Orientation() const;
    void setOrientation(int orientation);
    int Copies() const;
    void setCopies(int copies);
    // Paper of a custom size for the next document (twips, portrait
    // measures; the printable area keeps the quarter-inch margins of PDF
    // output); zero or negative sizes return to A4.
    void setPaperSize(double widthTwips, double heightTwips);
    // Paper size and printable area in twips.
    double Width() const;
    double Height() const;
    double ScaleWidth() const;
    double ScaleHeight() const;

    // Test switch: the printer fails with error 482 at the n-th drawing or
    // page operation from now (1: the next one); 0 switches it off. As a
    // printer that vanishes mid-document, the document is abandoned.
    void failAfter(int operations);

    struct Impl;

private:
    Impl* d;
};

// The program's printer object.
PrinterObject& Printer();

// The font family the layer prints and shows for a designed font name.
std::string mappedFontFamily(std::string_view designedName);
// Text for the Symbol font: 167..170 (as Windows-1252 characters, or the
// same code points) become the Unicode suit signs; other text is kept.
std::string symbolText(std::string_view text);

} // namespace dz::forms
