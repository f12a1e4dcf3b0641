/*
 * Turns a help command into the name of an HTML page and has that page shown. Both entry points,
 * by topic and by keyword, build one request with the page already worked out and give it to the
 * responder when there is one; otherwise the page is looked up on disk and passed to xdg-open.
 * Page names keep backslashes until the lookup, which works on the host path, while messages to
 * the user show the backslash form. Failures end in a message box rather than an error to the
 * caller.
 */
#include "platform/forms/Help.h"

#include "platform/forms/App.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/Responder.h"

#include "platform/forms/MsgBox.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <cctype>

namespace dz::forms {
namespace {

// Folder part (with its trailing separator) and base name without extension.
void splitHelpFile(std::string_view file, std::string& folder, std::string& base) {
    auto slash = file.find_last_of("\\/");
    folder = slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
    // The name is cut off before the dot is sought, so a dot in a folder is not taken for the
    // extension: "C:\my.app\guide" gives the base "guide", and "guide.v2.hlp" gives "guide.v2".
    std::string name(slash == std::string_view::npos ? file : file.substr(slash + 1));
    auto dot = name.find_last_of('.');
    base = dot == std::string::npos ? name : name.substr(0, dot);
}

// Lower-cases letters and digits and turns each run of other characters into one hyphen, with none
// at either end: " Print  Setup..." becomes "print-setup". A keyword with no letter or digit gives
// an empty string, which the caller must handle.
std::string anchorOf(std::string_view keyword) {
    std::string out;
    for (unsigned char c : keyword) {
        if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
        else if (!out.empty() && out.back() != '-') out += '-';
    }
    while (!out.empty() && out.back() == '-') out.pop_back();
    return out;
}

} // namespace

// Pages sit in a folder named after the help file: "C:\App\guide.hlp" with cdlHelpContext and
// topic 12 gives "C:\App\guide.help\topic_12.html".
std::string helpPageFor(std::string_view helpFile, int command, long topic, std::string_view keyword) {
    std::string file = helpFile.empty() ? appHelpFile() : std::string(helpFile);
    std::string folder, base;
    splitHelpFile(file, folder, base);
    // A bare file name borrows the folder of the application's help file but keeps its own base
    // name.
    if (folder.empty()) {
        std::string appFolder, appBase;
        splitHelpFile(appHelpFile(), appFolder, appBase);
        folder = appFolder;
    }
    std::string page;
    switch (command) {
    case cdlHelpContext:
    case cdlHelpContextPopup: page = "topic_" + std::to_string(topic) + ".html"; break;
    case cdlHelpKey:
    case cdlHelpPartialKey: {
        std::string a = anchorOf(keyword);
        page = a.empty() ? "keywords.html" : "keywords.html#" + a;
        break;
    }
    default: page = "index.html"; break;
    }
    return folder + base + ".help\\" + page;
}

namespace {
void cannotOpen(const std::string& page, const std::string& why) { sayCannotOpen("the help page " + page, why); }

// Hands the page to the desktop's opener and waits for its answer without
// holding up the program; when it fails its own message is shown.
void openWithDesktop(const QUrl& url, const std::string& page) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QProcess::startDetached("xdg-open", {url.toString()});
        return;
    }
    // The application owns the process, and each handler releases it with deleteLater, so it can
    // still be read while its own signal is being handled.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProgram("xdg-open");
    opener->setArguments({url.toString()});
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, page](QProcess::ProcessError error) {
        // Only a failed start is reported here, because no finished signal follows it. A crash
        // raises both signals and is left to the handler below, so the user sees one message.
        if (error != QProcess::FailedToStart) return;
        opener->deleteLater();
        cannotOpen(page, "The desktop's opener (xdg-open) could not be started: " + opener->errorString().toStdString());
    });
    QObject::connect(opener, &QProcess::finished, opener, [opener, page](int code, QProcess::ExitStatus status) {
        opener->deleteLater();
        if (status == QProcess::NormalExit && code == 0) return;
        std::string why = QString::fromLocal8Bit(opener->readAllStandardError()).trimmed().toStdString();
        if (why.empty())
            why = status == QProcess::NormalExit ? "The desktop's opener ended with code " + std::to_string(code) + "."
                                                 : "The desktop's opener stopped.";
        cannotOpen(page, why);
    });
    opener->start();
}

void request(std::string_view helpFile, int command, long topic, std::string_view keyword) {
    HelpRequest r;
    r.helpFile = helpFile.empty() ? appHelpFile() : std::string(helpFile);
    r.command = command;
    r.topic = topic;
    r.keyword = std::string(keyword);
    r.page = helpPageFor(r.helpFile, command, topic, keyword);
    if (Responder* resp = responder()) {
        resp->help(r);
        return;
    }
    openHelpPage(r);
}
} // namespace

void openHelpPage(const HelpRequest& r) {
    if (r.command == cdlHelpQuit) return;
    std::string anchor;
    std::string path = r.page;
    // The anchor is not part of the file name, so it must come off before the page is looked for
    // on disk.
    if (auto hash = path.find('#'); hash != std::string::npos) {
        anchor = path.substr(hash + 1);
        path.erase(hash);
    }
    std::string host = hostPathOf(path);
    if (host.empty()) {
        // A drive this machine does not have: no page, and no folder to
        // look for the contents in.
        MsgBox("Cannot find the help page " + path + ".", vbOKOnly + vbExclamation);
        return;
    }
    if (!QFileInfo::exists(QString::fromStdString(host))) {
        // A topic without its own page opens the contents.
        auto slash = host.find_last_of('/');
        std::string index = (slash == std::string::npos ? std::string() : host.substr(0, slash + 1)) + "index.html";
        if (!QFileInfo::exists(QString::fromStdString(index))) {
            MsgBox("Cannot find the help page " + path + ".", vbOKOnly + vbExclamation);
            return;
        }
        // Both forms of the path move to the contents page together, so a later message names the
        // page really opened. The anchor belonged to the absent page and is dropped.
        host = index;
        anchor.clear();
        auto winSlash = path.find_last_of('\\');
        path = (winSlash == std::string::npos ? std::string() : path.substr(0, winSlash + 1)) + "index.html";
    }
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(host));
    if (!anchor.empty()) url.setFragment(QString::fromStdString(anchor));
    openWithDesktop(url, path);
}

void sayCannotOpen(std::string_view what, std::string_view why) {
    MsgBox("Cannot open " + std::string(what) + "." + (why.empty() ? "" : "\r\n\r\n" + std::string(why)),
           vbOKOnly + vbExclamation);
}

// With no keyword to pass on, cdlHelpKey given here leads to keywords.html without an anchor.
void showHelp(std::string_view helpFile, int command, long topic) { request(helpFile, command, topic, ""); }

void showHelpKeyword(std::string_view helpFile, std::string_view keyword) {
    request(helpFile, cdlHelpKey, 0, keyword);
}

} // namespace dz::forms
