// Replays a fuzz corpus through a target without libFuzzer, so that every
// build (g++ included) runs the saved inputs as a test.

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

// Each fuzz target defines this entry point and is linked into the replayer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char* argv[])
{
    int replayed = 0;
    // Each argument is a file or a directory whose files, in every subdirectory, are all replayed.
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(argument).isDir()) {
            QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << argument;
        }
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                // One unreadable input fails the whole run at once.
                return 1;
            }
            const QByteArray bytes = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    // Replaying nothing is a failure, so an empty or mistyped corpus path cannot pass silently.
    return replayed > 0 ? 0 : 1;
}
