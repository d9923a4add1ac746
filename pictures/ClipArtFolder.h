#pragma once

#include <QString>

// The ClipArt directory of a data directory. Cards name their pictures by a
// bare file name; nothing outside the directory is ever read through one,
// whatever names or links another user of a shared directory planted there.
class ClipArtFolder {
public:
    explicit ClipArtFolder(const QString& path);

    // The picture file of that name: the exact name first, then one that
    // differs only in letter case (the names were written where case does not
    // count). Empty when the name is not a bare file name, or when the file is
    // a link that leads outside the directory or to anything but a regular
    // file. A name with no file at all gives the path it would have, so the
    // caller can tell a missing picture from a refused one.
    QString pathOf(const QString& fileName) const;

    const QString& path() const { return m_path; }

private:
    QString m_path;
};
