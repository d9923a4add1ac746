// Clip-art metafiles come from anywhere: any bytes must be rejected or
// drawn, never crash, hang, read out of bounds or take unbounded memory.
// They are drawn at the sizes cards show them, and the work a drawing did
// must stay within its budget.

#include "pictures/MetafilePlayer.h"
#include "platform/OrvaError.h"

#include <QGuiApplication>
#include <cstdint>
#include <cstdlib>

namespace {

// Text needs fonts and fonts need a GUI application, here without a screen.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz_metafile";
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
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The card's picture area (218 pixels high, as wide as the window), a
    // narrow window, and a thumbnail.
    static const QSize cardSizes[] = {{4096, 218}, {218, 218}, {64, 48}};
    const QSize shown = cardSizes[size % 3];
    const MetafileLimits limits;
    try {
        const MetafilePlayer::Drawing drawing = MetafilePlayer::draw(bytes, shown, limits);
        const double area = double(drawing.image.width()) * drawing.image.height();
        const double paintLimit = qBound(double(limits.minPaintedArea),
                                         area * limits.paintedAreaPerPictureArea,
                                         double(limits.maxPaintedArea));
        if (drawing.image.width() > shown.width() || drawing.image.height() > shown.height()
            || drawing.records > limits.records || drawing.paintedArea > paintLimit
            || drawing.decodedPixels > limits.decodedPixels)
            std::abort();
    } catch (const OrvaError&) {
    }
    // Font caches are trimmed by timers, which need the event loop to run now and then.
    QCoreApplication::processEvents();
    return 0;
}
