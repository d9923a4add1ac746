/*
 * Directory helpers for the data folder: they list and probe "*.xml" entries, and give paths a
 * trailing "/" so that file names can be appended.
 */
#include "app/DirUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {
const QStringList xmlFilter{QStringLiteral("*.xml")};
}

QStringList DirUtils::flipchartEntries(const QString& directory)
{
    // Name filters of QDir match without regard to case unless told otherwise.
    return QDir(directory).entryList(xmlFilter, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                     QDir::Name | QDir::IgnoreCase);
}

bool DirUtils::containsFlipchartFile(const QString& directory)
{
    // Stops at the first match instead of listing everything; a missing directory gives false.
    QDirIterator it(directory, xmlFilter, QDir::Files);
    return it.hasNext();
}

QString DirUtils::withTrailingSeparator(const QString& path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}
