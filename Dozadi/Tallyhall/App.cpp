#include "Tallyhall/App.h"

#include "Tallyhall/members/frmMemberList.h"

#include <QApplication>

int RunTallyhall(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tallyhall");
    frmMemberList main;
    return dz::forms::Run(main);
}
