// Start-up on a big data directory: from constructing the main window to the
// first card displayed, beside the raw cost of reading and parsing the same
// files with pugixml in the same run. Peak memory is reported too.

#include "app/OrvaMain.h"
#include "bench/BenchData.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <pugixml.hpp>
#include <sys/resource.h>

namespace {

// 200 flipcharts of 50 cards and one of 5,000.
struct DataDirectory {
    QTemporaryDir dir;
    QStringList files;

    DataDirectory()
    {
        auto add = [this](const QString& name, int cards) {
            const QString path = dir.filePath(name);
            FlipchartWriter::save(path, BenchData::flipchart(path, name.chopped(4), cards),
                                  QStringLiteral("OrvaVuzode"));
            files << path;
        };
        for (int i = 0; i < 200; ++i)
            add(QStringLiteral("Flipchart%1.xml").arg(i, 3, 10, QLatin1Char('0')), 50);
        add(QStringLiteral("Zlarge.xml"), 5000);
    }
};

const DataDirectory& dataDirectory()
{
    static const DataDirectory instance;
    return instance;
}

qint64 totalBytes()
{
    qint64 bytes = 0;
    for (const QString& path : dataDirectory().files)
        bytes += QFile(path).size();
    return bytes;
}

void reportPeakMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void BM_ReadAndParseBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        for (const QString& path : dataDirectory().files) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            QByteArray bytes = file.readAll();
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_buffer_inplace(bytes.data(), size_t(bytes.size())));
        }
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
    reportPeakMemory(state);
}

void BM_StartUpToFirstCard(benchmark::State& state)
{
    const QString program = dataDirectory().dir.filePath(QStringLiteral("OrvaVuzode"));
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        auto window = std::make_unique<TFrmOrvaMain>(dialogs, program);
        window->show(); // the first show opens every flipchart and shows the first card
        benchmark::DoNotOptimize(window->pgMain());
        state.PauseTiming();
        if (window->programEnded())
            state.SkipWithError("no flipchart loaded");
        window.reset(); // closing the program is not part of starting it
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
    reportPeakMemory(state);
}

// Data directories of n flipcharts of 5 cards each, made once per n.
const QStringList& smallFlipcharts(int n)
{
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, QStringList>> made;
    auto& [dir, files] = made[n];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < n; ++i) {
            const QString path = dir->filePath(QStringLiteral("F%1.xml").arg(i, 5, 10, QLatin1Char('0')));
            FlipchartWriter::save(path, BenchData::flipchart(path, QStringLiteral("Flipchart %1").arg(i), 5),
                                  QStringLiteral("OrvaVuzode"));
            files << path;
        }
    }
    return files;
}

double parseSeconds(const QStringList& files)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : files) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer_inplace(bytes.data(), size_t(bytes.size())));
    }
    return timer.nsecsElapsed() / 1e9;
}

// Start-up at 250, 500, 1,000 and 2,000 flipcharts, each beside reading and
// parsing the same files in the same run: a constant ratio is linear
// start-up, a ratio that doubles with n is a quadratic step.
void BM_StartUpScaling(benchmark::State& state)
{
    const QStringList& files = smallFlipcharts(int(state.range(0)));
    const QString program = QFileInfo(files.first()).dir().filePath(QStringLiteral("OrvaVuzode"));
    double startUp = 0;
    double parse = 0;
    for (auto _ : state) {
        state.PauseTiming();
        parse += parseSeconds(files);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ScriptedDialogs dialogs;
        auto window = std::make_unique<TFrmOrvaMain>(dialogs, program);
        window->show();
        benchmark::DoNotOptimize(window->pgMain());
        startUp += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["ratio_to_parse"] = startUp / parse;
}

} // namespace

BENCHMARK(BM_ReadAndParseBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpToFirstCard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpScaling)->Unit(benchmark::kMillisecond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    dataDirectory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
