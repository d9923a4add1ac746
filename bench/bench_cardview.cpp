// Showing a card: its RTF into the editor, its picture decoded and scaled.
// Each beside Qt's own way of doing the same in the same run: setHtml of the
// same text and formatting, and Qt's image reader on the same JPEG.

#include "bench/BenchData.h"
#include "cardview/CardFrame.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/ScriptedDialogs.h"
#include "richtext/RichText.h"

#include <QApplication>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextEdit>
#include <benchmark/benchmark.h>

namespace {

// One flipchart: a 1 MB card and a card with a 4000 x 3000 JPEG.
struct Fixture {
    QTemporaryDir dir;
    QString html;
    QString jpeg;
    ScriptedDialogs dialogs;
    TframModule frame;

    Fixture()
    {
        QDir().mkpath(dir.filePath(QStringLiteral("ClipArt")));
        jpeg = dir.filePath(QStringLiteral("ClipArt/photo.jpg"));
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient gradient(0, 0, 4000, 3000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, Qt::yellow);
        painter.fillRect(photo.rect(), gradient);
        for (int i = 0; i < 200; ++i)
            painter.drawEllipse(QPoint((i * 97) % 4000, (i * 53) % 3000), 80, 60);
        painter.end();
        photo.save(jpeg, "JPG", 90);

        QString big = BenchData::cardContent(0);
        big.chop(3); // the closing brace and line end
        while (big.size() < 1000000)
            big += QStringLiteral("\\pard Turn the handle \\b clockwise\\b0  until it stops, then "
                                  "read the \\cf1 gauge\\cf0 .\\par\r\n");
        big += QStringLiteral("}\r\n");

        const QString path = dir.filePath(QStringLiteral("Big.xml"));
        FlipchartData data = BenchData::flipchart(path, QStringLiteral("Big"), 2);
        data.Cards[0].Content = big;
        data.Cards[1].ClipArt = QStringLiteral("photo.jpg");
        FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));

        frame.setEnvironment(&dialogs, dir.path() + u'/');
        frame.resize(800, 600);
        frame.LoadFlipchart(path);
        QTextDocument document;
        RichText::load(document, big);
        html = document.toHtml();
    }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_DisplayCard1MbRtf(benchmark::State& state)
{
    TframCard* view = fixture().frame.framCardDocked();
    for (auto _ : state)
        view->DisplayCard(0, false);
}

void BM_QtSetHtml1Mb(benchmark::State& state)
{
    QTextEdit editor;
    for (auto _ : state)
        editor.setHtml(fixture().html);
}

void BM_DisplayCardJpeg4000x3000(benchmark::State& state)
{
    TframCard* view = fixture().frame.framCardDocked();
    for (auto _ : state)
        view->DisplayCard(1, false);
}

void BM_QtImageReaderJpeg4000x3000(benchmark::State& state)
{
    for (auto _ : state) {
        QImageReader reader(fixture().jpeg);
        reader.setAllocationLimit(0);
        const QImage image = reader.read();
        benchmark::DoNotOptimize(image.scaled(160, 109, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

} // namespace

BENCHMARK(BM_DisplayCard1MbRtf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml1Mb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisplayCardJpeg4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtImageReaderJpeg4000x3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    fixture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
