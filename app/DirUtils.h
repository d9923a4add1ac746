#pragma once

#include <QString>
#include <QStringList>

namespace DirUtils {

// Names of the entries of a directory that match "*.xml" without regard to
// letter case (as the Windows wildcard search matches), files and directories
// alike, sorted case-insensitively so that tabs come in the same order on
// every file system. Hidden entries are left out.
QStringList flipchartEntries(const QString& directory);

// Whether the directory holds at least one regular file matching "*.xml".
bool containsFlipchartFile(const QString& directory);

// The path with exactly one trailing "/" (every use appends a file name).
QString withTrailingSeparator(const QString& path);

} // namespace DirUtils
