/*
 * Converts twips to pixels and packed colour numbers to Qt colours, and applies colours, fonts,
 * tab order and placement to widgets. Colours pass through resolveColor, which turns a system
 * colour into a plain one from the palette, or from a fixed table without a GUI application. What
 * a widget cannot give back exactly, such as the colour number as set or the designed font name,
 * is kept in dynamic properties whose names start with dz, and the getters read those. Positions
 * and sizes live only in the widget's whole pixels, so they read back as multiples of 15 twips.
 */
#include "platform/forms/Units.h"

#include "platform/forms/Controls.h"
#include "platform/forms/Printer.h"

#include <QApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>
#include <vector>

#include <cmath>

namespace dz::forms {

// The mask wraps numbers outside 0 to 15 instead of reading past the table: 17 gives entry 1,
// 0x800000, which is dark blue because blue sits in the high byte.
std::int32_t QBColor(int colour) {
    static const std::int32_t table[16] = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return table[colour & 15];
}

namespace {
// The classic desktop's colours, for use without a window system.
std::int32_t classicSystemColor(int index) {
    static const std::int32_t table[25] = {
        0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xE1FFFF};
    // An index outside the table gives black.
    return index >= 0 && index < 25 ? table[index] : 0;
}

// False both with no application object and with a plain QCoreApplication, where palette and
// screen must not be used.
bool haveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// Sets group on every call, since a few indexes need the inactive or disabled variant of a role: 2
// and 3 share Highlight and differ only in the group.
QPalette::ColorRole roleOf(int index, QPalette::ColorGroup& group) {
    group = QPalette::Active;
    switch (index) {
    case 0: return QPalette::Mid;
    case 2: return QPalette::Highlight;
    case 3: group = QPalette::Inactive; return QPalette::Highlight;
    case 4: return QPalette::Window;
    case 5: return QPalette::Base;
    case 6: return QPalette::Shadow;
    case 7: return QPalette::WindowText;
    case 8: return QPalette::Text;
    case 9: return QPalette::HighlightedText;
    case 10:
    case 11: return QPalette::Mid;
    case 12: return QPalette::Dark;
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;
    case 16: return QPalette::Dark;
    case 17: group = QPalette::Disabled; return QPalette::Text;
    case 18: return QPalette::ButtonText;
    case 19: group = QPalette::Inactive; return QPalette::HighlightedText;
    case 20: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Window; // 1, the desktop
    }
}
} // namespace

// A plain colour keeps its low 24 bits. For a system colour the low byte is the index: 15 gives
// the palette's Button colour, or 0xF0F0F0 from the table when no GUI runs.
std::int32_t resolveColor(std::int32_t colour) {
    if (!isSystemColor(colour)) return colour & 0xFFFFFF;
    int index = colour & 0xFF;
    if (!haveGui()) return classicSystemColor(index);
    QPalette::ColorGroup group;
    QPalette::ColorRole role = roleOf(index, group);
    return vbColor(QApplication::palette().color(group, role));
}

// Halves round away from zero, so 22 twips give 1 pixel and 23 give 2. Going there and back can
// change a value: 100 twips become 7 pixels, which are 105 twips.
int twipsToPixels(double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixel)); }
double pixelsToTwips(int pixels) { return static_cast<double>(pixels) * TwipsPerPixel; }

QColor qColor(std::int32_t vb) {
    std::int32_t c = resolveColor(vb);
    // Red is the low byte and blue the high one, the reverse of the usual RRGGBB order, so
    // 0x0000FF is pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::int32_t vbColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

void setBackColor(QWidget* w, std::int32_t vb) {
    QPalette p = w->palette();
    QColor c = qColor(vb);
    // Widgets paint their background from different roles, so all three get the colour.
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    // Without this a child widget may leave its background unpainted and show its parent's.
    w->setAutoFillBackground(true);
    // Keeps the number as given, not the resolved colour, so backColor returns a system colour as
    // the system colour that was set.
    w->setProperty("dzBackColor", static_cast<qlonglong>(vb));
}

void setForeColor(QWidget* w, std::int32_t vb) {
    QPalette p = w->palette();
    QColor c = qColor(vb);
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
    w->setProperty("dzForeColor", static_cast<qlonglong>(vb));
}

std::int32_t backColor(const QWidget* w) {
    QVariant v = w->property("dzBackColor");
    // The narrowing cast undoes the widening on storing, also for negative numbers. A control
    // whose colour was never set here reports what its palette shows.
    return v.isValid() ? static_cast<std::int32_t>(v.toLongLong()) : vbColor(w->palette().color(w->backgroundRole()));
}

std::int32_t foreColor(const QWidget* w) {
    QVariant v = w->property("dzForeColor");
    return v.isValid() ? static_cast<std::int32_t>(v.toLongLong()) : vbColor(w->palette().color(w->foregroundRole()));
}

namespace Screen {
int Width() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // A screen 1920 pixels wide gives 28800 twips. The screen is checked too, because a GUI
    // application can be without one.
    return app && QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().width() * TwipsPerPixel : 0;
}
int Height() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() * TwipsPerPixel : 0;
}
} // namespace Screen

void setControlFont(QWidget* w, std::string_view name, double points, bool bold, bool italic, bool underline) {
    QFont f(QString::fromStdString(mappedFontFamily(name)));
    // QFont takes only sizes above zero; otherwise the new font keeps its own default size, not
    // the control's former one.
    if (points > 0) f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    w->setFont(f);
    // Stores the designed name, because the font itself holds the mapped family and
    // controlFontName should return what was asked for.
    w->setProperty("dzFontName", QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    if (auto* l = qobject_cast<Label*>(w)) l->setCaption(l->Caption()); // shown again in the new font
}

std::string controlFontName(const QWidget* w) {
    QVariant v = w->property("dzFontName");
    return v.isValid() ? v.toString().toStdString() : w->font().family().toStdString();
}

// A tag that was never set reads as an empty text.
std::string Tag(const QObject* c) { return c->property("dzTag").toString().toStdString(); }
void setTag(QObject* c, std::string_view tag) {
    c->setProperty("dzTag", QString::fromUtf8(tag.data(), static_cast<int>(tag.size())));
}

namespace {
// The window's controls that take the focus by Tab, in tab order.
std::vector<QWidget*> tabOrder(QWidget* window) {
    // The focus chain is a ring, so the walk ends on coming back to the window. Widgets in it that
    // belong to another top-level window are left out.
    std::vector<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && w->window() == window) chain.push_back(w);
    std::stable_sort(chain.begin(), chain.end(), [](QWidget* a, QWidget* b) {
        QVariant ia = a->property("dzTabIndex"), ib = b->property("dzTabIndex");
        if (ia.isValid() && ib.isValid()) return ia.toInt() < ib.toInt();
        return false;
    });
    return chain;
}
} // namespace

int TabIndex(QWidget* control) {
    auto chain = tabOrder(control->window());
    auto it = std::find(chain.begin(), chain.end(), control);
    // A control outside the tab order also gives 0, the same as the first one.
    return it == chain.end() ? 0 : static_cast<int>(it - chain.begin());
}

void setTabIndex(QWidget* control, int index) {
    QWidget* window = control->window();
    auto chain = tabOrder(window);
    // Taking the control out first makes the index count among the others. With A, B, C, moving C
    // to 0 gives C, A, B.
    chain.erase(std::remove(chain.begin(), chain.end(), control), chain.end());
    // The upper bound is the size without the control, so an index that is too large puts it last.
    index = std::clamp(index, 0, static_cast<int>(chain.size()));
    chain.insert(chain.begin() + index, control);
    for (size_t i = 0; i < chain.size(); ++i) {
        // The numbers and Qt's own chain are updated together, as tabOrder reads both. The links
        // must be made from front to back, each starting at the control just placed.
        chain[i]->setProperty("dzTabIndex", static_cast<int>(i));
        if (i > 0) QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

int Left(const QWidget* w) { return static_cast<int>(pixelsToTwips(w->x())); }
int Top(const QWidget* w) { return static_cast<int>(pixelsToTwips(w->y())); }
int Width(const QWidget* w) { return static_cast<int>(pixelsToTwips(w->width())); }
int Height(const QWidget* w) { return static_cast<int>(pixelsToTwips(w->height())); }
void setLeft(QWidget* w, double t) { w->move(twipsToPixels(t), w->y()); }
void setTop(QWidget* w, double t) { w->move(w->x(), twipsToPixels(t)); }
// A negative width becomes 0 here, whereas Move takes it as a request to keep the width.
void setWidth(QWidget* w, double t) { w->resize(std::max(0, twipsToPixels(t)), w->height()); }
void setHeight(QWidget* w, double t) { w->resize(w->width(), std::max(0, twipsToPixels(t))); }

// Position and size go into one setGeometry call. Move(w, 150, 300) places the widget at pixel 10,
// 20 and leaves its size alone.
void Move(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(twipsToPixels(left), twipsToPixels(top),
                   width < 0 ? w->width() : std::max(0, twipsToPixels(width)),
                   height < 0 ? w->height() : std::max(0, twipsToPixels(height)));
}

} // namespace dz::forms
