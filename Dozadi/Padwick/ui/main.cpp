// Padwick, the table terminal: the console window is the whole program.
#include "Padwick/ui/Program.h"
#include "platform/forms/Form.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto console = padwick::ui::StartPadwick();
    return dz::forms::Run(*console);
}
