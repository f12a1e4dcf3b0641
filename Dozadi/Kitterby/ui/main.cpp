// The installer's entry: the command line, then dialog 101 on the program's
// own executable, which carries the install information.
#include "Kitterby/core/QelString.h"
#include "Kitterby/ui/MainDialog.h"
#include "platform/fs/FileSystem.h"

#include <QApplication>

#include <filesystem>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kitterby::QelString commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine.Append(' ');
        commandLine.Append(kitterby::FromUtf8(argv[i]));
    }
    kitterby::QelString package = kitterby::FromUtf8(dz::fs::windowsPath(dz::fs::currentExecutablePath()));
    kitterby::ui::MainDialog dialog;
    QObject::connect(&dialog, &kitterby::ui::MainDialog::ended, &app, [&app] { app.quit(); });
    dialog.Initialise(commandLine, package);
    if (!dialog.Ended())
        dialog.Show();
    app.exec();
    return 0;
}
