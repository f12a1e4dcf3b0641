/*
 * Creates the QApplication before the main window, as Qt requires, and returns the form loop's
 * result as exit code.
 */
#include "Tallyhall/App.h"

#include "Tallyhall/members/frmMemberList.h"

#include "shared/forms/ProgramIcon.h"

#include <QApplication>

int RunTallyhall(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tallyhall");
    QApplication::setWindowIcon(ProgramIcon("Tallyhall"));
    frmMemberList main;
    return dz::forms::Run(main);
}
