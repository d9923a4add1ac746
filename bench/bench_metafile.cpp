// Drawing metafile clip art: a hostile picture of a thousand lines, each as
// wide as the picture and mixed in with XOR, as it was drawn before (at up to
// 4096 pixels a side, without a work budget) and as a card now draws it (at
// the size it shows, within the budget), beside a plain clip-art picture
// drawn the same ways. The counters give the work done: records played and
// millions of pixels painted.

#include "bench/BenchMain.h"
#include "pictures/MetafilePlayer.h"
#include "tests/pictures/MetafileBuilder.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <limits>

namespace {

QByteArray hostile()
{
    return MetafileBuilder::wideXorLines(1000, 4096);
}

QByteArray plainClipArt()
{
    MetafileBuilder builder = MetafileBuilder::placeableWmf(QRect(0, 0, 2000, 1500), 96);
    builder.selectObject(builder.createBrush(0, QColor(0, 128, 0)));
    for (int i = 0; i < 200; ++i)
        builder.ellipse(QRect(i * 9, i * 6, 200, 150));
    return builder.bytes();
}

MetafileLimits unlimited()
{
    MetafileLimits limits;
    limits.records = std::numeric_limits<qint64>::max();
    limits.paintedAreaPerPictureArea = 1e18;
    limits.minPaintedArea = limits.maxPaintedArea = std::numeric_limits<qint64>::max();
    limits.milliseconds = std::numeric_limits<qint64>::max();
    return limits;
}

void draw(benchmark::State& state, const QByteArray& bytes, QSize size, const MetafileLimits& limits)
{
    MetafilePlayer::Drawing drawing;
    for (auto _ : state)
        drawing = MetafilePlayer::draw(bytes, size, limits);
    state.counters["records"] = double(drawing.records);
    state.counters["painted_Mpx"] = double(drawing.paintedArea) / 1e6;
    state.counters["complete"] = drawing.complete() ? 1 : 0;
    state.SetLabel(drawing.complete() ? "whole" : drawing.stoppedBecause.toStdString());
}

// Before: at up to 4096 pixels a side, no budget.
void BM_HostileBefore(benchmark::State& state)
{
    draw(state, hostile(), QSize(4096, 4096), unlimited());
}

// Now: at the size the card shows it (its picture area is 218 pixels high), within the budget.
void BM_HostileOnACard(benchmark::State& state)
{
    draw(state, hostile(), QSize(4096, 218), MetafileLimits());
}

// Now, when a caller gives no size: at up to 4096 pixels a side, within the budget.
void BM_HostileAtFullSize(benchmark::State& state)
{
    draw(state, hostile(), QSize(4096, 4096), MetafileLimits());
}

void BM_ClipArtBefore(benchmark::State& state)
{
    draw(state, plainClipArt(), QSize(4096, 4096), unlimited());
}

void BM_ClipArtOnACard(benchmark::State& state)
{
    draw(state, plainClipArt(), QSize(4096, 218), MetafileLimits());
}

} // namespace

BENCHMARK(BM_HostileBefore)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileOnACard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileAtFullSize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipArtBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipArtOnACard)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QGuiApplication application(argc, argv);
    return BenchMain::run(argc, argv);
}
