// Reading and writing one flipchart file, each beside the raw cost of the same
// bytes in the same run: reading the file, and pugixml parsing it. Reads
// also report their peak memory as a multiple of the file's size
// ("peak_x_file"), counted by allocation.

#include "bench/BenchData.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/FileIdentity.h"
#include "tests/support/AllocationCounter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QString path;

    explicit Fixture(int cards)
    {
        path = dir.filePath(QStringLiteral("bench.xml"));
        FlipchartWriter::save(path, BenchData::flipchart(path, QStringLiteral("Bench"), cards),
                              QStringLiteral("OrvaVuzode"));
    }
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void BM_RawRead(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(readAll(fixture.path));
    state.SetBytesProcessed(state.iterations() * QFile(fixture.path).size());
}

void BM_PugixmlParse(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(fixture.path.toLocal8Bit().constData()));
    }
    state.SetBytesProcessed(state.iterations() * QFile(fixture.path).size());
}

// The hash that the read records to notice changes made outside.
void BM_ContentHash(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    const QByteArray bytes = readAll(fixture.path);
    for (auto _ : state)
        benchmark::DoNotOptimize(FileIdentity::hash(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ReadFlipchart(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        const AllocationCounter::Scope scope;
        const FlipchartData data = FlipchartData::readFile(fixture.path);
        benchmark::DoNotOptimize(data.isValidFor(fixture.path));
        peak = scope.peakAboveStart();
    }
    const qint64 size = QFile(fixture.path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["peak_x_file"] = double(peak) / double(size);
}

// One card of 16 MB of text, the shape of the largest files the limit admits.
void BM_ReadOneLargeCard(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    FlipchartData data = BenchData::flipchart(path, QStringLiteral("Large"), 1);
    data.Cards[0].Content = QStringLiteral("{\\rtf1 ") + QString(16'000'000, u'x') + u'}';
    FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));
    std::size_t peak = 0;
    for (auto _ : state) {
        const AllocationCounter::Scope scope;
        benchmark::DoNotOptimize(FlipchartData::readFile(path).Cards.size());
        peak = scope.peakAboveStart();
    }
    const qint64 size = QFile(path).size();
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["file_MB"] = double(size) / 1e6;
    state.counters["peak_x_file"] = double(peak) / double(size);
}

void BM_WriteFlipchart(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    const FlipchartData data = FlipchartData::readFile(fixture.path);
    for (auto _ : state)
        FlipchartWriter::save(fixture.path, data, QStringLiteral("OrvaVuzode"));
    state.SetBytesProcessed(state.iterations() * QFile(fixture.path).size());
}

} // namespace

BENCHMARK(BM_RawRead)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentHash)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneLargeCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
