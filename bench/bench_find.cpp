// Finding cards in a big data directory: a query over the index of 2,000
// flipcharts (of 5 cards, as bench_startup's directory, and of 50), beside
// a plain scan of the same cards' plain text in the same run; and in the
// running program, from the query typed to the results painted. Building
// the index from the files is measured too (it runs in the background).

#include "bench/BenchMain.h"
#include "app/CardFinder.h"
#include "app/OrvaMain.h"
#include "bench/BenchData.h"
#include "findview/FindWindow.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartWriter.h"
#include "richtext/RichText.h"
#include "search/SearchIndex.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "platform/ScriptedDialogs.h"

#include <map>

namespace {

// 2,000 flipcharts of the given number of cards, written once per size.
const QStringList& dataDirectory(int cardsPerFlipchart)
{
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, QStringList>> made;
    auto& [dir, files] = made[cardsPerFlipchart];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        for (int i = 0; i < 2000; ++i) {
            const QString path = dir->filePath(QStringLiteral("F%1.xml").arg(i, 5, 10, QLatin1Char('0')));
            FlipchartWriter::save(path,
                                  BenchData::flipchart(path, QStringLiteral("Flipchart %1").arg(i), cardsPerFlipchart),
                                  QStringLiteral("OrvaVuzode"));
            files << path;
        }
    }
    return files;
}

std::shared_ptr<const IndexedFlipchart> indexed(const QString& path)
{
    const FlipchartData data = FlipchartData::readFile(path);
    QList<IndexedFlipchart::CardSource> cards;
    for (const TCard& card : data.Cards)
        cards.append({card.Title, card.Content});
    return std::make_shared<const IndexedFlipchart>(data.Title, cards);
}

const SearchIndex& index(int cardsPerFlipchart)
{
    static std::map<int, SearchIndex> made;
    auto [it, fresh] = made.try_emplace(cardsPerFlipchart);
    if (fresh) {
        const QStringList& files = dataDirectory(cardsPerFlipchart);
        for (int i = 0; i < files.size(); ++i)
            it->second.setFlipchart(i, indexed(files[i]));
    }
    return it->second;
}

// The plain text of every card, for the baseline.
const QStringList& plainTexts(int cardsPerFlipchart)
{
    static std::map<int, QStringList> made;
    auto [it, fresh] = made.try_emplace(cardsPerFlipchart);
    if (fresh)
        for (const QString& path : dataDirectory(cardsPerFlipchart))
            for (const TCard& card : FlipchartData::readFile(path).Cards)
                it->second << card.Title + u'\n' + RichText::toPlainText(card.Content);
    return it->second;
}

const QStringList queries{
    QStringLiteral("supervisor"),       // in every card's text
    QStringLiteral("relief valve"),     // two words, every card
    QStringLiteral("step 3"),           // two words, one card in five
    QStringLiteral("zebra"),            // nowhere
    QStringLiteral("s"),                // one letter typed: most words
};

void BM_FindQuery(benchmark::State& state)
{
    const SearchIndex& searched = index(int(state.range(0)));
    const QString& query = queries[state.range(1)];
    int total = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(searched.find(query, SearchIndex::DefaultLimit, &total));
    state.SetLabel(query.toStdString());
    state.counters["cards_found"] = total;
}

// Case-insensitive QString::contains of the query over every card's plain
// text: no accents ignored, no word starts, no ranking, no lines shown.
void BM_PlainScanBaseline(benchmark::State& state)
{
    const QStringList& texts = plainTexts(int(state.range(0)));
    const QString& query = queries[state.range(1)];
    int found = 0;
    for (auto _ : state) {
        found = 0;
        for (const QString& text : texts)
            found += text.contains(query, Qt::CaseInsensitive);
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(query.toStdString());
    state.counters["cards_found"] = found;
}

// Reading every file and building its entry, as the background does.
void BM_BuildIndex(benchmark::State& state)
{
    const QStringList& files = dataDirectory(int(state.range(0)));
    for (auto _ : state) {
        SearchIndex built;
        for (int i = 0; i < files.size(); ++i)
            built.setFlipchart(i, indexed(files[i]));
        benchmark::DoNotOptimize(built.flipchartCount());
    }
}

// The program on the 2,000 flipcharts of 5 cards: the text of the find
// window set (as a key press does), the query run, the list filled and
// the window painted.
void BM_FindWindowQuery(benchmark::State& state)
{
    const QStringList& files = dataDirectory(5);
    ScriptedDialogs dialogs;
    TFrmOrvaMain window(dialogs, QFileInfo(files.first()).dir().filePath(QStringLiteral("OrvaVuzode")));
    window.show();
    QElapsedTimer waited;
    waited.start();
    while (!window.cardFinder()->indexComplete() && waited.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window.cardFinder()->indexComplete()) {
        state.SkipWithError("the index was not built");
        return;
    }
    window.cardFinder()->mnuFindClick();
    QLineEdit* line = window.cardFinder()->findWindow()->edtFind();
    const QString& query = queries[state.range(0)];
    for (auto _ : state) {
        line->setText(query);
        QCoreApplication::processEvents();
        state.PauseTiming();
        line->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(query.toStdString());
}

void queryArguments(benchmark::internal::Benchmark* benchmark)
{
    for (const int cards : {5, 50})
        for (int query = 0; query < int(queries.size()); ++query)
            benchmark->Args({cards, query});
}

} // namespace

BENCHMARK(BM_FindQuery)->Apply(queryArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScanBaseline)->Apply(queryArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWindowQuery)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIndex)->Arg(5)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QApplication application(argc, argv);
    return BenchMain::run(argc, argv);
}
