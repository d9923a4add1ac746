#pragma once

#include "flipchart/FlipchartData.h"

#include <QByteArray>
#include <QString>

namespace FlipchartWriter {

// The document for a flipchart, built from scratch: elements and attributes in
// the format's order, UTF-8 without a declaration and without whitespace
// between elements; CR, LF and TAB inside attribute values are written as
// character references so that they read back unchanged. appName is the
// executable's file name, recorded in "app".
QByteArray toBytes(const FlipchartData& flipchart, const QString& appName);

// Replaces the file atomically: the bytes go to a temporary file in the same
// directory, which is renamed over the target only once it is complete. Throws
// OrvaError when that fails; the old file is then untouched.
void save(const QString& path, const FlipchartData& flipchart, const QString& appName);

} // namespace FlipchartWriter
