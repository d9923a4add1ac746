// Reading and writing a 1 MB card text in the form the Windows rich-edit
// control writes, beside Qt's own HTML import and export of the same text and
// formatting in the same run; and one paragraph of many formatting runs read
// into a document that has a layout, as the editor's has, where the cost must
// grow with the number of runs and not faster.

#include "bench/BenchMain.h"
#include "richtext/RichText.h"

#include <QGuiApplication>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <map>

namespace {

// About 1 MB of RTF: paragraphs with bold, italic, colour, size and font
// changes, \'hh and \u characters, as real card text has them.
QString richEditDocument()
{
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 MS Sans "
        "Serif;}{\\f1\\fswiss\\fcharset0 Arial;}{\\f2\\froman\\fcharset0 Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    for (int i = 0; rtf.size() < 1000000; ++i) {
        rtf += QStringLiteral(
                   "\\pard\\qc\\cf1\\b\\f1\\fs28 Step %1\\cf0\\b0\\f0\\fs20\\par\r\n\\pard Turn the "
                   "handle \\i clockwise\\i0  until it stops, then read the gauge. If the needle "
                   "is in the \\cf2\\ul red zone\\cf0\\ulnone , open the relief valve (caf\\'e9 "
                   "\\'80 \\u8594?) and call the supervisor.\\par\r\n\\pard\\li360\\f2\\fs24 - "
                   "wear gloves\\line - keep the door open\\tab done\\f0\\fs20\\par\r\n")
                   .arg(i);
    }
    rtf += QStringLiteral("}\r\n");
    return rtf;
}

struct Texts {
    QString rtf = richEditDocument();
    QString html;
    Texts()
    {
        QTextDocument document;
        RichText::load(document, rtf);
        html = document.toHtml();
    }
};

const Texts& texts()
{
    static const Texts instance;
    return instance;
}

// One paragraph of alternating bold and plain runs, as RTF and as Qt's HTML.
struct Runs {
    QString rtf;
    QString html;
    explicit Runs(int count)
    {
        rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ");
        for (int i = 0; i < count; ++i)
            rtf += i % 2 == 0 ? QStringLiteral("\\b word ") : QStringLiteral("\\b0 word ");
        rtf += QStringLiteral("\\par\r\n}\r\n");
        QTextDocument document;
        RichText::load(document, rtf);
        html = document.toHtml();
    }
};

const Runs& runs(int count)
{
    static std::map<int, Runs> instances;
    auto it = instances.find(count);
    if (it == instances.end())
        it = instances.emplace(count, Runs(count)).first;
    return it->second;
}

void BM_RtfRead(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument document;
        RichText::load(document, texts().rtf);
        benchmark::DoNotOptimize(document.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * texts().rtf.size());
}

void BM_QtHtmlImport(benchmark::State& state)
{
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(texts().html);
        benchmark::DoNotOptimize(document.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * texts().html.size());
}

void BM_RtfReadRuns(benchmark::State& state)
{
    const Runs& text = runs(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument document;
        document.documentLayout(); // the editor's document has one
        RichText::load(document, text.rtf);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QtHtmlImportRuns(benchmark::State& state)
{
    const Runs& text = runs(int(state.range(0)));
    for (auto _ : state) {
        QTextDocument document;
        document.documentLayout();
        document.setHtml(text.html);
        benchmark::DoNotOptimize(document.characterCount());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RtfToPlainText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RichText::toPlainText(texts().rtf));
    state.SetBytesProcessed(state.iterations() * texts().rtf.size());
}

void BM_RtfWrite(benchmark::State& state)
{
    QTextDocument document;
    RichText::load(document, texts().rtf);
    for (auto _ : state)
        benchmark::DoNotOptimize(RichText::toRtf(document));
    state.SetBytesProcessed(state.iterations() * texts().rtf.size());
}

void BM_QtHtmlExport(benchmark::State& state)
{
    QTextDocument document;
    document.setHtml(texts().html);
    for (auto _ : state)
        benchmark::DoNotOptimize(document.toHtml());
    state.SetBytesProcessed(state.iterations() * texts().html.size());
}

} // namespace

BENCHMARK(BM_RtfRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlImport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfReadRuns)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlImportRuns)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToPlainText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtHtmlExport)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QGuiApplication application(argc, argv);
    return BenchMain::run(argc, argv);
}
