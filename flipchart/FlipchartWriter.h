#pragma once

#include "flipchart/FlipchartData.h"
#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

namespace FlipchartWriter {

// The document for a flipchart, built from scratch: elements and attributes in
// the format's order, UTF-8 without a declaration and without whitespace
// between elements; CR, LF and TAB inside attribute values are written as
// character references so that they read back unchanged. Characters that
// XML 1.0 cannot hold in any form (NUL, the other control characters, U+FFFE,
// U+FFFF, half a surrogate pair) are left out. appName is the executable's
// file name, recorded in "app".
QByteArray toBytes(const FlipchartData& flipchart, const QString& appName);

// Replaces the file atomically: the bytes go to a temporary file in the same
// directory, which is renamed over the target only once it is complete. Throws
// OrvaError when that fails; the old file is then untouched. This form never
// writes through a symbolic link: a path that is one is reported.
void save(const QString& path, const FlipchartData& flipchart, const QString& appName);

// The same for a flipchart read from the file: expected is the identity the
// reader returned (FlipchartReader::readFileWithIdentity), or the one the
// last save returned. A link is written through (its target replaced, never
// the link) only when the path was that same link to that same file when it
// was read; otherwise nothing is written and OrvaError says why. Returns the
// identity to expect at the next save.
FileIdentity save(const QString& path, const FlipchartData& flipchart, const QString& appName,
                  const FileIdentity& expected);

// The same, for a flipchart others may be saving too: throws
// FileChangedError, writing nothing, when the file is no longer the one
// expected just before it would be replaced (AtomicFile::writeIfUnchanged).
FileIdentity saveIfUnchanged(const QString& path, const FlipchartData& flipchart, const QString& appName,
                             const FileIdentity& expected);

} // namespace FlipchartWriter
