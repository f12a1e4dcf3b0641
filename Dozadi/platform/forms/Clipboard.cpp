/*
 * Keeps a copy of the text last set beside the desktop clipboard, which is used when a GUI
 * application runs. Reading asks the desktop first and falls back on the copy.
 */
#include "platform/forms/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace dz::forms::Clipboard {
namespace {
std::string gText;
bool gHave = false;
std::vector<std::string> gHistory;

QClipboard* desktop() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::clipboard() : nullptr;
}
} // namespace

void Clear() {
    gText.clear();
    gHave = false;
    if (auto* c = desktop()) c->clear();
}

void SetText(std::string_view text) {
    gText = std::string(text);
    gHave = true;
    // Setting the same text twice gives two entries, and Clear leaves the history alone.
    gHistory.push_back(gText);
    if (auto* c = desktop()) c->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

std::string GetText() {
    if (auto* c = desktop()) {
        QString t = c->text();
        // Another program's text wins over ours; an empty answer from a
        // platform without a clipboard does not.
        if (!t.isEmpty()) return t.toStdString();
    }
    // After Clear this gives an empty string.
    return gHave ? gText : std::string();
}

std::vector<std::string> history() { return gHistory; }
void clearHistory() { gHistory.clear(); }

} // namespace dz::forms::Clipboard
