// Clip-art metafiles come from anywhere: any bytes must be rejected or
// drawn, never crash, hang, read out of bounds or take unbounded memory.

#include "pictures/MetafilePlayer.h"
#include "platform/OrvaError.h"

#include <QGuiApplication>
#include <cstdint>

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
    try {
        MetafilePlayer::render(bytes, QSize(256, 256));
    } catch (const OrvaError&) {
    }
    // Font caches are trimmed by timers, which need the event loop to run now and then.
    QCoreApplication::processEvents();
    return 0;
}
