/*
 * Prints text, lines and boxes in twips (1440 to the inch) through a QPainter, on a printer or
 * into a PDF file. Settings and the drawing position live in one Impl; the first output call opens
 * the document with begin(), which fixes device, paper, orientation and copies until the document
 * ends. Output calls then run check(), which may drop the document and raise an error. A PDF is
 * written under a temporary name and takes its real one only in EndDoc(); KillDoc(), a failed
 * check or destruction removes it through abandon().
 */
#include "platform/forms/Printer.h"

#include "platform/forms/CommonDialog.h"
#include "platform/forms/HostPath.h"
#include "platform/runtime/Text.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <filesystem>
#include <memory>

namespace dz::forms {

namespace {
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool sameText(std::string_view a, std::string_view b) { return dz::rt::textEqual(a, b); }

// False also when the application is a plain QCoreApplication, since the cast then gives null.
bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

constexpr double kPdfMarginTwips = 360; // a quarter inch, as a printer's unprintable edge
} // namespace

// Finds the installed family that stands in for a font name; a name not in the table comes back
// unchanged.
std::string mappedFontFamily(std::string_view name) {
    struct Map {
        const char* designed;
        const char* family;
    };
    static const Map table[] = {
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},
        {"Arial", "Liberation Sans"},           {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},   {"Microsoft Sans Serif", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},          {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},         {"Symbol", "Liberation Serif"},
        {"Arial Narrow", "Liberation Sans Narrow"},
    };
    for (const auto& m : table)
        if (sameText(name, m.designed)) return m.family;
    return std::string(name);
}

// Replaces the four character codes that stand for card suits in the Symbol font with their
// Unicode characters, because mappedFontFamily() draws Symbol with an ordinary text font. Other
// characters pass through.
std::string symbolText(std::string_view text) {
    QString in = q(text), out;
    for (QChar c : in) {
        switch (c.unicode()) {
        case 167: out += QChar(0x2663); break; // clubs
        case 168: out += QChar(0x2666); break; // diamonds
        case 169: out += QChar(0x2665); break; // hearts
        case 170: out += QChar(0x2660); break; // spades
        default: out += c; break;
        }
    }
    return out.toStdString();
}

struct PrinterObject::Impl {
    enum Device { None, Pdf, Named };
    Device device = None;
    std::string pdfPath;     // Windows form
    std::string printerName;
    std::string lastPdf;

    // The painter is declared after the printer so that it is destroyed first; it must not outlive
    // the device it paints on.
    std::unique_ptr<QPrinter> printer;
    // Non-null exactly while a document is open; begin(), EndDoc() and inDocument() go by it.
    std::unique_ptr<QPainter> painter;
    std::string tempHost;    // the PDF being written, renamed at EndDoc
    std::string finalHost;
    int page = 0;

    std::string fontName = "Arial";
    double fontSize = 10;
    bool bold = false, italic = false, underline = false;
    std::int32_t foreColor = 0;
    int drawWidth = 1;
    // Where the next Print() starts, in twips from the printable area's corner; y is the top of
    // the line, not its baseline.
    double x = 0, y = 0;
    int orientation = vbPRORPortrait;
    int copies = 1;
    // Checks left until one fails on purpose; 0 means none will.
    int failCountdown = 0;
    double paperWidth = 0, paperHeight = 0; // twips; 0: A4

    QFont font() const {
        QFont f(q(mappedFontFamily(fontName)));
        // One unit is a twip and a point is 20 twips, so 10 points give a pixel size of 200. The
        // floor of 1 is there because Qt refuses a pixel size of 0.
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize * 20))));
        f.setBold(bold);
        f.setItalic(italic);
        f.setUnderline(underline);
        f.setKerning(false);
        return f;
    }
    // Looks at the font name as it was set, not the mapped family, since only the former still
    // tells Symbol apart.
    QString text(std::string_view t) const {
        return sameText(fontName, "Symbol") ? q(symbolText(t)) : q(t);
    }

    void needGui() {
        if (!haveGui())
            raiseRuntimeError(errPrinterError, "Printer", "Printer error: printing needs a running application");
    }

    // The test switch and a printer that went away.
    void check() {
        // With a countdown of 3, two checks pass and the third raises. The count is then 0, so
        // later checks pass again.
        if (failCountdown > 0 && --failCountdown == 0) {
            abandon();
            raiseRuntimeError(errPrinterError, "Printer");
        }
        // A painter that is no longer active has lost its device; the document is dropped before
        // raising, so that the next output starts a new one.
        if (painter && !painter->isActive()) {
            abandon();
            raiseRuntimeError(errPrinterError, "Printer");
        }
    }

    // The page as the present settings describe it. begin() uses it for PDFs, and the size
    // properties use it when no printer is open.
    QPageLayout layout() const {
        const QPageSize paper = paperWidth > 0 && paperHeight > 0
                                    ? QPageSize(QSizeF(paperWidth / 1440.0, paperHeight / 1440.0), QPageSize::Inch,
                                                QStringLiteral("Custom"), QPageSize::ExactMatch)
                                    : QPageSize(QPageSize::A4);
        QPageLayout l(paper,
                      orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        // 360 twips are a quarter inch, so m is 6.35 mm on each side.
        double m = kPdfMarginTwips / 1440.0 * 25.4;
        l.setMargins(QMarginsF(m, m, m, m));
        return l;
    }

    // Opens the document if none is open. A device found or chosen here is kept, so later
    // documents go to it without asking again.
    void begin() {
        if (painter) return;
        needGui();
        // With no device selected, the system's default printer is taken; the save dialog appears
        // only when there is none.
        if (device == None) {
            QPrinterInfo def = QPrinterInfo::defaultPrinter();
            if (!def.isNull()) {
                device = Named;
                printerName = def.printerName().toStdString();
            } else {
                CommonDialog dlg;
                dlg.DialogTitle = "Print to PDF File";
                dlg.Filter = "PDF files (*.pdf)|*.pdf";
                dlg.DefaultExt = "pdf";
                dlg.Flags = cdlOFNOverwritePrompt | cdlOFNPathMustExist;
                dlg.ShowSave();
                if (dlg.Cancelled())
                    raiseRuntimeError(errPrinterError, "Printer", "Printer error: no printer or PDF file was chosen");
                device = Pdf;
                pdfPath = dlg.FileName;
            }
        }
        if (device == Pdf) {
            printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            // At 1440 dots to the inch one dot is one twip, so the scale set below comes to 1.
            printer->setResolution(1440);
            finalHost = hostPathOf(pdfPath);
            if (finalHost.empty()) {
                // A drive this machine does not have, or a network path.
                printer.reset();
                raiseRuntimeError(errPrinterError, "Printer",
                                  "Printer error: the PDF file " + pdfPath + " cannot be written there");
            }
            // Put beside the target, so EndDoc() can rename within one folder and an existing file
            // stays untouched until the new one is complete.
            tempHost = finalHost + ".part";
            printer->setOutputFileName(QString::fromStdString(tempHost));
            printer->setPageLayout(layout());
        } else {
            printer = std::make_unique<QPrinter>(QPrinterInfo::printerInfo(q(printerName)), QPrinter::HighResolution);
            // Only the orientation is passed on here; a size from setPaperSize() and the margins
            // of layout() apply to PDFs alone.
            printer->setPageOrientation(orientation == vbPRORLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            tempHost.clear();
            finalHost.clear();
        }
        // Puts the painter's origin at the corner of the printable area instead of the paper's
        // edge.
        printer->setFullPage(false);
        printer->setCopyCount(copies);
        printer->setDocName("Dozadi");
        painter = std::make_unique<QPainter>();
        if (!painter->begin(printer.get())) {
            painter.reset();
            printer.reset();
            if (!tempHost.empty()) QFile::remove(QString::fromStdString(tempHost));
            raiseRuntimeError(errPrinterError, "Printer");
        }
        // Lets all drawing be in twips whatever the device: at 600 dots to the inch the scale is
        // 600 / 1440, so 1440 twips cover 600 dots.
        double s = printer->resolution() / 1440.0;
        painter->scale(s, s);
        page = 1;
    }

    // Drops the open document and returns the position to 0, 0. Without a document it only resets
    // state: EndDoc() clears tempHost, so a finished PDF is not touched.
    void abandon() {
        if (painter) {
            // A real printer is told to cancel the job before end(), which would otherwise
            // complete it; for a PDF, removing the partial file below does that work.
            if (printer && printer->outputFormat() != QPrinter::PdfFormat) printer->abort();
            painter->end();
        }
        painter.reset();
        printer.reset();
        if (!tempHost.empty()) QFile::remove(QString::fromStdString(tempHost));
        tempHost.clear();
        page = 0;
        x = y = 0;
    }

    // A negative colour stands for the current ForeColor. A DrawWidth of 2 gives a pen 30 twips
    // wide.
    QPen pen(std::int32_t colour) const {
        QPen p(qColor(colour < 0 ? foreColor : colour));
        p.setWidthF(std::max(1, drawWidth) * 15.0); // a dot of the screen, in twips
        p.setCapStyle(Qt::FlatCap);
        return p;
    }
};

PrinterObject::PrinterObject() : d(new Impl) {}
PrinterObject::~PrinterObject() {
    // A document that was never ended is discarded, not printed.
    if (d->painter) d->abandon();
    delete d;
}

// The one printer shared by all callers, made on the first call; its settings carry over from one
// document to the next.
PrinterObject& Printer() {
    static PrinterObject printer;
    return printer;
}

void PrinterObject::selectPdf(std::string_view winPath) {
    d->device = Impl::Pdf;
    d->pdfPath = std::string(winPath);
}

void PrinterObject::selectPrinter(std::string_view name) {
    d->device = Impl::Named;
    d->printerName = std::string(name);
}

std::string PrinterObject::DeviceName() const {
    switch (d->device) {
    case Impl::Pdf: return d->pdfPath;
    case Impl::Named: return d->printerName;
    default: return {};
    }
}

// While a PDF is selected this is its path, written or not; otherwise it is the last PDF that
// EndDoc() completed.
std::string PrinterObject::pdfFile() const { return d->device == Impl::Pdf ? d->pdfPath : d->lastPdf; }

double PrinterObject::CurrentX() const { return d->x; }
double PrinterObject::CurrentY() const { return d->y; }
void PrinterObject::setCurrentX(double x) { d->x = x; }
void PrinterObject::setCurrentY(double y) { d->y = y; }

std::string PrinterObject::FontName() const { return d->fontName; }
void PrinterObject::setFontName(std::string_view name) {
    std::string family = mappedFontFamily(name);
    // The font list needs a GUI application; without one the name is taken unchecked.
    if (haveGui()) {
        bool found = false;
        for (const QString& f : QFontDatabase::families())
            if (f.compare(q(family), Qt::CaseInsensitive) == 0) found = true;
        if (!found)
            raiseRuntimeError(errInvalidPropertyValue, "Printer",
                              "Invalid property value: the font \"" + std::string(name) + "\" is not installed");
    }
    // Keeps the name as given, so FontName() returns what was set and font() does the mapping at
    // each use.
    d->fontName = std::string(name);
}
double PrinterObject::FontSize() const { return d->fontSize; }
void PrinterObject::setFontSize(double points) {
    if (points <= 0 || points > 2160) raiseRuntimeError(errInvalidPropertyValue, "Printer");
    d->fontSize = points;
}
bool PrinterObject::FontBold() const { return d->bold; }
void PrinterObject::setFontBold(bool on) { d->bold = on; }
bool PrinterObject::FontItalic() const { return d->italic; }
void PrinterObject::setFontItalic(bool on) { d->italic = on; }
bool PrinterObject::FontUnderline() const { return d->underline; }
void PrinterObject::setFontUnderline(bool on) { d->underline = on; }
std::int32_t PrinterObject::ForeColor() const { return d->foreColor; }
void PrinterObject::setForeColor(std::int32_t c) { d->foreColor = c; }
int PrinterObject::DrawWidth() const { return d->drawWidth; }
void PrinterObject::setDrawWidth(int w) {
    if (w < 1) raiseRuntimeError(errInvalidPropertyValue, "Printer");
    d->drawWidth = w;
}

// The width of the widest line, rounded to whole twips. The font is sized in twips, so the result
// needs no conversion.
double PrinterObject::TextWidth(std::string_view text) {
    d->needGui();
    QFontMetricsF m(d->font());
    double widest = 0;
    for (const QString& line : d->text(text).split('\n')) {
        QString l = line;
        if (l.endsWith('\r')) l.chop(1);
        widest = std::max(widest, m.horizontalAdvance(l));
    }
    return std::round(widest);
}

// Counts line breaks plus one: an empty text is one line high, and "a\n" is two.
double PrinterObject::TextHeight(std::string_view text) {
    d->needGui();
    QFontMetricsF m(d->font());
    int lines = static_cast<int>(d->text(text).count('\n')) + 1;
    return std::round(m.height() * lines);
}

void PrinterObject::Print(std::string_view text, bool newLine) {
    d->begin();
    d->check();
    QFont f = d->font();
    d->painter->setFont(f);
    d->painter->setPen(QPen(qColor(d->foreColor)));
    QFontMetricsF m(f);
    const QStringList lines = d->text(text).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith('\r')) l.chop(1);
        // drawText() places the baseline, so the ascent is added to make y the top of the line.
        d->painter->drawText(QPointF(d->x, d->y + m.ascent()), l);
        bool last = i == lines.size() - 1;
        // Only the first line starts at the current x; those after it start at 0. Without newLine
        // the position stays right behind the last line's text, so the next Print() continues it.
        if (!last || newLine) {
            d->x = 0;
            d->y += m.height();
        } else {
            d->x += m.horizontalAdvance(l);
        }
    }
}

void PrinterObject::Line(double x1, double y1, double x2, double y2, std::int32_t colour) {
    d->begin();
    d->check();
    d->painter->setPen(d->pen(colour));
    d->painter->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    d->x = x2;
    d->y = y2;
}

// The corners may come in any order, as they are sorted for drawing, but the position ends at the
// second corner as given. A filled box is drawn without an outline.
void PrinterObject::Box(double x1, double y1, double x2, double y2, std::int32_t colour, bool filled) {
    d->begin();
    d->check();
    QRectF r(QPointF(std::min(x1, x2), std::min(y1, y2)), QPointF(std::max(x1, x2), std::max(y1, y2)));
    if (filled) {
        d->painter->fillRect(r, qColor(colour < 0 ? d->foreColor : colour));
    } else {
        d->painter->setPen(d->pen(colour));
        d->painter->setBrush(Qt::NoBrush);
        d->painter->drawRect(r);
    }
    d->x = x2;
    d->y = y2;
}

// Called before any output, it first opens the document and so leaves page 1 blank.
void PrinterObject::NewPage() {
    d->begin();
    d->check();
    if (!d->printer->newPage()) {
        d->abandon();
        raiseRuntimeError(errPrinterError, "Printer");
    }
    ++d->page;
    d->x = d->y = 0;
}

// Does nothing without an open document. Its check() counts toward failAfter() like that of a
// drawing call.
void PrinterObject::EndDoc() {
    if (!d->painter) return;
    d->check();
    // The PDF is complete only after end(), so this must come before the rename; the painter is
    // then released before its printer.
    bool ok = d->painter->end();
    d->painter.reset();
    d->printer.reset();
    // State is cleared before any error below is raised, so that a failed document does not stay
    // open.
    d->page = 0;
    d->x = d->y = 0;
    if (!d->tempHost.empty()) {
        std::error_code ec;
        if (ok) std::filesystem::rename(d->tempHost, d->finalHost, ec);
        if (!ok || ec) {
            // The error code overload keeps a failed removal from throwing in place of the printer
            // error.
            std::filesystem::remove(d->tempHost, ec);
            d->tempHost.clear();
            raiseRuntimeError(errPrinterError, "Printer", "Printer error: the PDF file could not be written");
        }
        d->tempHost.clear();
        d->lastPdf = d->pdfPath;
    }
    if (!ok) raiseRuntimeError(errPrinterError, "Printer");
}

void PrinterObject::KillDoc() { d->abandon(); }

bool PrinterObject::inDocument() const { return d->painter != nullptr; }
// Reads 1 when no document is open, although the stored count is then 0.
int PrinterObject::Page() const { return d->painter ? d->page : 1; }

int PrinterObject::Orientation() const { return d->orientation; }
void PrinterObject::setOrientation(int o) {
    if (o != vbPRORPortrait && o != vbPRORLandscape) raiseRuntimeError(errInvalidPropertyValue, "Printer");
    d->orientation = o;
}
int PrinterObject::Copies() const { return d->copies; }
void PrinterObject::setCopies(int c) { d->copies = std::max(1, c); }

// The full paper width with the orientation applied: A4 upright is 210 mm, or 11906 twips. It
// follows the settings, even while a document is open.
double PrinterObject::Width() const {
    QSizeF s = d->layout().fullRect(QPageLayout::Millimeter).size();
    return std::round(s.width() / 25.4 * 1440);
}
double PrinterObject::Height() const {
    QSizeF s = d->layout().fullRect(QPageLayout::Millimeter).size();
    return std::round(s.height() / 25.4 * 1440);
}
double PrinterObject::ScaleWidth() const {
    // An open document answers with its printer's real printable area; before that, the settings
    // and the quarter-inch margins give it.
    if (d->printer) return std::round(d->printer->pageLayout().paintRect(QPageLayout::Millimeter).width() / 25.4 * 1440);
    return std::round(d->layout().paintRect(QPageLayout::Millimeter).width() / 25.4 * 1440);
}
double PrinterObject::ScaleHeight() const {
    if (d->printer) return std::round(d->printer->pageLayout().paintRect(QPageLayout::Millimeter).height() / 25.4 * 1440);
    return std::round(d->layout().paintRect(QPageLayout::Millimeter).height() / 25.4 * 1440);
}

void PrinterObject::setPaperSize(double widthTwips, double heightTwips) {
    // Both sides must be positive; otherwise both are set to 0 and the paper is A4 again.
    const bool custom = widthTwips > 0 && heightTwips > 0;
    d->paperWidth = custom ? widthTwips : 0;
    d->paperHeight = custom ? heightTwips : 0;
}

// The n-th check from now fails, so 1 hits the very next operation; 0 or less switches the failure
// off.
void PrinterObject::failAfter(int operations) { d->failCountdown = std::max(0, operations); }

} // namespace dz::forms
