#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What a file was when it was read: whether its path was a symbolic link and
// to where, and which file it reached (device, inode, size, modification
// time, and a hash of the bytes when they were read). A save compares it with
// what the path is now, so that a link planted in a shared directory after
// the read is never written through.
class FileIdentity {
public:
    // No file: what a path that did not exist when it was read has.
    FileIdentity() = default;

    // The path as it is now, without reading it (so without a hash). Links
    // are followed to the file they reach.
    static FileIdentity capture(const QString& path);
    // The file open as fd, reached through path, whose bytes were just read
    // from that descriptor: the identity a reader records.
    // resolvedPath, when given, names the file where /proc would not (a file
    // about to be renamed into place).
    static FileIdentity ofOpenFile(const QString& path, int fd, const QByteArray& bytes,
                                   const QString& resolvedPath = QString());

    bool exists() const { return m_exists; }
    bool isSymLink() const { return m_isSymLink; }
    // The link's text as stored in the link; empty for a path that is no link.
    QString linkText() const { return m_linkText; }
    // The canonical path of the file reached, links resolved.
    QString resolvedPath() const { return m_resolvedPath; }
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }
    qint64 size() const { return m_size; }
    qint64 modifiedNanoseconds() const { return m_modifiedNs; }
    // A 128-bit hash of the bytes read (comparable within one run only);
    // empty when the identity was taken without reading.
    QByteArray contentHash() const { return m_contentHash; }

    // Whether now is the same kind of path as this: both plain paths (or both
    // missing), or both links with the same text reaching the same file path.
    bool sameLinkAs(const FileIdentity& now) const;
    // Whether now is the same file, unchanged: same device, inode, size and
    // modification time, and the same bytes where both have a hash.
    bool sameContentAs(const FileIdentity& now) const;

    // Whether the path still reaches this file, unchanged by size and time:
    // one stat, for a frequent look (the hash is not compared).
    bool stillAt(const QString& path) const;

    // The hash contentHash() holds.
    static QByteArray hash(const QByteArray& bytes);

private:
    void setLink(const QString& path);

    bool m_exists = false;
    bool m_isSymLink = false;
    QString m_linkText;
    QString m_resolvedPath;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    QByteArray m_contentHash;
};
