#include "pictures/ClipArtFolder.h"

#include <QDir>
#include <QFileInfo>

ClipArtFolder::ClipArtFolder(const QString& path)
    : m_path(path)
{
}

QString ClipArtFolder::pathOf(const QString& fileName) const
{
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(u'\\') || fileName == u"."
        || fileName == u"..")
        return QString();
    const QDir folder(m_path);
    QString found = folder.filePath(fileName);
    if (!QFileInfo(found).isSymLink() && !QFileInfo::exists(found)) {
        found.clear();
        for (const QString& entry : folder.entryList(QDir::Files | QDir::System | QDir::Hidden))
            if (entry.compare(fileName, Qt::CaseInsensitive) == 0) {
                found = folder.filePath(entry);
                break;
            }
        if (found.isEmpty())
            return folder.filePath(fileName); // missing: there is nothing to read
    }
    // Links are followed only while they stay inside the directory (itself
    // possibly a link), and only to a regular file: never a device or a pipe.
    const QFileInfo info(found);
    const QString target = info.canonicalFilePath();
    const QString inside = QFileInfo(m_path).canonicalFilePath() + u'/';
    if (target.isEmpty() || !target.startsWith(inside) || !QFileInfo(target).isFile())
        return QString();
    return found;
}
