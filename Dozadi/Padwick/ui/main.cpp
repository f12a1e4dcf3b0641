// Padwick, the table terminal: the console window is the whole program.
#include "Padwick/ui/Program.h"
#include "platform/forms/Form.h"
#include "shared/forms/ProgramIcon.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(ProgramIcon("Padwick"));
    auto console = padwick::ui::StartPadwick();
    return dz::forms::Run(*console);
}
