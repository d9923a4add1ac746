// Reading and writing one flipchart file, each beside the raw cost of the same
// bytes in the same run: reading the file, and pugixml parsing it. Reads
// also report their peak memory as a multiple of the file's size
// ("peak_x_file"), counted by allocation; a save is set beside pugixml
// serialising and writing the same document.

#include "bench/BenchData.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/FileIdentity.h"
#include "tests/support/AllocationCounter.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <cstdio>
#include <unistd.h>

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

// The baseline of a save: pugixml serialising the same document and writing
// it to a file, flushed to the disk as our save flushes it before its rename.
void BM_PugixmlWrite(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    pugi::xml_document document;
    document.load_file(fixture.path.toLocal8Bit().constData());
    const QString copy = fixture.dir.filePath(QStringLiteral("copy.xml"));
    for (auto _ : state) {
        document.save_file(copy.toLocal8Bit().constData(), "", pugi::format_raw);
        QFile written(copy);
        written.open(QIODevice::ReadWrite);
        ::fsync(written.handle());
    }
    state.SetBytesProcessed(state.iterations() * QFile(copy).size());
}

// The same written as safely as our save writes: to a temporary file that is
// flushed and renamed over the old one, then the directory flushed.
void BM_PugixmlWriteReplacing(benchmark::State& state)
{
    const Fixture fixture(int(state.range(0)));
    pugi::xml_document document;
    document.load_file(fixture.path.toLocal8Bit().constData());
    const QByteArray temporary = fixture.dir.filePath(QStringLiteral("copy.tmp")).toLocal8Bit();
    const QByteArray target = fixture.dir.filePath(QStringLiteral("copy.xml")).toLocal8Bit();
    for (auto _ : state) {
        document.save_file(temporary.constData(), "", pugi::format_raw);
        QFile written(QString::fromLocal8Bit(temporary));
        written.open(QIODevice::ReadWrite);
        ::fsync(written.handle());
        written.close();
        std::rename(temporary.constData(), target.constData());
        QFile directory(fixture.dir.path());
        directory.open(QIODevice::ReadOnly);
        ::fsync(directory.handle());
    }
    state.SetBytesProcessed(state.iterations() * QFile(QString::fromLocal8Bit(target)).size());
}

} // namespace

BENCHMARK(BM_RawRead)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParse)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ContentHash)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadOneLargeCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFlipchart)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlWrite)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlWriteReplacing)->Arg(50)->Arg(5000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
