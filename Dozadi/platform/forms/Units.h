// Twips and pixels, colours on widgets, and control placement in twips, as
// the suite's forms lay out their controls.
#pragma once

#include "platform/forms/Colors.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

namespace dz::forms {

// Twips per pixel: 15 (96 pixels to the inch, 1440 twips to the inch), as
// on the displays the windows were laid out for.
inline constexpr int TwipsPerPixel = 15;
namespace Screen {
inline constexpr int TwipsPerPixelX = TwipsPerPixel;
inline constexpr int TwipsPerPixelY = TwipsPerPixel;
// Size of the primary screen in twips (0 without a window system).
int Width();
int Height();
} // namespace Screen

// Conversions round to the nearest whole unit.
int twipsToPixels(double twips);
double pixelsToTwips(int pixels);

// Colours.
QColor qColor(std::int32_t vbColour);
std::int32_t vbColor(const QColor& colour);
// Background and text colour of a control (system colours follow the palette).
void setBackColor(QWidget* w, std::int32_t vbColour);
void setForeColor(QWidget* w, std::int32_t vbColour);
std::int32_t backColor(const QWidget* w);
std::int32_t foreColor(const QWidget* w);

// Position and size of a control in twips within its container.
int Left(const QWidget* w);
int Top(const QWidget* w);
int Width(const QWidget* w);
int Height(const QWidget* w);
void setLeft(QWidget* w, double twips);
void setTop(QWidget* w, double twips);
void setWidth(QWidget* w, double twips);
void setHeight(QWidget* w, double twips);
// Move(left, top, width, height) in twips; a negative width or height keeps it.
void Move(QWidget* w, double left, double top, double width = -1, double height = -1);

// A control's font by its designed name ("MS Sans Serif", "Arial",
// "Symbol", ...), mapped to the fonts installed here as the printer maps
// them. A label in the Symbol font shows the suit signs for 167..170.
void setControlFont(QWidget* control, std::string_view name, double points, bool bold = false,
                    bool italic = false, bool underline = false);
std::string controlFontName(const QWidget* control);

// A control's Tag: a text the program keeps with it.
std::string Tag(const QObject* control);
void setTag(QObject* control, std::string_view tag);

// A control's place in the tab order of its window, from 0. Setting it
// moves the control there and renumbers the others, as the original does.
int TabIndex(QWidget* control);
void setTabIndex(QWidget* control, int index);

} // namespace dz::forms
