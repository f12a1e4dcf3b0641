/*
 * Holds the window in an atomic pointer without owning it; each call loads the pointer once, and a
 * box without a window answers 0, which is no button's number.
 */
#include "Kitterby/core/InstallUi.h"

#include <atomic>

namespace kitterby {

namespace {
std::atomic<InstallUi*> g_ui{nullptr};
}

InstallUi* Ui() { return g_ui.load(); }
void SetUi(InstallUi* ui) { g_ui.store(ui); }

void LogLine(const QelString& text) {
    if (auto* ui = Ui())
        ui->LogLine(text);
}

void ClearLog() {
    if (auto* ui = Ui())
        ui->ClearLog();
}

int ShowMessageBox(const QelString& text, const QelString& caption, int type) {
    if (auto* ui = Ui())
        return ui->MessageBox(text, caption, type);
    return 0;
}

} // namespace kitterby
