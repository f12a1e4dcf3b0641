// The program's start-up: its title and help file, and the console window
// with the interface component's link when the component is installed.
#pragma once

#include "Padwick/ui/frmBridgemate.h"

#include <memory>

namespace padwick::ui {

// The console window, not yet loaded; Run shows it.
std::unique_ptr<frmBridgemate> StartPadwick();

} // namespace padwick::ui
