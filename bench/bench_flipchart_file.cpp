// Reading and writing one flipchart file, each beside the raw cost of the same
// bytes in the same run: reading the file, and pugixml parsing it.

#include "bench/BenchData.h"
#include "flipchart/FlipchartWriter.h"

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

void BM_ReadFlipchart(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    for (auto _ : state) {
        const FlipchartData data = FlipchartData::readFile(fixture.path);
        benchmark::DoNotOptimize(data.isValidFor(fixture.path));
    }
    state.SetBytesProcessed(state.iterations() * QFile(fixture.path).size());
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
BENCHMARK(BM_ReadFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
