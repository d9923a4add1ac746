// Clip art comes from shared directories: any bytes under any picture
// extension must load or be refused with an OrvaError, never crash, hang or
// read out of bounds. The extension picks the reader, so each input goes
// through every reader in turn.

#include "pictures/PictureLoader.h"
#include "platform/OrvaError.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    for (const char* extension : {"jpg", "gif", "bmp", "ico"}) {
        const QString path = dir.filePath(QStringLiteral("input.") + QLatin1String(extension));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
        file.close();
        try {
            const Picture picture = PictureLoader::load(path);
            // What loads is a picture the card can draw, within the size limits.
            const QImage& image = picture.image;
            if (image.isNull() || image.width() > 20000 || image.height() > 20000 ||
                qint64(image.width()) * image.height() > 50'000'000)
                std::abort();
        } catch (const OrvaError&) {
        }
    }
    return 0;
}
