#include "platform/AtomicFile.h"

#include "platform/OrvaError.h"

#include <QSaveFile>

void AtomicFile::write(const QString& path, const QByteArray& bytes, const QString& what)
{
    QSaveFile file(path);
    auto fail = [&] {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw OrvaError(QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, reason));
    };
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        fail();
}
