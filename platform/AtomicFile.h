#pragma once

#include <QByteArray>
#include <QString>

namespace AtomicFile {

// Replaces the file's contents all at once: the bytes are written and flushed
// to a temporary file in the same directory, which is then renamed over the
// target. No handle stays open on the target (a share refuses the rename
// otherwise). Throws OrvaError "Cannot write the <what> <path>: <reason>"; on
// failure the old file is unchanged and no temporary file is left behind.
void write(const QString& path, const QByteArray& bytes, const QString& what);

} // namespace AtomicFile
