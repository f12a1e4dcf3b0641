// How the program starts its main window, shared by main and its tests.
#pragma once

#include "Clockwend/ui/frmMain.h"

#include <memory>
#include <string>

namespace clockwend {

// The program's arguments joined by blanks: the clock's command line.
std::string JoinArguments(int argc, char** argv);

// The main window for a command line, with the program's folder for help.
std::unique_ptr<frmMain> CreateMainWindow(const std::string& commandLine);

} // namespace clockwend
