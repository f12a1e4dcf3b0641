// The hand-record editor's entry: the main window is the program.
#include "Cardlowe/ui/frmMain.h"
#include "platform/forms/Form.h"
#include "platform/fs/Paths.h"
#include "shared/forms/ProgramIcon.h"

#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon("Cardlowe"));
    // Paths given by the desktop are host paths; the program keeps Windows
    // paths. Switches such as "/s" are no existing host path and stay as typed.
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::error_code ec;
        if (!a.empty() && a[0] == '/' && a.size() > 2 && std::filesystem::exists(a, ec))
            a = dz::fs::windowsPath(std::filesystem::path(a));
        arguments.push_back(std::move(a));
    }
    frmMain form;
    form.setCommandLine(cardlowe::JoinCommandLine(arguments));
    return dz::forms::Run(form);
}
