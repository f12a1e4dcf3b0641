/*
 * Paints a program's icon at run time. The name picks a look (tile colour, letter, suit sign or
 * clock), and that look is drawn afresh for each pixel size, so that strokes and letters are
 * fitted to the size instead of being scaled from one picture.
 */
#include "shared/forms/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <string>

namespace {

struct Look {
    QColor tile;
    QChar letter;
    QChar suit;       // drawn small in the lower right; a null character for none
    bool clock = false;
};

Look lookOf(std::string_view program) {
    if (program == "Tallyhall") return {QColor(0x1B, 0x6E, 0x3A), QChar('T'), QChar(0x2660)};  // spade
    if (program == "Cardlowe") return {QColor(0xA0, 0x1E, 0x28), QChar('C'), QChar(0x2665)};   // heart
    if (program == "Padwick") return {QColor(0x2B, 0x4C, 0x7E), QChar('P'), QChar(0x2666)};    // diamond
    if (program == "Clockwend") return {QColor(0x1F, 0x3F, 0x8F), QChar(), QChar(), true};
    // The empty name is tested first because front() must not be called on an empty view.
    return {QColor(0x60, 0x60, 0x60), program.empty() ? QChar('?') : QChar(program.front()), QChar()};
}

void drawClock(QPainter& p, double size) {
    const QPointF centre(size / 2, size / 2);
    const double radius = size * 0.34;
    p.setPen(QPen(Qt::white, std::max(1.0, size / 16)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, radius, radius);
    // Hands at ten to two (degrees clockwise from twelve): the hour hand
    // short and broad, the minute hand long.
    auto hand = [&](double degrees, double length, double width) {
        // Cosine and sine start at three o'clock, and y grows downwards, so 90 is taken off: 300
        // becomes 210, which points left and up, to ten o'clock.
        const double a = (degrees - 90) * 3.14159265358979 / 180;
        p.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, centre + QPointF(std::cos(a), std::sin(a)) * radius * length);
    };
    hand(55, 0.55, std::max(1.5, size / 10));
    hand(300, 0.85, std::max(1.0, size / 16));
}

QPixmap drawIcon(const Look& look, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double s = size;
    QPainterPath tile;
    // The half-pixel inset keeps the one-pixel outline, which is centred on this path, inside the
    // pixmap.
    tile.addRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s / 6, s / 6);
    p.fillPath(tile, look.tile);
    p.setPen(QPen(look.tile.darker(140), 1));
    p.drawPath(tile);
    if (look.clock) {
        drawClock(p, s);
        return pixmap;
    }
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(static_cast<int>(s * 0.68));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, -s * 0.04, s * (look.suit.isNull() ? 1.0 : 0.82), s), Qt::AlignCenter, QString(look.letter));
    // At 16 pixels the sign would be 5 pixels high (16 * 0.34), so it is left out there.
    if (!look.suit.isNull() && size >= 24) {
        font.setPixelSize(static_cast<int>(s * 0.34));
        p.setFont(font);
        p.drawText(QRectF(s * 0.6, s * 0.55, s * 0.38, s * 0.42), Qt::AlignCenter, QString(look.suit));
    }
    return pixmap;
}

} // namespace

QIcon ProgramIcon(std::string_view program) {
    const Look look = lookOf(program);
    QIcon icon;
    for (int size : {16, 32, 48}) icon.addPixmap(drawIcon(look, size));
    return icon;
}
