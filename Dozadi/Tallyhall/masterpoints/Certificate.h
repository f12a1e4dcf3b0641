// Certificate mark-up: the text of one master-point certificate as the
// calculator plug-in writes it, read into lines of runs, measured and
// printed on a printer.
//
// A certificate is lines separated by CR LF. Each line, trimmed of blanks,
// may start with "#^" (centred) or "#R"/"#r" (right-aligned); inside it "#"
// starts a code: F<font>#, B/b, I/i, U/u (bold, italic, underline on/off),
// R/r (right-justified from here on), C<number># (colour), a size in points
// (digits up to the next "#"), M/m (fit the line to the width), "##"
// (a "#" of the text: the plug-in doubles every "#" of the names and other
// values it puts in); any other "#x" prints as it stands. A code that changes an
// attribute after text starts a new run with a copy of the attributes.
//
// Nothing is caught here: a size or colour that is no number fails Parse
// with 13 (type mismatch), one out of range with 6 (overflow), an empty
// text with 9 (subscript); positions out of the 16-bit range fail with 6;
// printer failures pass through.
#pragma once

#include "shared/Geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the certificate needs of a printer: fonts, the current position, the
// text colour, text extents in the current font and printing a text.
class CertificatePrinter : public TextExtentSource {
public:
    virtual void setFontName(std::string_view name) = 0;
    virtual void setFontSize(double points) = 0;
    virtual void setFontBold(bool on) = 0;
    virtual void setFontItalic(bool on) = 0;
    virtual void setFontUnderline(bool on) = 0;
    virtual double CurrentX() const = 0;
    virtual double CurrentY() const = 0;
    virtual void setCurrentX(double x) = 0;
    virtual void setCurrentY(double y) = 0;
    virtual void setForeColor(std::int32_t colour) = 0;
    // Prints at the current position, leaving it after the text.
    virtual void Print(std::string_view text) = 0;
};

namespace dz::forms {
class PrinterObject;
}

// The program's printer object as a certificate printer.
class FormsCertificatePrinter : public CertificatePrinter {
public:
    explicit FormsCertificatePrinter(dz::forms::PrinterObject& printer) : p_(printer) {}
    double TextWidth(std::string_view sample) override;
    double TextHeight(std::string_view sample) override;
    void setFontName(std::string_view name) override;
    void setFontSize(double points) override;
    void setFontBold(bool on) override;
    void setFontItalic(bool on) override;
    void setFontUnderline(bool on) override;
    double CurrentX() const override;
    double CurrentY() const override;
    void setCurrentX(double x) override;
    void setCurrentY(double y) override;
    void setForeColor(std::int32_t colour) override;
    void Print(std::string_view text) override;

private:
    // The key of a measurement: the printer's font as it stands, and what
    // of the text the measure depends on.
    std::string measureKey(char what, std::string_view text) const;

    dz::forms::PrinterObject& p_;
    // Extents already measured in this printer's life: a run of
    // certificates repeats most of its texts in the same fonts.
    std::unordered_map<std::string, double> measured_;
};

// One run: a stretch of text with one set of attributes.
class cCertificateText {
public:
    std::string m_Font = "Times New Roman";
    std::int16_t m_FontSize = 12;
    bool m_Bold = false;
    bool m_Italic = false;
    std::int32_t m_Colour = 0;
    std::string m_Text;
    bool m_Underlined = false;
    bool m_RightJustify = false;

    void Append(std::string_view text) { m_Text += text; }
    bool IsEmpty() const { return m_Text.empty(); }
    cCertificateText CloneAttributes() const;
    // The run's extent on the printer; measured once for its text and
    // attributes, the same extent after that until one of them changes.
    cSize GetSize(CertificatePrinter& printer) const;
    void PrintAt(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco) const;

private:
    void applyFont(CertificatePrinter& printer) const;
    bool measuredAs(const CertificatePrinter& printer) const;

    // The last measurement and what it was taken with.
    struct Measured {
        const CertificatePrinter* printer = nullptr;
        std::string font, text;
        std::int16_t size = 0;
        bool bold = false, italic = false, underlined = false;
        cSize extent;
    };
    mutable std::optional<Measured> measured_;
};

// One line: its alignment and its runs.
class cCertificateLine {
public:
    std::int16_t Alignment = 0; // 0 left, 1 right, 2 centred
    bool MaxPossibleFont = false;

    cSize Size(CertificatePrinter& printer) const;
    void PrintLine(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco, std::int16_t DocWidth);
    void Parse(std::string_view CertLine, std::string_view DefaultFont);

    const std::vector<cCertificateText>& Runs() const { return runs_; }

private:
    std::vector<cCertificateText> runs_;
};

// One certificate: its lines in text order.
class cCertificate {
public:
    std::string DefaultFont = "Times New Roman";

    void Parse(std::string_view CertString);
    // Prints every line from the top-left corner within the width; the
    // height is not used (nothing is clipped).
    void PrintAt(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco, std::int16_t width,
                 std::int16_t height);
    cSize Size(CertificatePrinter& printer) const;

    const std::vector<cCertificateLine>& Lines() const { return lines_; }

private:
    std::vector<cCertificateLine> lines_;
};
