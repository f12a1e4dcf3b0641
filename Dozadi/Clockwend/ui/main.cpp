// The round clock's entry: the program's arguments joined by blanks are its
// command line; the main window runs until it is unloaded.
#include "Clockwend/ui/Startup.h"
#include "platform/forms/App.h"
#include "shared/forms/ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Clockwend");
    QApplication::setWindowIcon(ProgramIcon("Clockwend"));
    dz::forms::setAppTitle("Clockwend");
    std::unique_ptr<frmMain> main = clockwend::CreateMainWindow(clockwend::JoinArguments(argc, argv));
    return dz::forms::Run(*main);
}
