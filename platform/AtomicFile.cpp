#include "platform/AtomicFile.h"

#include "platform/OrvaError.h"

#include <QSaveFile>

void AtomicFile::write(const QString& path, const QByteArray& bytes, const QString& what)
{
    QSaveFile file(path);
    auto fail = [&](QString reason) {
        file.cancelWriting();
        throw OrvaError(QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, reason));
    };
    // Unbuffered, so that a short write (a full disk, a size limit) shows in
    // the count written: a buffered write can lose it at the final flush and
    // leave a truncated file to be renamed over the good one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    const qint64 written = file.write(bytes);
    if (written != bytes.size() || file.size() != bytes.size())
        fail(QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)")
                 .arg(qMax<qint64>(0, file.size()))
                 .arg(bytes.size()));
    if (!file.commit())
        fail(file.errorString());
}
