/*
 * Runs the file, colour, font, print and folder dialogs. Their Show methods copy the object's
 * fields into a DialogRequest and pass it to ask, which hands it to a Responder if there is one
 * and otherwise opens a Qt window. An answer without a value means cancelled, and the result
 * fields then keep their old contents. File dialogs repeat until the path passes the checks chosen
 * in Flags. Paths stay in Windows form and are converted where they enter or leave Qt.
 */
#include "platform/forms/CommonDialog.h"

#include "platform/forms/Help.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/MsgBox.h"
#include "platform/forms/Printer.h"
#include "platform/forms/Responder.h"
#include "platform/forms/RuntimeError.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Text.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <filesystem>

namespace dz::forms {
namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

bool haveWindows() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

[[noreturn]] void noWindows(std::string_view what) {
    raiseRuntimeError(32765, "CommonDialog",
                      std::string(what) + " cannot be shown without a running application");
}

std::string defaultTitle(DialogKind kind) {
    switch (kind) {
    case DialogKind::Open: return "Open";
    case DialogKind::Save: return "Save As";
    case DialogKind::Printer: return "Print";
    case DialogKind::Color: return "Color";
    case DialogKind::Font: return "Font";
    case DialogKind::Folder: return "Browse for Folder";
    }
    return {};
}

// Both separators count, so "C:\docs/a.txt" gives "a.txt". A path ending in a separator gives an
// empty name.
std::string namePart(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string extensionOf(const std::string& path) {
    // Looking at the name alone keeps a dot in a folder out of it: "C:\v1.2\notes" has no
    // extension. "a.tar.gz" gives "gz", and "notes." gives an empty one.
    std::string name = namePart(path);
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool hostFileExists(const std::string& winPath) { return dz::fs::fileExists(winPath); }

bool hostFolderExists(const std::string& winPath) { return dz::fs::folderExists(winPath); }

std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Qt's file dialog takes "Description (pattern pattern)" per filter.
QStringList qtFilters(const std::vector<FilterPair>& pairs) {
    // A pair of "Text" and "*.txt;*.log" becomes "Text (*.txt *.log)". The order is kept, so entry
    // i here belongs to pair i, which the filter index relies on.
    QStringList out;
    for (const auto& p : pairs) {
        QStringList pats;
        for (const auto& pat : filterPatterns(p)) pats << q(pat);
        out << q(p.description) + " (" + pats.join(' ') + ")";
    }
    return out;
}

// The dialog shown as a window.
std::optional<DialogAnswer> showFileWindow(const DialogRequest& r) {
    if (!haveWindows()) noWindows(r.kind == DialogKind::Open ? "The Open dialog" : "The Save As dialog");
    QFileDialog dlg(QApplication::activeWindow(), q(r.title));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setOption(QFileDialog::HideNameFilterDetails, true);
    // The layer asks about overwriting itself, as the original dialog does.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    dlg.setAcceptMode(r.kind == DialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.kind == DialogKind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Without the must-exist flag the user may type the name of a file that isn't there, which
    // ExistingFile would refuse.
    if (r.kind == DialogKind::Open && !(r.flags & cdlOFNFileMustExist)) dlg.setFileMode(QFileDialog::AnyFile);
    auto pairs = parseFilter(r.filter);
    QStringList filters = qtFilters(pairs);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // The index counts from 1 and is held within the list: 7 with three filters selects the
        // third, filters[2].
        int index = std::clamp(r.filterIndex, 1, static_cast<int>(filters.size()));
        dlg.selectNameFilter(filters[index - 1]);
    }
    // An explicit start folder wins over the one in the file name. The name is then selected
    // without its folder part.
    std::string dir = r.initDir.empty() ? folderOf(r.fileName) : r.initDir;
    if (!dir.empty()) dlg.setDirectory(QString::fromStdString(hostPathOf(dir)));
    if (!r.fileName.empty()) dlg.selectFile(q(namePart(r.fileName)));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    DialogAnswer a;
    a.path = windowsPathOf(dlg.selectedFiles().first().toStdString());
    // The selected filter may come back with or without its pattern part.
    const QString chosen = dlg.selectedNameFilter();
    // Turns the chosen filter back into an index from 1. If several filters match, the last one
    // counts.
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i] == chosen || q(pairs[i].description) == chosen) a.filterIndex = i + 1;
    return a;
}

// The one place where a dialog is answered. A Responder comes first, so with one installed no
// window or running application is needed here. No value means the user cancelled.
std::optional<DialogAnswer> ask(const DialogRequest& r) {
    if (Responder* resp = responder()) return resp->commonDialog(r);
    switch (r.kind) {
    case DialogKind::Open:
    case DialogKind::Save: return showFileWindow(r);
    case DialogKind::Color: {
        if (!haveWindows()) noWindows("The Color dialog");
        // Red sits in the low byte: 0x3264C8 is red 200, green 100, blue 50. The answer is packed
        // again in the same order.
        QColor c = QColorDialog::getColor(QColor(r.color & 0xFF, (r.color >> 8) & 0xFF, (r.color >> 16) & 0xFF),
                                          QApplication::activeWindow(), q(r.title));
        if (!c.isValid()) return std::nullopt;
        DialogAnswer a;
        a.color = c.red() | (c.green() << 8) | (c.blue() << 16);
        return a;
    }
    case DialogKind::Font: {
        if (!haveWindows()) noWindows("The Font dialog");
        bool ok = false;
        QFont initial(q(r.fontName));
        // A size of 0 or less leaves the font's default size in place.
        if (r.fontSize > 0) initial.setPointSizeF(r.fontSize);
        QFont f = QFontDialog::getFont(&ok, initial, QApplication::activeWindow(), q(r.title));
        if (!ok) return std::nullopt;
        DialogAnswer a;
        a.fontName = f.family().toStdString();
        a.fontSize = f.pointSizeF();
        a.bold = f.bold();
        a.italic = f.italic();
        a.underline = f.underline();
        a.strikethru = f.strikeOut();
        return a;
    }
    case DialogKind::Folder: {
        if (!haveWindows()) noWindows("The folder browser");
        QString start = r.initDir.empty() ? QString() : QString::fromStdString(hostPathOf(r.initDir));
        QString dir = QFileDialog::getExistingDirectory(QApplication::activeWindow(), q(r.title), start,
                                                        QFileDialog::DontUseNativeDialog);
        if (dir.isEmpty()) return std::nullopt;
        DialogAnswer a;
        a.path = windowsPathOf(dir.toStdString());
        return a;
    }
    case DialogKind::Printer: {
        if (!haveWindows()) noWindows("The Print dialog");
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            // No printer set up: the run goes into a PDF file the user names.
            DialogRequest save = r;
            save.kind = DialogKind::Save;
            // "Print" is the default title that ShowPrinter fills in, so it gives way to a clearer
            // one, while a caller's own title stays.
            save.title = r.title.empty() || r.title == "Print" ? "Print to PDF File" : r.title;
            save.filter = "PDF files (*.pdf)|*.pdf";
            save.filterIndex = 1;
            save.defaultExt = "pdf";
            auto a = showFileWindow(save);
            // This window is opened directly and skips the extension step of showFile, so a bare
            // name gets its ".pdf" here.
            if (a && extensionOf(a->path).empty()) a->path += ".pdf";
            return a;
        }
        QPrinter printer;
        QPrintDialog dlg(&printer, QApplication::activeWindow());
        if (dlg.exec() != QDialog::Accepted) return std::nullopt;
        DialogAnswer a;
        a.printerName = printer.printerName().toStdString();
        // The path is filled in for PDF output alone. ShowPrinter takes a path that isn't empty as
        // the sign to print to a file instead of the named printer.
        if (printer.outputFormat() == QPrinter::PdfFormat) a.path = windowsPathOf(printer.outputFileName().toStdString());
        a.copies = printer.copyCount();
        a.orientation = printer.pageLayout().orientation() == QPageLayout::Landscape ? cdlLandscape : cdlPortrait;
        return a;
    }
    }
    return std::nullopt;
}

} // namespace

// Splits at each "|" and takes the parts two by two: "Text|*.txt|All|*.*" gives two pairs. An
// empty filter gives none and is no error.
std::vector<FilterPair> parseFilter(std::string_view filter) {
    std::vector<FilterPair> out;
    if (filter.empty()) return out;
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last part has no "|" after it, so the loop hasn't stored it yet.
    parts.push_back(cur);
    // A trailing "|" closes the last pattern, as some filters are written.
    if (parts.size() % 2 == 1 && parts.back().empty()) parts.pop_back();
    // An odd count means a description without a partner, as in "Text" or "Text|*.txt|All".
    if (parts.size() % 2 != 0)
        raiseRuntimeError(errInvalidPropertyValue, "CommonDialog",
                          "Invalid property value: the filter \"" + std::string(filter) +
                              "\" must hold pairs of a description and a pattern separated by \"|\"");
    for (size_t i = 0; i < parts.size(); i += 2) {
        // "Text|" gets this far, because its two parts, "Text" and an empty one, make an even
        // count.
        if (parts[i + 1].empty())
            raiseRuntimeError(errInvalidPropertyValue, "CommonDialog",
                              "Invalid property value: the filter \"" + std::string(filter) +
                                  "\" has no pattern for \"" + parts[i] + "\"");
        out.push_back({parts[i], parts[i + 1]});
    }
    return out;
}

// Splits at ";", trims spaces at both ends and drops empty pieces: "*.txt ; ;*.log" gives "*.txt"
// and "*.log".
std::vector<std::string> filterPatterns(const FilterPair& pair) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&] {
        auto b = cur.find_first_not_of(' ');
        auto e = cur.find_last_not_of(' ');
        if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (char c : pair.patterns) {
        if (c == ';') flush();
        else cur += c;
    }
    // The last pattern has no ";" after it and is stored here.
    flush();
    return out;
}

std::string_view dialogKindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::Open: return "Open dialog";
    case DialogKind::Save: return "Save dialog";
    case DialogKind::Printer: return "Print dialog";
    case DialogKind::Color: return "Color dialog";
    case DialogKind::Font: return "Font dialog";
    case DialogKind::Folder: return "folder browser";
    }
    return "dialog";
}

void CommonDialog::cancel(DialogKind) {
    // Recorded before the error is raised, so the state is right for a caller that catches it.
    // Without CancelError the method returns normally and this flag is the sign of a cancel.
    cancelled_ = true;
    if (CancelError) raiseRuntimeError(cdlCancel, "CommonDialog", "Cancel was selected.");
}

// Each pass asks, completes the path and checks it. A failed check shows a message and asks again
// with the rejected path as the file name. The fields are written after the last check, so a
// cancel in any pass leaves them as they were.
void CommonDialog::showFile(DialogKind kind) {
    cancelled_ = false;
    DialogRequest r;
    r.kind = kind;
    r.title = DialogTitle.empty() ? defaultTitle(kind) : DialogTitle;
    r.initDir = InitDir;
    r.fileName = FileName;
    r.filter = Filter;
    r.filterIndex = FilterIndex <= 0 ? 1 : FilterIndex;
    r.defaultExt = DefaultExt;
    r.flags = Flags;
    auto pairs = parseFilter(Filter); // a bad filter fails before any dialog shows
    for (;;) {
        auto a = ask(r);
        if (!a) return cancel(kind);
        std::string path = a->path;
        if (path.empty()) return cancel(kind);
        // A name without a folder lies in the folder the dialog showed.
        if (path.find_first_of("\\/") == std::string::npos) {
            std::string dir = r.initDir.empty() ? folderOf(r.fileName) : r.initDir;
            // With the folder "C:\docs" the answer "a.txt" becomes "C:\docs\a.txt". A folder that
            // already ends in a backslash doesn't get a second one.
            if (!dir.empty()) path = dir + (dir.back() == '\\' ? "" : "\\") + path;
        }
        // DefaultExt may be written "txt" or ".txt"; both turn "report" into "report.txt". A name
        // that has an extension keeps it.
        if (extensionOf(path).empty() && !DefaultExt.empty()) {
            std::string ext = DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
            path += "." + ext;
        }
        // The bit is output, so an old setting is cleared first. It's set when the final extension
        // differs from DefaultExt, as with "a.log" and "txt". The result waits in a local until
        // the path is accepted.
        int flagsOut = Flags & ~cdlOFNExtensionDifferent;
        if (!DefaultExt.empty()) {
            std::string ext = DefaultExt[0] == '.' ? DefaultExt.substr(1) : DefaultExt;
            if (!dz::rt::textEqual(extensionOf(path), ext)) flagsOut |= cdlOFNExtensionDifferent;
        }
        const std::string title = r.title;
        if ((Flags & cdlOFNPathMustExist) || (Flags & cdlOFNFileMustExist) || kind == DialogKind::Save) {
            std::string folder = folderOf(path);
            // A missing folder sends the user back when either must-exist flag is set. A path
            // without a folder part isn't checked here.
            if (!folder.empty() && !hostFolderExists(folder) && (Flags & (cdlOFNPathMustExist | cdlOFNFileMustExist))) {
                MsgBox(path + "\r\nPath does not exist.\r\nPlease verify the correct path was given.",
                       vbOKOnly + vbExclamation, title);
                r.fileName = path;
                continue;
            }
        }
        if (kind == DialogKind::Open && (Flags & cdlOFNFileMustExist) && !hostFileExists(path)) {
            MsgBox(path + "\r\nFile not found.\r\nPlease verify the correct file name was given.",
                   vbOKOnly + vbExclamation, title);
            r.fileName = path;
            continue;
        }
        // Any answer but Yes returns to the dialog instead of cancelling it.
        if (kind == DialogKind::Save && (Flags & cdlOFNOverwritePrompt) && hostFileExists(path)) {
            if (MsgBox(path + " already exists.\r\nDo you want to replace it?", vbYesNo + vbExclamation, title) != vbYes) {
                r.fileName = path;
                continue;
            }
        }
        FileName = path;
        FileTitle = namePart(path);
        Flags = flagsOut;
        // An answer without a filter choice leaves the earlier index.
        if (a->filterIndex > 0) FilterIndex = a->filterIndex;
        return;
    }
}

void CommonDialog::ShowOpen() { showFile(DialogKind::Open); }
void CommonDialog::ShowSave() { showFile(DialogKind::Save); }

void CommonDialog::ShowColor() {
    cancelled_ = false;
    DialogRequest r;
    r.kind = DialogKind::Color;
    r.title = DialogTitle.empty() ? defaultTitle(r.kind) : DialogTitle;
    r.color = Color;
    r.flags = Flags;
    auto a = ask(r);
    if (!a) return cancel(r.kind);
    // Keeps the 24 colour bits, so the result is a plain colour and not a system colour number.
    Color = a->color & 0xFFFFFF;
}

void CommonDialog::ShowFont() {
    cancelled_ = false;
    DialogRequest r;
    r.kind = DialogKind::Font;
    r.title = DialogTitle.empty() ? defaultTitle(r.kind) : DialogTitle;
    r.fontName = FontName;
    r.fontSize = FontSize;
    r.flags = Flags;
    auto a = ask(r);
    if (!a) return cancel(r.kind);
    FontName = a->fontName;
    FontSize = a->fontSize;
    FontBold = a->bold;
    FontItalic = a->italic;
    FontUnderline = a->underline;
    FontStrikethru = a->strikethru;
}

void CommonDialog::ShowPrinter() {
    cancelled_ = false;
    DialogRequest r;
    r.kind = DialogKind::Printer;
    r.title = DialogTitle.empty() ? defaultTitle(r.kind) : DialogTitle;
    r.flags = Flags;
    // Used when no printer is installed: the save window for the PDF file starts with this name.
    r.fileName = FileName;
    auto a = ask(r);
    if (!a) return cancel(r.kind);
    // A missing or negative count becomes one copy, and an orientation of 0 below keeps the
    // present setting.
    Copies = a->copies > 0 ? a->copies : 1;
    if (a->orientation) Orientation = a->orientation;
    // With the print setup flag set and PrinterDefault off, the choice stays in this object's
    // Copies and Orientation and the shared printer isn't touched.
    if (!(Flags & cdlPDPrintSetup) || PrinterDefault) {
        if (!a->printerName.empty() && a->path.empty()) Printer().selectPrinter(a->printerName);
        else if (!a->path.empty()) Printer().selectPdf(a->path);
        Printer().setOrientation(Orientation);
        Printer().setCopies(Copies);
    }
}

void CommonDialog::ShowHelp() {
    // The two keyword commands look up HelpKey; all others pass the command on with HelpContext.
    if (HelpCommand == cdlHelpKey || HelpCommand == cdlHelpPartialKey) showHelpKeyword(HelpFile, HelpKey);
    else showHelp(HelpFile, HelpCommand, HelpContext);
}

std::string browseForFolder(std::string_view title, std::string_view initialFolder) {
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.title = title.empty() ? defaultTitle(r.kind) : std::string(title);
    r.initDir = std::string(initialFolder);
    auto a = ask(r);
    // A cancel gives an empty string and raises no error, as CancelError belongs to CommonDialog
    // and plays no part here.
    if (!a) return {};
    return a->path;
}

} // namespace dz::forms
