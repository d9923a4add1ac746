// Start-up on a big data directory: from constructing the main window to the
// first paint of the first card's text, beside the raw cost of reading and
// parsing the same files with pugixml in the same run. The memory start-up
// takes beyond what it takes for a directory of one small flipchart is
// reported beside the directory's size.

#include "bench/BenchMain.h"
#include "app/OrvaMain.h"
#include "bench/BenchData.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/ScriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <pugixml.hpp>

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

// Resident memory from /proc: "VmRSS" now, "VmHWM" the peak since the last
// resetPeakMemory().
qint64 memoryKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLongLong();
    return 0;
}

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Waits for the first paint of a card's text after the window was shown.
class FirstCardPaint : public QObject {
public:
    FirstCardPaint() { qApp->installEventFilter(this); }
    ~FirstCardPaint() override { qApp->removeEventFilter(this); }

    bool wait()
    {
        QElapsedTimer timer;
        timer.start();
        while (!m_painted && timer.elapsed() < 60000)
            QCoreApplication::processEvents();
        return m_painted;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->parent()
            && object->parent()->objectName() == QLatin1String("redtCard"))
            m_painted = true;
        return false;
    }

private:
    bool m_painted = false;
};

// Starts the program on the directory of program and waits for the first
// card's paint; the window is returned so that closing it is not counted.
std::unique_ptr<TFrmOrvaMain> startUp(ScriptedDialogs& dialogs, const QString& program, bool& painted)
{
    FirstCardPaint firstPaint;
    auto window = std::make_unique<TFrmOrvaMain>(dialogs, program);
    window->show(); // the first show opens every flipchart and shows the first card
    painted = firstPaint.wait();
    return window;
}

// Memory of a start-up beyond the memory before it, in KiB, at its peak and
// once the first card is shown, measured in a fresh process: in this one,
// memory freed by earlier runs is reused.
struct StartUpMemory {
    qint64 peakKiB = 0;
    qint64 shownKiB = 0;
};

StartUpMemory startUpMemory(const QString& program)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--startup-memory"), program});
    child.waitForFinished(120000);
    const QList<QByteArray> numbers = child.readAllStandardOutput().trimmed().split(' ');
    if (numbers.size() != 2)
        return {};
    return {numbers[0].toLongLong(), numbers[1].toLongLong()};
}

// What the child process runs for startUpMemoryKiB.
int measureStartUpMemory(const QString& program)
{
    ScriptedDialogs dialogs;
    resetPeakMemory();
    const qint64 before = memoryKiB("VmRSS:");
    bool painted = false;
    auto window = startUp(dialogs, program, painted);
    const qint64 peak = memoryKiB("VmHWM:");
    std::printf("%lld %lld\n", static_cast<long long>(peak - before),
                static_cast<long long>(memoryKiB("VmRSS:") - before));
    return painted ? 0 : 1;
}

// The same for a directory of one small flipchart: what the program takes
// whatever the data.
StartUpMemory emptyStartUpMemory()
{
    static const StartUpMemory memory = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Small.xml"));
        FlipchartWriter::save(path, BenchData::flipchart(path, QStringLiteral("Small"), 3),
                              QStringLiteral("OrvaVuzode"));
        return startUpMemory(dir.filePath(QStringLiteral("OrvaVuzode")));
    }();
    return memory;
}

void reportMemory(benchmark::State& state, const QString& program, qint64 dataBytes)
{
    const StartUpMemory empty = emptyStartUpMemory();
    const StartUpMemory full = startUpMemory(program);
    const double dataKiB = double(dataBytes) / 1024.0;
    state.counters["data_MiB"] = dataKiB / 1024.0;
    state.counters["peak_over_empty_MiB"] = double(full.peakKiB - empty.peakKiB) / 1024.0;
    state.counters["peak_to_data"] = double(full.peakKiB - empty.peakKiB) / dataKiB;
    state.counters["shown_to_data"] = double(full.shownKiB - empty.shownKiB) / dataKiB;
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
}

void BM_StartUpToFirstCard(benchmark::State& state)
{
    const QString program = dataDirectory().dir.filePath(QStringLiteral("OrvaVuzode"));
    for (auto _ : state) {
        ScriptedDialogs dialogs;
        bool painted = false;
        auto window = startUp(dialogs, program, painted);
        state.PauseTiming();
        if (window->programEnded() || !painted)
            state.SkipWithError("no card was shown");
        window.reset(); // closing the program is not part of starting it
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes());
    reportMemory(state, program, totalBytes());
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
    double startUpSeconds = 0;
    double parse = 0;
    for (auto _ : state) {
        state.PauseTiming();
        parse += parseSeconds(files);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        ScriptedDialogs dialogs;
        bool painted = false;
        auto window = startUp(dialogs, program, painted);
        startUpSeconds += timer.nsecsElapsed() / 1e9;
        state.PauseTiming();
        if (!painted)
            state.SkipWithError("no card was shown");
        window.reset();
        state.ResumeTiming();
    }
    state.counters["ratio_to_parse"] = startUpSeconds / parse;
    qint64 bytes = 0;
    for (const QString& path : files)
        bytes += QFile(path).size();
    reportMemory(state, program, bytes);
}

} // namespace

BENCHMARK(BM_ReadAndParseBaseline)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpToFirstCard)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpScaling)->Unit(benchmark::kMillisecond)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(3);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QApplication application(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--startup-memory") == 0)
        return measureStartUpMemory(QString::fromLocal8Bit(argv[2]));
    dataDirectory();
    return BenchMain::run(argc, argv);
}
