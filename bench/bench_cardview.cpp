// Showing a card is measured as the user waits for it: in a shown window,
// from selecting the card to the first paint of its text (layout included),
// beside a QTextEdit of the same size shown the same way with setHtml of the
// same text and formatting. Typing, selecting and scrolling in a long card
// are measured from the key press to its paint. Run on the offscreen platform by default; under X set
// QT_QPA_PLATFORM=xcb to measure the real thing.

#include "bench/BenchMain.h"
#include "bench/BenchData.h"
#include "cardview/CardFrame.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/ScriptedDialogs.h"
#include "richtext/RichText.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTextEdit>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Cards of the flipchart the benchmarks show, by index.
enum Card { Typical, WordPad235K, Big1MB, Photo, CardCount };

// Paragraphs as WordPad writes them, to a size.
QString wordPadText(int paragraphs)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
                                 "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n");
    for (int i = 0; i < paragraphs; ++i)
        rtf += QStringLiteral("\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Paragraph %1 of the procedure: check the "
                              "valve, note the reading and sign the sheet.\\par\r\n")
                   .arg(i);
    return rtf + QStringLiteral("}\r\n");
}

QString bigText()
{
    QString big = BenchData::cardContent(0);
    big.chop(3); // the closing brace and line end
    while (big.size() < 1000000)
        big += QStringLiteral("\\pard Turn the handle \\b clockwise\\b0  until it stops, then "
                              "read the \\cf1 gauge\\cf0 .\\par\r\n");
    return big + QStringLiteral("}\r\n");
}

// Counts paints of a widget, so that a benchmark can wait for the next one.
class PaintWatcher : public QObject {
public:
    explicit PaintWatcher(QWidget* widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }

    // Runs the event loop until the widget painted (the paint included:
    // the event is delivered within the processEvents that sees it).
    bool waitForPaint()
    {
        QElapsedTimer timer;
        timer.start();
        m_painted = false;
        while (!m_painted && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        return m_painted;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget* m_widget;
    bool m_painted = false;
};

struct Fixture {
    QTemporaryDir dir;
    QString jpeg;
    QString contents[CardCount];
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

        const QString path = dir.filePath(QStringLiteral("Big.xml"));
        FlipchartData data = BenchData::flipchart(path, QStringLiteral("Big"), CardCount);
        contents[Typical] = data.Cards[Typical].Content;
        contents[WordPad235K] = data.Cards[WordPad235K].Content = wordPadText(2000);
        contents[Big1MB] = data.Cards[Big1MB].Content = bigText();
        contents[Photo] = data.Cards[Photo].Content;
        data.Cards[Photo].ClipArt = QStringLiteral("photo.jpg");
        FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));

        frame.setEnvironment(&dialogs, dir.path() + u'/');
        frame.resize(800, 600);
        frame.LoadFlipchart(path);
        frame.show();
        PaintWatcher(&frame).waitForPaint();
    }

    TframCard* view() { return frame.framCardDocked(); }
    QWidget* viewport() { return view()->redtCard()->viewport(); }

    QString html(Card card) const
    {
        QTextDocument document;
        RichText::load(document, contents[card]);
        return document.toHtml();
    }
};

// Made once, and gone before the application: it holds widgets.
std::unique_ptr<Fixture> theFixture;

Fixture& fixture()
{
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

// From selecting the card to its text painted in the shown window.
void BM_ShowCard(benchmark::State& state)
{
    const int card = int(state.range(0));
    Fixture& f = fixture();
    PaintWatcher painted(f.viewport());
    const int other = card == Typical ? Photo : Typical;
    for (auto _ : state) {
        state.PauseTiming();
        f.view()->DisplayCard(other, false);
        painted.waitForPaint();
        state.ResumeTiming();
        f.view()->DisplayCard(card, false);
        if (!painted.waitForPaint())
            state.SkipWithError("the card was not painted");
    }
    state.SetBytesProcessed(state.iterations() * f.contents[card].size());
}

// The baseline: a shown QTextEdit of the same size, setHtml of the same text.
void BM_QtSetHtmlShown(benchmark::State& state)
{
    const Card card = Card(state.range(0));
    const QString html = fixture().html(card);
    const QString other = fixture().html(Typical);
    QTextEdit editor;
    editor.resize(fixture().viewport()->size());
    editor.show();
    PaintWatcher painted(editor.viewport());
    painted.waitForPaint();
    for (auto _ : state) {
        state.PauseTiming();
        editor.setHtml(other);
        painted.waitForPaint();
        state.ResumeTiming();
        editor.setHtml(html);
        if (!painted.waitForPaint())
            state.SkipWithError("the text was not painted");
    }
    state.SetBytesProcessed(state.iterations() * fixture().contents[card].size());
}

// A key pressed in a long card, to its paint.
void keyAndPaint(benchmark::State& state, QTextEdit* editor, Qt::Key key, Qt::KeyboardModifiers modifiers,
                 const QString& text)
{
    PaintWatcher painted(editor->viewport());
    // The long text finished its background layout, as it has by the time
    // a user starts typing.
    editor->document()->documentLayout()->documentSize();
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    painted.waitForPaint();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(editor, &release);
        if (!painted.waitForPaint())
            state.SkipWithError("the key was not painted");
        state.PauseTiming();
        if (key == Qt::Key_PageDown && editor->verticalScrollBar()->value() == editor->verticalScrollBar()->maximum())
            editor->moveCursor(QTextCursor::Start); // back to the top to scroll on
        state.ResumeTiming();
    }
}

// The keys measured, by the benchmarks' argument: a letter typed, Shift+Down
// selecting, Page Down scrolling.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
};
constexpr Key Keys[] = {{Qt::Key_A, Qt::NoModifier, "a"},
                        {Qt::Key_Down, Qt::ShiftModifier, ""},
                        {Qt::Key_PageDown, Qt::NoModifier, ""}};

void keyAndPaint(benchmark::State& state, QTextEdit* editor)
{
    const Key& key = Keys[state.range(0)];
    keyAndPaint(state, editor, key.key, key.modifiers, QString::fromLatin1(key.text));
}

// In the 1 MB card, made editable as edit mode makes it.
void BM_KeyInCard1MB(benchmark::State& state)
{
    Fixture& f = fixture();
    f.view()->DisplayCard(Big1MB, false);
    QTextEdit* editor = f.view()->redtCard();
    const bool wasReadOnly = editor->isReadOnly();
    editor->setReadOnly(false);
    keyAndPaint(state, editor);
    editor->setReadOnly(wasReadOnly);
}

void BM_QtKeyInHtml1MB(benchmark::State& state)
{
    QTextEdit editor;
    editor.resize(fixture().viewport()->size());
    editor.setHtml(fixture().html(Big1MB));
    editor.show();
    keyAndPaint(state, &editor);
}

void BM_ShowCardJpeg4000x3000(benchmark::State& state)
{
    Fixture& f = fixture();
    PaintWatcher painted(f.viewport());
    for (auto _ : state) {
        state.PauseTiming();
        f.view()->DisplayCard(Typical, false);
        painted.waitForPaint();
        state.ResumeTiming();
        f.view()->DisplayCard(Photo, false);
        painted.waitForPaint();
    }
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

BENCHMARK(BM_ShowCard)->ArgName("card")->Arg(Typical)->Arg(WordPad235K)->Arg(Big1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtmlShown)->ArgName("card")->Arg(Typical)->Arg(WordPad235K)->Arg(Big1MB)->Unit(benchmark::kMillisecond);
// 0: a letter typed, 1: Shift+Down, 2: Page Down.
BENCHMARK(BM_KeyInCard1MB)->ArgName("key")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtKeyInHtml1MB)->ArgName("key")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowCardJpeg4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtImageReaderJpeg4000x3000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    BenchMain::useOffscreenUnlessTold();
    QApplication application(argc, argv);
    fixture();
    const int result = BenchMain::run(argc, argv);
    theFixture.reset();
    return result;
}
