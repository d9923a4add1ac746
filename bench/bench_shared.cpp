// What following a shared data directory costs, beside what the program did
// anyway, in the same run: the look at the file before a save beside the
// save itself; the watcher's start and one look at 2,000 flipcharts beside
// start-up on them; and the reload of the one flipchart another machine
// changed beside a look that finds nothing.

#include "bench/BenchMain.h"
#include "app/LiveFlipcharts.h"
#include "app/OrvaMain.h"
#include "bench/BenchData.h"
#include "flipchart/FlipchartReader.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "flipchartview/SaveCheck.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct SaveFixture {
    QTemporaryDir dir;
    QString path;
    FlipchartData data;
    FileIdentity identity;

    explicit SaveFixture(int cards)
        : path(dir.filePath(QStringLiteral("Chart.xml")))
        , data(BenchData::flipchart(path, QStringLiteral("Chart"), cards))
    {
        FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));
        identity = FlipchartReader::readFileWithIdentity(path).identity;
    }
};

// The save as it was: the writer with the identity of the last read.
void BM_SaveAsBefore(benchmark::State& state)
{
    SaveFixture fixture(int(state.range(0)));
    for (auto _ : state)
        fixture.identity = FlipchartWriter::save(fixture.path, fixture.data, QStringLiteral("OrvaVuzode"),
                                                 fixture.identity);
}

// The save now: the look at the file, then the writer that looks again just
// before the rename.
void BM_SaveWithCheck(benchmark::State& state)
{
    SaveFixture fixture(int(state.range(0)));
    for (auto _ : state) {
        const SavePlan plan =
            SaveCheck::prepare(nullptr, fixture.path, fixture.data.Title, fixture.data, fixture.identity, fixture.data);
        fixture.identity = FlipchartWriter::saveIfUnchanged(fixture.path, plan.flipchart, QStringLiteral("OrvaVuzode"),
                                                            plan.expected);
    }
}

// The look alone, at a file that did not change: what every save adds.
void BM_LookBeforeSave(benchmark::State& state)
{
    SaveFixture fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            SaveCheck::prepare(nullptr, fixture.path, fixture.data.Title, fixture.data, fixture.identity, fixture.data));
}

// 2,000 flipcharts of 5 cards.
const QString& bigDirectoryProgram()
{
    static QTemporaryDir dir;
    static QString program;
    if (program.isEmpty()) {
        for (int i = 0; i < 2000; ++i) {
            const QString path = dir.filePath(QStringLiteral("F%1.xml").arg(i, 5, 10, QLatin1Char('0')));
            FlipchartWriter::save(path, BenchData::flipchart(path, QStringLiteral("Flipchart %1").arg(i), 5),
                                  QStringLiteral("OrvaVuzode"));
        }
        program = dir.filePath(QStringLiteral("OrvaVuzode"));
    }
    return program;
}

// Start-up (which now starts the watcher) beside starting a second watcher
// on the same window and taking one look: the watcher's share of start-up,
// and what every poll costs.
void BM_StartUpAndWatcher2000(benchmark::State& state)
{
    const QString& program = bigDirectoryProgram(); // made before anything is timed
    double startUp = 0;
    double watcherStart = 0;
    double look = 0;
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<TFrmOrvaMain>(dialogs, program);
        window->show();
        startUp += timer.nsecsElapsed() / 1e9;
        timer.restart();
        LiveFlipcharts live(*window, dialogs);
        watcherStart += timer.nsecsElapsed() / 1e9;
        timer.restart();
        live.refresh();
        look += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["startup_ms"] = 1000 * startUp / n;
    state.counters["watcher_start_ms"] = 1000 * watcherStart / n;
    state.counters["one_look_ms"] = 1000 * look / n;
    state.counters["watcher_share_of_startup"] = watcherStart / startUp;
}

// One flipchart of the 2,000 changed on disk: the look that reloads it,
// beside a look that finds nothing changed. Only that flipchart is read.
void BM_ReloadOneOf2000(benchmark::State& state)
{
    ScriptedDialogs dialogs;
    auto window = std::make_unique<TFrmOrvaMain>(dialogs, bigDirectoryProgram());
    window->show();
    LiveFlipcharts live(*window, dialogs);
    TframModule* changing = window->moduleAt(1000);
    const TCard* untouched = window->moduleAt(0)->cardAt(0);
    double reload = 0;
    double idle = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        FlipchartData data = changing->flipchartData();
        data.Cards[2].Content = QStringLiteral("{\\rtf1 Changed elsewhere %1\\par}").arg(++round);
        FlipchartWriter::save(changing->FileName, data, QStringLiteral("OrvaVuzode"));
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        live.refresh();
        reload += timer.nsecsElapsed() / 1e9;
        timer.restart();
        live.refresh();
        idle += timer.nsecsElapsed() / 1e9;
    }
    if (!changing->cardAt(2)->Content.contains(QStringLiteral("Changed elsewhere")) || window->moduleAt(0)->cardAt(0) != untouched)
        state.SkipWithError("the reload did not take the change, or touched another flipchart");
    state.counters["reload_look_ms"] = 1000 * reload / double(state.iterations());
    state.counters["idle_look_ms"] = 1000 * idle / double(state.iterations());
}

} // namespace

BENCHMARK(BM_SaveAsBefore)->Unit(benchmark::kMicrosecond)->Arg(50)->Arg(5000);
BENCHMARK(BM_SaveWithCheck)->Unit(benchmark::kMicrosecond)->Arg(50)->Arg(5000);
BENCHMARK(BM_LookBeforeSave)->Unit(benchmark::kMicrosecond)->Arg(50)->Arg(5000);
BENCHMARK(BM_StartUpAndWatcher2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReloadOneOf2000)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QApplication application(argc, argv);
    return BenchMain::run(argc, argv);
}
