// The whole card display: card text from another machine is loaded into the
// card editor's document the way the card view loads it, then laid out and
// drawn at a card's width. No input may crash, hang or take unbounded memory
// on the way to the screen.

#include "platform/Windows1252.h"
#include "richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <cstdint>

namespace {

// Fonts and the document layout need a GUI application, here without a screen.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_carddisplay";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(application);
}

} // namespace

// The font database lives as long as the process and fontconfig's patterns
// with it: they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ensureApplication();
    // Card content: RTF (or plain text), each byte one character as the RTF target reads it.
    const QString content =
        Windows1252::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    // The card editor's document, as TframCard::LoadCardText fills it.
    QTextDocument document;
    document.setDefaultFont(RichText::defaultCardFont());
    RichText::load(document, content);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(RichText::wrapModeFor(document));
    document.setDefaultTextOption(option);

    // Laid out at card widths (a window's card, a narrow one) and the top of
    // it drawn, as the view shows it.
    static const int widths[] = {400, 120};
    document.setTextWidth(widths[size % 2]);
    const QSizeF laidOut = document.documentLayout()->documentSize();
    Q_UNUSED(laidOut);
    QImage shown(widths[size % 2], 218, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    document.drawContents(&painter, QRectF(0, 0, shown.width(), shown.height()));
    painter.end();

    // Font caches are trimmed by timers, which need the event loop to run now and then.
    QCoreApplication::processEvents();
    return 0;
}
