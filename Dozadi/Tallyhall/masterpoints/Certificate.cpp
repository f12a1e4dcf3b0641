/*
 * Turns a certificate's marked-up text into lines of styled runs and prints them.
 * cCertificate::Parse cuts the text at each CR LF, and cCertificateLine::Parse cuts a line into
 * runs, with a new run where an attribute code follows text. Printing measures before it places,
 * because alignment needs a line's width and centring a run needs its height. The printer's font
 * is shared state, so a run sets all of it before it is measured or printed. Extents are kept in
 * two places, by the run itself and by FormsCertificatePrinter.
 */
#include "Tallyhall/masterpoints/Certificate.h"

#include "platform/forms/Printer.h"
#include "platform/runtime/Conversion.h"
#include "platform/runtime/RuntimeError.h"

#include <algorithm>

namespace {

using dz::rt::checked16;
using dz::rt::roundHalfEven;

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
std::int32_t whole(double value) { return static_cast<std::int32_t>(roundHalfEven(value)); }

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// The characters of rest up to the first "#" (or its end); they and that
// "#" leave rest.
std::string readUpToHash(std::string start, std::string_view& rest) {
    // start holds characters the caller has already taken from rest. Without a closing "#" the
    // value takes the whole remainder: "#FArial" at the end of a line still names the font Arial.
    const auto hash = rest.find('#');
    if (hash == std::string_view::npos) {
        start += rest;
        rest = {};
    } else {
        start += rest.substr(0, hash);
        rest.remove_prefix(hash + 1);
    }
    return start;
}

// Sets the printer's font size with its vertical position kept: a size
// change on some printers moves the position, and the size is stepped
// through size - 1 so that the printer takes the new size even when the
// font already had it.
void applyFontSize(CertificatePrinter& printer, std::int16_t size) {
    // The position is put back as a whole number, so 100.4 returns as 100.
    const double y = roundHalfEven(printer.CurrentY());
    printer.setCurrentY(0);
    printer.setFontSize(size - 1);
    printer.setFontSize(size);
    printer.setCurrentY(y);
}

} // namespace

// ---- the forms layer's printer -------------------------------------------------

// A text's extent depends on the font's name, size and styles and on the
// text alone (its height only on its number of lines), so each is measured
// once however often it is asked for.
std::string FormsCertificatePrinter::measureKey(char what, std::string_view text) const {
    // The size goes in as its raw bytes, so two sizes that differ at all have different keys. The
    // zero byte after the name keeps font "A" with text "BC" apart from font "AB" with text "C".
    const double size = p_.FontSize();
    std::string key(1, what);
    key += p_.FontBold() ? 'B' : '-';
    key += p_.FontItalic() ? 'I' : '-';
    key += p_.FontUnderline() ? 'U' : '-';
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += p_.FontName();
    key += '\0';
    key += text;
    return key;
}

double FormsCertificatePrinter::TextWidth(std::string_view sample) {
    std::string key = measureKey('W', sample);
    if (auto at = measured_.find(key); at != measured_.end()) return at->second;
    const double width = p_.TextWidth(sample); // a failure keeps nothing
    measured_.emplace(std::move(key), width);
    return width;
}

double FormsCertificatePrinter::TextHeight(std::string_view sample) {
    // Only the number of line breaks enters the key, so all texts of one line share one height per
    // font. The letter in front keeps this entry apart from the width of a text such as "0".
    std::string key = measureKey('H', std::to_string(std::count(sample.begin(), sample.end(), '\n')));
    if (auto at = measured_.find(key); at != measured_.end()) return at->second;
    const double height = p_.TextHeight(sample);
    measured_.emplace(std::move(key), height);
    return height;
}
// The printer checks that a font is installed each time a name is set, a
// look through every installed family: the name it holds already passed.
void FormsCertificatePrinter::setFontName(std::string_view name) {
    if (p_.FontName() != name) p_.setFontName(name);
}
void FormsCertificatePrinter::setFontSize(double points) { p_.setFontSize(points); }
void FormsCertificatePrinter::setFontBold(bool on) { p_.setFontBold(on); }
void FormsCertificatePrinter::setFontItalic(bool on) { p_.setFontItalic(on); }
void FormsCertificatePrinter::setFontUnderline(bool on) { p_.setFontUnderline(on); }
double FormsCertificatePrinter::CurrentX() const { return p_.CurrentX(); }
double FormsCertificatePrinter::CurrentY() const { return p_.CurrentY(); }
void FormsCertificatePrinter::setCurrentX(double x) { p_.setCurrentX(x); }
void FormsCertificatePrinter::setCurrentY(double y) { p_.setCurrentY(y); }
void FormsCertificatePrinter::setForeColor(std::int32_t colour) { p_.setForeColor(colour); }
void FormsCertificatePrinter::Print(std::string_view text) { p_.Print(text, false); }

// ---- runs ------------------------------------------------------------------------

cCertificateText cCertificateText::CloneAttributes() const {
    cCertificateText copy = *this;
    copy.m_Text.clear();
    return copy;
}

// Sets every font attribute, also those that are off, because the printer still holds what the run
// before left there.
void cCertificateText::applyFont(CertificatePrinter& printer) const {
    printer.setFontName(m_Font);
    applyFontSize(printer, m_FontSize);
    printer.setFontBold(m_Bold);
    printer.setFontItalic(m_Italic);
    printer.setFontUnderline(m_Underlined);
}

// Compares everything the extent depends on, so nothing has to clear measured_ when text is
// appended or PrintLine changes a size.
bool cCertificateText::measuredAs(const CertificatePrinter& printer) const {
    const auto& m = measured_;
    return m && m->printer == &printer && m->size == m_FontSize && m->bold == m_Bold && m->italic == m_Italic &&
           m->underlined == m_Underlined && m->font == m_Font && m->text == m_Text;
}

cSize cCertificateText::GetSize(CertificatePrinter& printer) const {
    // A line is measured to place it and again to place each run in it.
    if (measuredAs(printer)) return measured_->extent;
    applyFont(printer);
    cSize size;
    size.Width = whole(printer.TextWidth(m_Text));
    size.Height = whole(printer.TextHeight(m_Text));
    measured_ = Measured{&printer, m_Font, m_Text, m_FontSize, m_Bold, m_Italic, m_Underlined, size};
    return size;
}

void cCertificateText::PrintAt(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco) const {
    // Needed even straight after GetSize, which does not touch the printer's font when it answers
    // from measured_. The position follows the font because applyFontSize rewrites CurrentY.
    applyFont(printer);
    printer.setCurrentX(xco);
    printer.setCurrentY(yco);
    printer.setForeColor(m_Colour);
    printer.Print(m_Text);
}

// ---- lines -----------------------------------------------------------------------

void cCertificateLine::Parse(std::string_view CertLine, std::string_view DefaultFont) {
    runs_.clear();
    Alignment = 0;
    MaxPossibleFont = false;
    std::string_view rest = trimBlanks(CertLine);
    // Alignment is 0 for left, 1 for right and 2 for centred, and is read only at the start of the
    // trimmed line. A "#R" further on reaches the switch below and right-justifies a run instead
    // of the line.
    if (rest.substr(0, 2) == "#^") {
        Alignment = 2;
        rest.remove_prefix(2);
    } else if (rest.size() >= 2 && rest[0] == '#' && (rest[1] == 'R' || rest[1] == 'r')) {
        Alignment = 1;
        rest.remove_prefix(2);
    }

    cCertificateText current;
    current.m_Font = std::string(DefaultFont);
    // The run that takes an attribute change: the current one while it has
    // no text, else a fresh copy of its attributes after it is closed.
    auto startNewRun = [&]() -> cCertificateText& {
        // Codes in a row therefore share a run: "#B#IName" gives one bold italic run, while "A#BB"
        // gives a plain "A" and a bold "B".
        if (!current.IsEmpty()) {
            // The attributes are copied before current is moved into runs_; afterwards its font
            // name could be gone.
            cCertificateText next = current.CloneAttributes();
            runs_.push_back(std::move(current));
            current = std::move(next);
        }
        return current;
    };

    while (!rest.empty()) {
        const char c = rest.front();
        rest.remove_prefix(1);
        if (c != '#') {
            current.Append(std::string_view(&c, 1));
            continue;
        }
        // A "#" that ends the line gets the code '\0', and the default branch then keeps it as a
        // plain "#".
        const char code = rest.empty() ? '\0' : rest.front();
        if (!rest.empty()) rest.remove_prefix(1);
        switch (code) {
        case 'F': case 'f': startNewRun().m_Font = readUpToHash("", rest); break;
        case 'B': startNewRun().m_Bold = true; break;
        case 'b': startNewRun().m_Bold = false; break;
        case 'I': startNewRun().m_Italic = true; break;
        case 'i': startNewRun().m_Italic = false; break;
        case 'U': startNewRun().m_Underlined = true; break;
        case 'u': startNewRun().m_Underlined = false; break;
        case 'R': case 'r': startNewRun().m_RightJustify = true; break;
        // The number runs to the next "#": "#C255#Red" sets the colour 255 and leaves "Red" as
        // text.
        case 'C': case 'c': {
            cCertificateText& run = startNewRun();
            run.m_Colour = dz::rt::CLng(readUpToHash("", rest));
            break;
        }
        // This concerns the whole line, so it starts no new run.
        case 'M': case 'm': MaxPossibleFont = true; break;
        case '#': current.Append("#"); break; // "##" is a "#" of the text
        default:
            // The code is itself the first digit of the size: in "#12#Text" the 1 is already
            // taken, readUpToHash adds the 2 and drops the "#", and "Text" remains.
            if (code >= '0' && code <= '9') {
                cCertificateText& run = startNewRun();
                run.m_FontSize = dz::rt::CInt(readUpToHash(std::string(1, code), rest));
            } else {
                // An unknown code stays in the text, so "#x" prints as "#x".
                current.Append("#");
                if (code != '\0') current.Append(std::string_view(&code, 1));
            }
        }
    }
    // The last run is added even when it has no text, so a blank line still has one run to
    // measure.
    runs_.push_back(std::move(current));
}

// Runs stand side by side, so widths add and the tallest sets the height: 100 by 20 and 50 by 30
// give 150 by 30.
cSize cCertificateLine::Size(CertificatePrinter& printer) const {
    cSize size;
    for (const auto& run : runs_) {
        const cSize r = run.GetSize(printer);
        size.Width += r.Width;
        if (r.Height > size.Height) size.Height = r.Height;
    }
    return size;
}

void cCertificateLine::PrintLine(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco,
                                 std::int16_t DocWidth) {
    const cSize S = Size(printer);
    std::int16_t x = xco;
    if (Alignment == 1) {
        x = checked16(std::int64_t{xco} + DocWidth - S.Width);
    } else if (Alignment == 2) {
        x = checked16(whole((DocWidth - static_cast<double>(S.Width)) / 2 + xco));
    }
    if (MaxPossibleFont) {
        // Takes the first size, from 18 down, at which the line is narrower than DocWidth; if none
        // is, the runs stay at 10. The sizes set by the text are overwritten.
        for (std::int16_t points : {18, 16, 14, 12, 10}) {
            for (auto& run : runs_) run.m_FontSize = points;
            if (Size(printer).Width < DocWidth) break;
        }
    }
    for (const auto& run : runs_) {
        const cSize R = run.GetSize(printer);
        const std::int16_t top = checked16(whole((S.Height - static_cast<double>(R.Height)) / 2 + yco));
        // Places the run so that its right end falls on xco + DocWidth, whatever was printed
        // before it.
        if (run.m_RightJustify) x = checked16(std::int64_t{xco} + DocWidth - R.Width);
        run.PrintAt(printer, x, top);
        x = checked16(std::int64_t{x} + R.Width);
    }
}

// ---- certificates ------------------------------------------------------------------

void cCertificate::Parse(std::string_view CertString) {
    lines_.clear();
    // An empty text raises an error and does not count as one blank line; lines_ is already
    // cleared by then.
    if (CertString.empty()) dz::rt::raiseRuntime(dz::rt::errSubscriptOutOfRange, "cCertificate");
    std::vector<std::string_view> pieces;
    for (;;) {
        // Only the pair CR LF ends a line; a lone LF stays in the text. A text that ends in CR LF
        // gets an empty last line, because the remainder is added after the loop.
        const auto at = CertString.find("\r\n");
        if (at == std::string_view::npos) break;
        pieces.push_back(CertString.substr(0, at));
        CertString.remove_prefix(at + 2);
    }
    pieces.push_back(CertString);
    lines_.resize(pieces.size());
    for (std::size_t k = 0; k < pieces.size(); ++k) lines_[k].Parse(pieces[k], DefaultFont);
}

void cCertificate::PrintAt(CertificatePrinter& printer, std::int16_t xco, std::int16_t yco, std::int16_t width,
                           std::int16_t /*height*/) {
    for (auto& line : lines_) {
        const cSize size = line.Size(printer);
        line.PrintLine(printer, xco, yco, width);
        yco = checked16(std::int64_t{yco} + size.Height);
    }
}

// Lines stand one below the other, so their heights add: 20 and 30 give 50.
cSize cCertificate::Size(CertificatePrinter& printer) const {
    cSize size;
    for (const auto& line : lines_) {
        cSize l = line.Size(printer);
        size.AsWideAs(l);
        size.Height += l.Height;
    }
    return size;
}
