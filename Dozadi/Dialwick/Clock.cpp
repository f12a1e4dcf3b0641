/*
 * Runs an analog clock control: it keeps the time in two hands, paints them with the face, lets
 * the pointer drag them and exposes the settings to a host. Drawing also feeds the pointer code:
 * draw() stores the centre, the hands' tips and the AM/PM box, and mouseDown() and mouseMove()
 * test against those stored places. Host calls arrive through the member table at the end, and
 * Save() and Load() go through the same table by way of Invoke(), so stored values pass the same
 * tests as a host's. Changes ask for a repaint with redraw(), and the host hears of them by two
 * events.
 */
#include "Dialwick/Clock.h"

#include "Trigwell/Trigwell.h"
#include "platform/forms/Events.h"
#include "platform/forms/Font.h"
#include "platform/forms/RuntimeError.h"
#include "platform/forms/Units.h"
#include "platform/runtime/DateTime.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QWidget>

#include <cstring>

using dz::com::Date;
using dz::com::DispatchRef;
using dz::com::Variant;
namespace fm = dz::forms;
namespace rt = dz::rt;

namespace dialwick {

namespace {

// The control's window: paints the face and hands the pointer to the control.
class ClockWidget final : public QWidget {
public:
    explicit ClockWidget(Clock* owner) : owner_(owner) {
        // Without tracking, Qt sends moves only while a button is down, and the cursor would not
        // change when the pointer merely passes over the AM/PM box.
        setMouseTracking(true);
        // The widget does not promise to cover all its pixels, so Qt still prepares the background
        // that a transparent clock lets show through.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        owner_->draw(p, rect());
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) run([&] { owner_->mouseDown(at(e)); });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        run([&] { owner_->mouseMove(at(e)); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) run([&] { owner_->mouseUp(at(e)); });
    }

private:
    static Point at(QMouseEvent* e) {
        const QPoint p = e->position().toPoint();
        return {p.x(), p.y()};
    }
    template <class F>
    static void run(F f) {
        // Exceptions must not travel out through Qt's event dispatch, so they end here and are
        // reported instead.
        try {
            f();
        } catch (...) {
            fm::reportUnhandledError(); // a host's event handler failed
        }
    }
    Clock* owner_;
};

// Cursor 203: an arrow with a small AMPM label beneath it, hot spot (7, 0).
const QCursor& amPmCursor() {
    // Built on the first call and then shared; a pixmap needs the running application, so this
    // cannot be a plain global.
    static const QCursor c = [] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QPolygon arrow;
        arrow << QPoint(7, 0) << QPoint(7, 15) << QPoint(10, 12) << QPoint(13, 18) << QPoint(15, 17)
              << QPoint(12, 11) << QPoint(16, 11);
        // The white outline round the black arrow keeps it visible on dark faces as well as light
        // ones.
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        QFont f = p.font();
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.fillRect(QRect(2, 21, 28, 10), Qt::white);
        p.setPen(Qt::black);
        // An outline drawn with a one pixel pen reaches one pixel past the given size, so 27 by 9
        // covers the same area as the 28 by 10 fill.
        p.drawRect(QRect(2, 21, 27, 9));
        p.drawText(QRect(2, 21, 28, 10), Qt::AlignCenter, "AMPM");
        return QCursor(pm, 7, 0);
    }();
    return c;
}

// The mask strips the flag bits above the basic type, so an object passed by reference counts too.
// Empty counts as an object that is not there.
bool isObject(const Variant& v) { return (v.vt() & 0xFFF) == dz::com::VT_DISPATCH || v.vt() == dz::com::VT_EMPTY; }

// Empty and null both turn into an empty reference, which callers read as "none".
DispatchRef objectOf(const Variant& v) {
    if (v.vt() == dz::com::VT_EMPTY || v.vt() == dz::com::VT_NULL) return {};
    return v.toObject();
}

} // namespace

Clock::Clock() : ControlObject(&liveObjects()) {
    hour_.isHour = true;
    // Hand lengths are percentages of the face's radius; drawHand() turns them into pixels.
    hour_.length = 50;
    hour_.setWidth(1);
    minute_.length = 80;
    minute_.setWidth(1);
    // Hour and minute come from one reading of the time; two readings could straddle the change
    // from 10:59 to 11:00 and show 10:00.
    const double now = rt::Now();
    hour_.value = static_cast<std::int16_t>(rt::Hour(now));
    minute_.value = static_cast<std::int16_t>(rt::Minute(now));
}

Clock::~Clock() {
    // Ends the font's notification first: its callback holds this clock and must not outlive it.
    replaceFont({});
    delete widget_.data();
}

dz::com::HRESULT Clock::QueryInterface(const dz::com::Guid& iid, void** out) noexcept {
    if (out && iid == fm::IID_IPersistStreamInit) {
        AddRef();
        *out = static_cast<fm::IPersistStreamInit*>(this);
        return dz::com::S_OK;
    }
    return ControlObject::QueryInterface(iid, out);
}

QWidget* Clock::CreateWidget(QWidget* parent) noexcept {
    try {
        // The widget is made once and moved to the new parent on later calls.
        if (!widget_) widget_ = new ClockWidget(this);
        widget_->setParent(parent);
        widget_->resize(100, 100);
        // Qt hides a widget when its parent changes, so it has to be shown again after each
        // setParent().
        widget_->show();
        return widget_;
    } catch (...) {
        return nullptr;
    }
}

// Given a site while no font is set: the container's font, else our own.
void Clock::SetSite(fm::IControlSite* site) noexcept {
    ControlObject::SetSite(site);
    // A font already set, by the host or from a stream, wins over the container's.
    if (!site || font_) return;
    try {
        Variant ambient = site->Ambient("Font");
        DispatchRef amb = isObject(ambient) ? objectOf(ambient) : DispatchRef();
        if (fm::IFont* f = fm::fontOf(amb)) {
            // The clock keeps a copy of its own, so its font is separate from the object that
            // belongs to the container.
            replaceFont(f->Clone());
        } else {
            fm::FontDesc d;
            d.name = "times new roman";
            d.size = 14;
            d.weight = 700;
            d.italic = true;
            replaceFont(fm::createFont(d));
        }
    } catch (...) {
        replaceFont({}); // no font: drawing uses the device's own
    }
}

void Clock::replaceFont(DispatchRef font) {
    // The cookie belongs to the old font, so the notification is cancelled while font_ still
    // refers to it. After the swap a change inside the new font, such as its size, repaints the
    // clock through the new callback.
    if (fm::IFont* old = fm::fontOf(font_)) old->Unadvise(fontCookie_);
    fontCookie_ = 0;
    font_ = std::move(font);
    if (fm::IFont* f = fm::fontOf(font_)) fontCookie_ = f->Advise([this] { redraw(); });
}

void Clock::redraw() {
    // update() only queues a paint, and several requests may merge into one. The tips and the box
    // therefore keep their former places until the next paint.
    if (widget_) widget_->update();
}

// ---- members

Variant Clock::Font() const { return Variant(font_); }

// An empty value removes the font, and draw() then uses the application's. An object that is not a
// font raises error 13 and leaves the present font in place.
void Clock::setFont(const Variant& font) {
    DispatchRef f = objectOf(font);
    if (!f) {
        replaceFont({});
    } else {
        fm::IFont* i = fm::fontOf(f);
        if (!i) throw dz::com::Error(13, "Dialwick", "Type mismatch");
        replaceFont(i->Clone());
    }
    redraw();
}

Variant Clock::AmPmFont() const { return Variant(amPmFont_); }

void Clock::setAmPmFont(const Variant& font) {
    DispatchRef f = objectOf(font);
    if (!f) return; // none is ignored
    // Keeps the very object handed in, where setFont() keeps a clone.
    amPmFont_ = f;
    redraw();
}

void Clock::setHour(std::int16_t h) {
    // An hour outside 0 to 23 is ignored without an error, an event or a repaint; setMinute() does
    // the same outside 0 to 59.
    if (h < 0 || h > 23) return;
    hour_.value = h;
    fire(2, "TimeHasChanged");
    redraw();
}

void Clock::setMinute(std::int16_t m) {
    if (m < 0 || m > 59) return;
    minute_.value = m;
    fire(2, "TimeHasChanged");
    redraw();
}

Date Clock::Time() const { return Date{TimeOfDay::make(hour_.value, minute_.value).toDate()}; }

// Sets both hands before the single event, so the host does not see a half-changed time as it
// could by putting Hour and then Minute.
void Clock::setTime(Date d) {
    const TimeOfDay t = TimeOfDay::fromDate(d.value);
    hour_.value = t.hour;
    minute_.value = t.minute;
    fire(2, "TimeHasChanged");
    redraw();
}

// If the new minimum lies after the maximum, clamp() raises the maximum to meet it; the time is
// then moved inside the limits.
void Clock::setMinimumTime(Date d) {
    min_ = TimeOfDay::fromDate(d.value);
    clamp();
    redraw();
}

// A maximum before the minimum does not hold: with a minimum of 10:00, putting 09:00 leaves a
// maximum of 10:00.
void Clock::setMaximumTime(Date d) {
    max_ = TimeOfDay::fromDate(d.value);
    clamp();
    redraw();
}

void Clock::SetCurrentTime() {
    const double now = rt::Now();
    hour_.value = static_cast<std::int16_t>(rt::Hour(now));
    minute_.value = static_cast<std::int16_t>(rt::Minute(now));
    fire(2, "TimeHasChanged");
    redraw();
}

// Moves the time by a number of minutes and repaints; unlike the setters it fires no event.
void Clock::AdjustTime(std::int16_t minutes) {
    const TimeOfDay t = TimeOfDay::make(hour_.value, minute_.value).plus(minutes);
    hour_.value = t.hour;
    minute_.value = t.minute;
    redraw();
}

void Clock::setDragHandsEnabled(std::int32_t on) {
    dragHandsEnabled_ = on;
    // Turned off in the middle of a drag: the drag ends as a release would,
    // so that the pointer is not left captured and the host hears the end.
    if (!on && dragged_) {
        // Cleared before the event, so a handler that turns dragging off again finds no drag left
        // to end.
        dragged_ = nullptr;
        fire(2, "TimeHasChanged");
    }
}

// Restores minimum <= maximum, then minimum <= time <= maximum, with the minimum winning a
// conflict. With limits 09:00 and 17:00 a time of 08:40 becomes 09:00 and TimeHasChanged fires; a
// time within the limits fires nothing. The repaint is left to the callers.
void Clock::clamp() {
    if (max_ < min_) max_ = min_;
    const TimeOfDay now = TimeOfDay::make(hour_.value, minute_.value);
    const TimeOfDay* to = now < min_ ? &min_ : max_ < now ? &max_ : nullptr;
    if (!to) return;
    hour_.value = to->hour;
    minute_.value = to->minute;
    fire(2, "TimeHasChanged");
}

// ---- the pointer

void Clock::mouseDown(Point pt) {
    if (!dragHandsEnabled_) return;
    // A press during a drag is taken as one more move of it, and a press inside the AM/PM box
    // picks no hand.
    if (dragged_ || box_.contains(pt.x, pt.y)) {
        mouseMove(pt);
        return;
    }
    // The hand whose tip, as last drawn, lies nearer to the press is picked. On a tie the hour
    // hand is taken, since the comparison is strict.
    const int dm = trigwell::hypotenuse(pt.x - minute_.tip.x, pt.y - minute_.tip.y);
    const int dh = trigwell::hypotenuse(pt.x - hour_.tip.x, pt.y - hour_.tip.y);
    ClockHand* picked = dm < dh ? &minute_ : &hour_;
    // A hand drawn shorter than 4 pixels cannot be taken hold of.
    if (picked->drawnLength < 4) return;
    // The window system keeps the pointer with the window that was pressed
    // until the release, so the drag follows the pointer wherever it goes.
    if (widget_) fm::setPointerPosition(widget_->mapToGlobal(QPoint(picked->tip.x, picked->tip.y)));
    dragged_ = picked;
}

// Without a drag this only chooses the cursor; with one it turns the hand, applies the limits and
// tells the host.
void Clock::mouseMove(Point pt) {
    if (!dragHandsEnabled_) return;
    if (!dragged_) {
        cursor_ = box_.contains(pt.x, pt.y) ? 203 : 0;
        if (widget_) {
            if (cursor_) widget_->setCursor(amPmCursor());
            else widget_->setCursor(Qt::ArrowCursor);
        }
        return;
    }
    bool changed = false;
    if (dragged_ == &hour_) {
        // The hour hand also stands for the minutes gone by, so its drag needs the present minute.
        hour_.dragTo(centre_, pt, minute_.value, &changed);
    } else {
        // The carry takes the hour along when the minute hand passes twelve. Adding 24 keeps the
        // remainder from going negative: hour 0 with a carry of -1 gives 23, and hour 23 with a
        // carry of 1 gives 0.
        const int carry = minute_.dragTo(centre_, pt, 0, &changed);
        hour_.value = static_cast<std::int16_t>((hour_.value + carry + 24) % 24);
    }
    // The paint is only queued, so it will show the time as clamp() leaves it. The event comes
    // last so that its handler reads a time inside the limits.
    if (changed) redraw();
    clamp();
    fire(1, "TimeIsChanging");
}

void Clock::mouseUp(Point pt) {
    if (!dragHandsEnabled_) return;
    // Noted before the last move, which takes in the release point, so that the final time stands
    // when TimeHasChanged fires. A release without a drag only refreshes the cursor.
    const bool wasDragging = dragged_ != nullptr;
    mouseMove(pt);
    if (!wasDragging) return;
    dragged_ = nullptr;
    fire(2, "TimeHasChanged");
}

// ---- drawing

namespace {

QPoint q(Point p) { return {p.x, p.y}; }

// Draws one hand and records its tip and drawn length, which mouseDown() uses to find the hand
// nearest the pointer. The minutes move the hour hand on between two marks; the minute hand passes
// 0.
void drawHand(QPainter& p, ClockHand& h, Point c, int r, int minutes, const QColor& colour) {
    if (h.length < 1 || h.width < 1) return;
    const int a = h.angle(minutes);
    // Percent of the radius, rounded to nearest: 80 percent of 47 is 37.6 and gives 38 pixels.
    h.drawnLength = (h.length * r + 50) / 100;
    h.tip = pointAt(c, h.drawnLength, a);
    p.setPen(QPen(colour, 1));
    // Too thin to have two sides, the hand is drawn as a plain line.
    if (h.halfWidth < 1) {
        p.drawLine(q(c), q(h.tip));
        return;
    }
    // The wide hand is a kite: centre, one shoulder, tip, other shoulder. The shoulders lie nine
    // tenths of the way out, set off to either side by half the width.
    const Point sh = pointAt(c, h.drawnLength * 9 / 10, a);
    const int ox = trigwell::acosb(h.halfWidth, a), oy = trigwell::asinb(h.halfWidth, a);
    QPolygon kite;
    kite << q(c) << QPoint(sh.x - ox, sh.y - oy) << q(h.tip) << QPoint(sh.x + ox, sh.y + oy);
    p.setBrush(colour);
    p.drawPolygon(kite);
    p.setBrush(Qt::NoBrush);
}

} // namespace

void Clock::draw(QPainter& target, const QRect& bounds) {
    const QColor fore = fm::qColor(foreColor_);
    const QColor back = fm::qColor(backColor_);
    // Right and bottom are taken as left plus width and top plus height because QRect's own
    // right() and bottom() are one less.
    const Face f = faceIn(bounds.left(), bounds.top(), bounds.left() + bounds.width(), bounds.top() + bounds.height(),
                          borderWidth_);
    // At least one pixel each way: an image of no size is null and would be taken for a lack of
    // memory.
    QImage img(std::max(1, bounds.width()), std::max(1, bounds.height()), QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) {
        target.drawText(0, target.fontMetrics().ascent(), "Out of memory");
        return;
    }
    if (transparent_) img.fill(Qt::transparent); // what the target shows stays visible round the face
    else img.fill(fm::qColor(fillColour_));
    QPainter p(&img);
    if (fm::IFont* font = fm::fontOf(font_)) p.setFont(fm::toQFont(font->Description()));
    else p.setFont(QApplication::font());
    const QFontMetrics metrics(p.font());

    // From here on coordinates count from the image's corner. The widget draws with bounds that
    // start at (0, 0), so the stored centre, tips and box match the pointer's coordinates.
    const int sl = f.left - bounds.left(), st = f.top - bounds.top();
    const int sr = f.right - bounds.left(), sb = f.bottom - bounds.top();
    const int r = f.radius;
    const Point c{(sl + sr) / 2, (st + sb) / 2};
    centre_ = c;
    radius_ = r;

    // The face: a circle inside the square, its rim drawn inside the frame.
    p.setPen(Qt::NoPen);
    const int bw = std::max(0, borderWidth_);
    if (bw > 0) {
        p.setBrush(fm::qColor(borderColor_));
        p.drawEllipse(QRect(sl, st, sr - sl, sb - st));
    }
    p.setBrush(back);
    // The face covers the border's disc except for a ring bw wide: on a square of 100 with a
    // border of 3, the inner disc is 94 across.
    p.drawEllipse(QRect(sl + bw, st + bw, sr - sl - 2 * bw, sb - st - 2 * bw));
    p.setBrush(Qt::NoBrush);

    // Hour marks and numerals, on the face's colour.
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(back);
    const int tl = tickMarkLength_, tw = tickMarkWidth_;
    static const char* roman[] = {"XII", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
    static const char* arabic[] = {"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    // One wide numeral stands for the whole set in the tests of whether the numerals fit.
    const QString sample = romanNumerals_ ? "VIII" : "10";
    const int sw = metrics.horizontalAdvance(sample), sh = metrics.height();
    // The numerals touch a circle just inside the hour marks: radius 100, indent 2 and marks of 5
    // give 92.
    const int rn = r - numberIndent_ - tl - 1;
    for (int i = 1; i <= 12; ++i) {
        const int b = i % 12;
        // A full turn is 2048 units starting at twelve, so three o'clock is 512; one o'clock is
        // cut down to 170.
        const int a = b * 2048 / 12;
        // A length or width of 0 leaves the marks out.
        if (tw * tl > 0) {
            QPen pen(fore, tw);
            // A flat cap ends the mark exactly at its two points; a square one would lengthen it
            // by half the pen's width at each end.
            pen.setCapStyle(Qt::FlatCap);
            p.setPen(pen);
            p.drawLine(q(pointAt(c, r - 1, a)), q(pointAt(c, r - tl - 1, a)));
        }
        // 2 shows all twelve numerals, 1 only 12, 3, 6 and 9, and 0 none.
        const bool shown = hoursToShow_ == 2 || (hoursToShow_ == 1 && b % 3 == 0);
        if (!shown) continue;
        // When the text is too large for the circle, no numerals are drawn. The next test drops
        // the eight between the quarters sooner: with rn at 40, a text height of 12 passes here
        // (36 < 80) but fails there (84 >= 80), leaving only 12, 3, 6 and 9.
        if (3 * sh >= 2 * rn || sw >= rn) continue;
        if (b % 3 != 0 && (7 * sh >= 2 * rn || 2 * sw > rn)) continue;
        Point pt = pointAt(c, rn, a);
        const QString text = romanNumerals_ ? roman[b] : arabic[b];
        const int txw = metrics.horizontalAdvance(text), txh = metrics.height();
        // Shifts the text so that its outer edge or corner lies on the circle and the rest falls
        // inside. At 3 the middle of the right edge touches it, at 9 the middle of the left; 10
        // and 11 need no shift because their top left corner is already there.
        switch (b) {
        case 0: pt.x -= txw / 2; break;
        case 1: case 2: pt.x -= txw; break;
        case 3: pt.x -= txw, pt.y -= txh / 2; break;
        case 4: case 5: pt.x -= txw, pt.y -= txh; break;
        case 6: pt.x -= txw / 2, pt.y -= txh; break;
        case 7: case 8: pt.y -= txh; break;
        case 9: pt.y -= txh / 2; break;
        default: break;
        }
        p.setPen(fore);
        p.drawText(QRect(pt.x, pt.y, txw, txh), Qt::AlignLeft | Qt::AlignTop, text);
    }

    // The AM/PM box: measured once, with the texts, style and font of the
    // first drawing that shows it.
    if (amPmStyle_ != 0) {
        const int bt = amPmBoxThickness_;
        const int hd = metrics.height();
        // A width of 0 marks a box not yet measured.
        if (box_.width() == 0) {
            // Hours 3 and 15 give a morning and an afternoon text. The box takes the wider, so its
            // size does not change at noon.
            const QString t3 = QString::fromStdString(amPmText(amString_, pmString_, amPmStyle_, 3));
            const QString t15 = QString::fromStdString(amPmText(amString_, pmString_, amPmStyle_, 15));
            const int w = std::max(metrics.horizontalAdvance(t3), metrics.horizontalAdvance(t15));
            // Room for the border plus one pixel of margin on each side: a text 20 wide with
            // thickness 1 gives 24.
            box_ = QRect(0, 0, w + 2 * bt + 2, hd + 2 * bt + 2);
        } else {
            // The shift below is relative, so the box goes back to the origin first; otherwise it
            // would wander further with each paint.
            box_.moveTo(0, 0);
        }
        const QString text = QString::fromStdString(amPmText(amString_, pmString_, amPmStyle_, hour_.value));
        // Half the room left between centre and marks moves the box down. With radius 100, marks
        // of 5, a text height of 16 and a box of 20 it is 57 / 2 = 28. On a small clock it is 0
        // and the box sits on the centre.
        int off = (r - tl - hd - box_.height() - 2) / 2;
        if (off < 0) off = 0;
        box_.translate(c.x - box_.width() / 2, c.y + off - box_.height() / 2);
        p.setPen(Qt::NoPen);
        if (bt > 0) p.fillRect(box_, fore);
        // The thickness may be put as a negative number; it counts as 0 here so that the fill does
        // not spill over the box.
        p.fillRect(box_.adjusted(std::max(0, bt), std::max(0, bt), -std::max(0, bt), -std::max(0, bt)),
                   fm::qColor(amPmBackColour_));
        p.setBackground(fm::qColor(amPmBackColour_));
        p.setPen(fore);
        // Text drawn at a point stands on its baseline, hence the ascent added to the top.
        p.drawText(QPoint(box_.left() + bt + 1, box_.top() + bt + 1 + metrics.ascent()), text);
    } else {
        // Forgets the size as well, so the box is measured afresh when a style is next drawn. An
        // empty box contains no point, which keeps the pointer code from finding it.
        box_ = QRect();
    }
    p.setBackgroundMode(Qt::TransparentMode);

    // The hands, the minute hand on top.
    drawHand(p, hour_, c, r, minute_.value, fore);
    drawHand(p, minute_, c, r, 0, fore);
    // Painting on the image is finished before the image is copied to the target.
    p.end();
    target.drawImage(bounds.topLeft(), img);
}

// ---- the saved stream

namespace {

// One saved property: its number in the member table and the type tag written before its value (2
// for 16 bits, 3 and 19 for 32, 8 for text, 9 for an object). The stream holds tags but no
// numbers, so the order of the entries is part of the format, and moving one would send old values
// to other properties.
struct Entry {
    dz::com::DispId id;
    std::uint16_t vt;
};
// The saved properties, in their order.
constexpr Entry kEntries[] = {
    {-505, 3}, {1, 3},   {28, 3},  {30, 3},  {2, 2},    {5, 2},    {6, 2},  {8, 2},
    {9, 2},    {10, 2},  {11, 8},  {12, 8},  {13, 2},   {14, 2},   {15, 2}, {16, 2},
    {-501, 19}, {-513, 19}, {3, 19}, {4, 19}, {29, 19}, {-512, 9}, {7, 9},
};
constexpr std::uint16_t VT_UI4 = 19;

// Written field by field in the layout that Load() takes apart again.
void putGuid(StreamWriter& w, const dz::com::Guid& g) {
    w.u32(g.data1);
    w.u16(g.data2);
    w.u16(g.data3);
    for (std::uint8_t b : g.data4) w.bytes.push_back(b);
}

} // namespace

dz::com::HRESULT Clock::Save(std::vector<std::uint8_t>& bytes) noexcept {
    try {
        StreamWriter w;
        w.u32(kStreamVersion);
        w.u32(extentWidth_);
        w.u32(extentHeight_);
        for (const Entry& e : kEntries) {
            std::vector<Variant> none;
            Variant v;
            dz::com::ExcepInfo ex;
            // Reads through the member table, so the stream holds what a host would get.
            if (dz::com::FAILED(Invoke(e.id, dz::com::DISPATCH_PROPERTYGET, none, &v, &ex))) return dz::com::E_FAIL;
            w.u16(e.vt);
            switch (e.vt) {
            case 2: w.u16(static_cast<std::uint16_t>(v.toInt16())); break;
            case 3:
            case VT_UI4: w.u32(static_cast<std::uint32_t>(v.toInt32())); break;
            case 8: w.text(v.toString()); break;
            case 9: {
                fm::IFont* f = fm::fontOf(objectOf(v));
                if (!f) {
                    // Sixteen zero bytes, a null class id, stand for no font; Load() recognises
                    // them and reads no font data after them.
                    for (int i = 0; i < 16; ++i) w.bytes.push_back(0);
                } else {
                    putGuid(w, fm::CLSID_StdFont);
                    w.raw(f->Save());
                }
                break;
            }
            }
        }
        // The caller's buffer is replaced only once everything has been written; a failure leaves
        // it as it was.
        bytes = std::move(w.bytes);
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

dz::com::HRESULT Clock::Load(const std::vector<std::uint8_t>& bytes) noexcept {
    try {
        StreamReader r(bytes);
        std::uint32_t version, w, h;
        // Older versions and the present one are accepted, newer ones refused.
        if (!r.u32(version) || version > kStreamVersion) return dz::com::E_FAIL;
        if (!r.u32(w) || !r.u32(h)) return dz::com::E_FAIL;
        extentWidth_ = w;
        extentHeight_ = h;
        for (const Entry& e : kEntries) {
            std::uint16_t vt;
            if (!r.u16(vt)) return dz::com::E_FAIL;
            Variant v;
            // The tag in the stream decides how many bytes are read, while the position in the
            // table decides which property receives the value.
            switch (vt) {
            case 2: {
                std::uint16_t x;
                if (!r.u16(x)) return dz::com::E_FAIL;
                v = Variant(static_cast<std::int16_t>(x));
                break;
            }
            case 3:
            case VT_UI4: {
                std::uint32_t x;
                if (!r.u32(x)) return dz::com::E_FAIL;
                v = Variant(static_cast<std::int32_t>(x));
                break;
            }
            case 8: {
                std::string s;
                if (!r.text(s)) return dz::com::E_FAIL;
                v = Variant(s);
                break;
            }
            case 9: {
                std::vector<std::uint8_t> g;
                if (!r.raw(16, g)) return dz::com::E_FAIL;
                dz::com::Guid id;
                // Lowest byte first: 01 02 03 04 gives 0x04030201. The top byte is widened to
                // unsigned before the shift, since 128 or more shifted by 24 does not fit a signed
                // int.
                id.data1 = g[0] | (g[1] << 8) | (g[2] << 16) | (std::uint32_t(g[3]) << 24);
                id.data2 = static_cast<std::uint16_t>(g[4] | (g[5] << 8));
                id.data3 = static_cast<std::uint16_t>(g[6] | (g[7] << 8));
                std::memcpy(id.data4.data(), g.data() + 8, 8);
                if (id.isNull()) {
                    v = Variant(DispatchRef());
                } else {
                    if (id != fm::CLSID_StdFont) return dz::com::E_FAIL;
                    std::size_t used = 0;
                    // The font is read straight from the whole buffer at the reader's position.
                    // The reader must then skip the bytes used, or the next tag would be read from
                    // the middle of the font.
                    auto d = fm::loadFont(bytes, r.at(), &used);
                    if (!d) return dz::com::E_FAIL;
                    r.skip(used);
                    v = Variant(fm::createFont(*d));
                }
                break;
            }
            default: return dz::com::E_FAIL; // a type this stream never holds
            }
            std::vector<Variant> args{v};
            dz::com::ExcepInfo ex;
            // An object is put by reference, as COM distinguishes it from a plain value.
            const std::uint16_t flags = vt == 9 ? dz::com::DISPATCH_PROPERTYPUTREF : dz::com::DISPATCH_PROPERTYPUT;
            // Values take effect one by one, so those already put stay when a later one fails. A
            // number that fails its property's range test is merely ignored and loading goes on.
            if (dz::com::FAILED(Invoke(e.id, flags, args, nullptr, &ex))) return dz::com::E_FAIL;
        }
        return dz::com::S_OK;
    } catch (...) {
        return dz::com::E_FAIL;
    }
}

// ---- the member table

const dz::com::ClassMembers<Clock>& Clock::members() {
    using C = Clock;
    using dz::com::detail::checkCount;
    using Args = std::vector<Variant>;
    // Built on first use and shared by all clocks: the entries hold pointers to members and
    // receive the clock to work on with each call.
    static const auto m = [] {
        dz::com::ClassMembers<C> t("Clock", "Dialwick");
        t.interfaces({dz::com::Guid::fromString(kClockIid)});
        // A stored value with a test: the put is ignored when the test fails.
        auto int16Prop = [&t](const char* name, dz::com::DispId id, std::int16_t C::*field, auto ok) {
            t.rawGet(name, id, [field](C& s, Args& a) {
                checkCount(a, 0);
                return Variant(s.*field);
            });
            t.rawPut(name, id, [field, ok](C& s, Args& a) {
                checkCount(a, 1);
                const std::int16_t v = a[0].toInt16();
                if (ok(v)) {
                    s.*field = v;
                    s.redraw();
                }
                return Variant();
            });
        };
        // These have no range test: flags, colours and the border width are stored as given.
        auto int32Prop = [&t](const char* name, dz::com::DispId id, std::int32_t C::*field, bool redraw) {
            t.rawGet(name, id, [field](C& s, Args& a) {
                checkCount(a, 0);
                return Variant(s.*field);
            });
            t.rawPut(name, id, [field, redraw](C& s, Args& a) {
                checkCount(a, 1);
                s.*field = a[0].toInt32();
                if (redraw) s.redraw();
                return Variant();
            });
        };
        // One pair of entries serves either measure of a hand. Length is a percentage from 0 to
        // 100; width has only an upper bound of 200.
        auto handProp = [&t](const char* name, dz::com::DispId id, ClockHand C::*hand, bool width) {
            t.rawGet(name, id, [hand, width](C& s, Args& a) {
                checkCount(a, 0);
                return Variant(width ? (s.*hand).width : (s.*hand).length);
            });
            t.rawPut(name, id, [hand, width](C& s, Args& a) {
                checkCount(a, 1);
                const std::int16_t v = a[0].toInt16();
                if (width ? v <= 200 : (v >= 0 && v <= 100)) {
                    // Width goes through setWidth() because drawHand() works from halfWidth as
                    // well as width.
                    if (width) (s.*hand).setWidth(v);
                    else (s.*hand).length = v;
                    s.redraw();
                }
                return Variant();
            });
        };
        // Changes the hour or the minute of a limit and applies the limits at once. With limits
        // 09:00 and 17:00, putting MinimumHour to 18 also moves the maximum to 18:00, so the order
        // of a host's puts matters.
        auto limitPart = [&t](const char* name, dz::com::DispId id, TimeOfDay C::*limit, bool hour) {
            t.rawGet(name, id, [limit, hour](C& s, Args& a) {
                checkCount(a, 0);
                return Variant(hour ? (s.*limit).hour : (s.*limit).minute);
            });
            t.rawPut(name, id, [limit, hour](C& s, Args& a) {
                checkCount(a, 1);
                const std::int16_t v = a[0].toInt16();
                if (v >= 0 && v <= (hour ? 23 : 59)) {
                    (hour ? (s.*limit).hour : (s.*limit).minute) = v;
                    s.clamp();
                    s.redraw();
                }
                return Variant();
            });
        };
        auto any = [](std::int16_t) { return true; };
        auto nonNegative = [](std::int16_t v) { return v >= 0; };

        // The negative numbers are COM's stock ones for common properties. The numbers are what
        // hosts and kEntries refer to, so they must stay as they are.
        int32Prop("BackColor", -501, &C::backColor_, true);
        int32Prop("BorderColor", -503, &C::borderColor_, true);
        int32Prop("BorderWidth", -505, &C::borderWidth_, true);
        t.rawGet("Font", -512, [](C& s, Args& a) {
            checkCount(a, 0);
            return s.Font();
        });
        t.rawPut("Font", -512, [](C& s, Args& a) {
            checkCount(a, 1);
            s.setFont(a[0]);
            return Variant();
        });
        int32Prop("ForeColor", -513, &C::foreColor_, true);
        int32Prop("RomanNumerals", 1, &C::romanNumerals_, true);
        int16Prop("TickMarkLength", 2, &C::tickMarkLength_, nonNegative);
        int32Prop("ActiveBackColour", 3, &C::activeBackColour_, true);
        int32Prop("AmPmBackColour", 4, &C::amPmBackColour_, true);
        int16Prop("TickMarkWidth", 5, &C::tickMarkWidth_, nonNegative);
        int16Prop("AmPmStyle", 6, &C::amPmStyle_, [](std::int16_t v) { return v >= 0 && v <= 4; });
        t.rawGet("AmPmFont", 7, [](C& s, Args& a) {
            checkCount(a, 0);
            return s.AmPmFont();
        });
        t.rawPut("AmPmFont", 7, [](C& s, Args& a) {
            checkCount(a, 1);
            s.setAmPmFont(a[0]);
            return Variant();
        });
        int16Prop("HoursToShow", 8, &C::hoursToShow_, [](std::int16_t v) { return v >= 0 && v <= 2; });
        int16Prop("AmPmBoxThickness", 9, &C::amPmBoxThickness_, any);
        int16Prop("NumberIndent", 10, &C::numberIndent_, nonNegative);
        for (auto [text, textId, textField] :
             {std::tuple{"AmString", 11, &C::amString_}, std::tuple{"PmString", 12, &C::pmString_}}) {
            const char* name = text;
            const dz::com::DispId id = textId;
            // A plain copy, because before C++20 a lambda cannot capture a structured binding.
            std::string C::*field = textField;
            t.rawGet(name, id, [field](C& s, Args& a) {
                checkCount(a, 0);
                return Variant(s.*field);
            });
            t.rawPut(name, id, [field](C& s, Args& a) {
                checkCount(a, 1);
                s.*field = a[0].toString();
                s.redraw();
                return Variant();
            });
        }
        handProp("HourHandLength", 13, &C::hour_, false);
        handProp("HourHandWidth", 14, &C::hour_, true);
        handProp("MinuteHandLength", 15, &C::minute_, false);
        handProp("MinuteHandWidth", 16, &C::minute_, true);
        t.rawGet("Hour", 17, [](C& s, Args& a) {
            checkCount(a, 0);
            return Variant(s.hour_.value);
        });
        t.letter("Hour", 17, &C::setHour);
        t.rawGet("Minute", 18, [](C& s, Args& a) {
            checkCount(a, 0);
            return Variant(s.minute_.value);
        });
        t.letter("Minute", 18, &C::setMinute);
        t.getter("Time", 19, &C::Time).letter("Time", 19, &C::setTime);
        t.getter("MinimumTime", 20, &C::MinimumTime).letter("MinimumTime", 20, &C::setMinimumTime);
        t.getter("MaximumTime", 21, &C::MaximumTime).letter("MaximumTime", 21, &C::setMaximumTime);
        limitPart("MaximumHour", 22, &C::max_, true);
        limitPart("MinimumHour", 23, &C::min_, true);
        limitPart("MaximumMinute", 24, &C::max_, false);
        limitPart("MinimumMinute", 25, &C::min_, false);
        t.method("SetCurrentTime", 26, &C::SetCurrentTime);
        t.method("AdjustTime", 27, &C::AdjustTime);
        int32Prop("Transparent", 28, &C::transparent_, true);
        int32Prop("FillColour", 29, &C::fillColour_, true);
        t.rawGet("DragHandsEnabled", 30, [](C& s, Args& a) {
            checkCount(a, 0);
            return Variant(s.dragHandsEnabled_);
        });
        // The put goes through the setter and not straight to the field, so that turning dragging
        // off also ends a drag in progress.
        t.letter("DragHandsEnabled", 30, &C::setDragHandsEnabled);
        return t;
    }();
    return m;
}

} // namespace dialwick
