// Drawing the clock 10,000 times at 300 x 300 into a picture, beside the
// same shapes (face, rim, twelve marks, four numerals, the AM/PM box and two
// hands) drawn bare with QPainter straight onto the picture.
#include "Dialwick/Clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

constexpr int kDrawings = 10000;
constexpr int kSize = 300;

void ClockDrawing(benchmark::State& state) {
    // One clock serves every drawing and is made before the loop, so neither its creation nor the
    // two property calls are timed.
    auto clock = dz::com::makeObject<dialwick::Clock>();
    dz::com::Object o{dz::com::DispatchRef(clock.get())};
    o.let("HourHandWidth", dz::com::Variant(std::int16_t(5)));
    o.let("MinuteHandWidth", dz::com::Variant(std::int16_t(3)));
    QImage target(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    int minute = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDrawings; ++i) {
            // The minute is written straight to the field, so no call by name is timed. It runs
            // from 1 to 59, then 0, and carries over between batches: 10,000 drawings end on
            // minute 40, so the second batch starts at 41.
            clock->minute_.value = static_cast<std::int16_t>(minute = (minute + 1) % 60);
            clock->draw(p, QRect(0, 0, kSize, kSize));
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}

void BareShapes(benchmark::State& state) {
    QImage target(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&target);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    int minute = 0;
    for (auto _ : state) {
        for (int i = 0; i < kDrawings; ++i) {
            minute = (minute + 1) % 60;
            target.fill(Qt::transparent);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(127, 0, 0));
            // The rim is what the white disc leaves of the red one: 300 wide against 298, a ring
            // one pixel thick.
            p.drawEllipse(QRect(0, 0, kSize, kSize));
            p.setBrush(Qt::white);
            p.drawEllipse(QRect(1, 1, kSize - 2, kSize - 2));
            p.setPen(QPen(Qt::black, 1));
            for (int h = 0; h < 12; ++h) {
                // Angles run clockwise from twelve, and the cosine is negated because y grows
                // downwards: h = 3 gives pi / 2, a mark from 149 to 147 right of the centre.
                const double a = h * std::numbers::pi / 6;
                p.drawLine(c + QPointF(149 * std::sin(a), -149 * std::cos(a)), c + QPointF(147 * std::sin(a), -147 * std::cos(a)));
            }
            p.drawText(QPointF(145, 20), "12");
            p.drawText(QPointF(280, 155), "3");
            p.drawText(QPointF(147, 290), "6");
            p.drawText(QPointF(10, 155), "9");
            p.fillRect(QRect(130, 170, 40, 20), Qt::black);
            p.fillRect(QRect(131, 171, 38, 18), Qt::white);
            p.drawText(QPointF(135, 185), "AM");
            const double m = minute * std::numbers::pi / 30;
            p.setBrush(Qt::black);
            // From the centre out to two shoulders at 110 and a tip at 120; at minute 0 the
            // shoulders lie 2 left and 2 right of the tip.
            p.drawPolygon(QPolygonF({c, c + QPointF(110 * std::sin(m) - 2, -110 * std::cos(m)),
                                     c + QPointF(120 * std::sin(m), -120 * std::cos(m)),
                                     c + QPointF(110 * std::sin(m) + 2, -110 * std::cos(m))}));
            p.drawLine(c, c + QPointF(75, 20));
        }
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * kDrawings);
}

BENCHMARK(ClockDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BareShapes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plug-in while it is constructed. A
    // value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication has by now taken its own options out of argc and argv, so the benchmark library
    // parses what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
