// The programs' icons. They are drawn, not loaded from files: a rounded tile
// in the program's own colour with its emblem (Clockwend a clock face, the
// others their initial and a suit sign). The program sets its icon on the
// application at start (every window's title bar shows it) and the About box
// shows the same picture.
#pragma once

#include <QIcon>

#include <string_view>

// The icon of "Tallyhall", "Clockwend", "Cardlowe" or "Padwick", at 16, 32
// and 48 pixels; another name gets a grey tile with its first letter.
QIcon ProgramIcon(std::string_view program);
