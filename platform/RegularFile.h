#pragma once

#include "platform/FileIdentity.h"
#include "platform/OrvaError.h"

#include <QByteArray>
#include <QString>

// Raised when a file cannot be read: "Cannot read <path>: <reason>".
class FileReadError : public OrvaError {
public:
    FileReadError(const QString& path, const QString& reason);

    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// Reads whole files from directories that others can write to. Only a
// regular file is read, once links are resolved: a named pipe would block
// the reader for good and a device such as /dev/zero never ends. The size is
// checked before anything is allocated, and no failure (a lack of memory
// included) leaves as anything but a FileReadError that names the file.
namespace RegularFile {

struct Contents {
    QByteArray bytes;
    FileIdentity identity; // with the hash of bytes
};

// Throws FileReadError. maxBytes is the largest size accepted; a larger file
// is refused as "too large". When confineTo is given, the file reached (links
// resolved, checked on the open file) must lie inside that directory.
QByteArray read(const QString& path, qint64 maxBytes, const QString& confineTo = QString());

// The same, with the identity of what was read, for saving it back later.
Contents readWithIdentity(const QString& path, qint64 maxBytes);

// "64 MB", "1.5 MB", "312 KB", "17 bytes": sizes as messages give them.
QString describeSize(qint64 bytes);

} // namespace RegularFile
