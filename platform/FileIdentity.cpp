#include "platform/FileIdentity.h"

#include <QHashFunctions>

#include <QFile>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString readLink(const QByteArray& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
    return length > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(length))) : QString();
}

QString realPath(const QByteArray& path)
{
    char* resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

} // namespace

void FileIdentity::setLink(const QString& path)
{
    struct stat link {};
    const QByteArray local = QFile::encodeName(path);
    if (::lstat(local.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        m_isSymLink = true;
        m_linkText = readLink(local);
    }
}

FileIdentity FileIdentity::capture(const QString& path)
{
    FileIdentity identity;
    identity.setLink(path);
    const QByteArray local = QFile::encodeName(path);
    struct stat info {};
    if (::stat(local.constData(), &info) != 0)
        return identity;
    identity.m_exists = true;
    identity.m_resolvedPath = realPath(local);
    identity.m_device = info.st_dev;
    identity.m_inode = info.st_ino;
    identity.m_size = info.st_size;
    identity.m_modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return identity;
}

FileIdentity FileIdentity::ofOpenFile(const QString& path, int fd, const QByteArray& bytes,
                                      const QString& resolvedPath)
{
    FileIdentity identity;
    identity.setLink(path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return capture(path);
    identity.m_exists = true;
    // The file actually opened, even if the path has changed since.
    identity.m_resolvedPath =
        resolvedPath.isEmpty() ? readLink("/proc/self/fd/" + QByteArray::number(fd)) : resolvedPath;
    if (identity.m_resolvedPath.isEmpty())
        identity.m_resolvedPath = realPath(QFile::encodeName(path));
    identity.m_device = info.st_dev;
    identity.m_inode = info.st_ino;
    identity.m_size = info.st_size;
    identity.m_modifiedNs = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    identity.m_contentHash = hash(bytes);
    return identity;
}

bool FileIdentity::sameLinkAs(const FileIdentity& now) const
{
    if (m_isSymLink != now.m_isSymLink)
        return false;
    return !m_isSymLink || (m_linkText == now.m_linkText && m_resolvedPath == now.m_resolvedPath);
}

bool FileIdentity::stillAt(const QString& path) const
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return !m_exists;
    return m_exists && quint64(info.st_dev) == m_device && quint64(info.st_ino) == m_inode
        && qint64(info.st_size) == m_size
        && qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec == m_modifiedNs;
}

bool FileIdentity::sameContentAs(const FileIdentity& now) const
{
    if (m_exists != now.m_exists)
        return false;
    if (!m_exists)
        return true;
    if (m_device != now.m_device || m_inode != now.m_inode || m_size != now.m_size
        || m_modifiedNs != now.m_modifiedNs)
        return false;
    return m_contentHash.isEmpty() || now.m_contentHash.isEmpty()
        || m_contentHash == now.m_contentHash;
}

QByteArray FileIdentity::hash(const QByteArray& bytes)
{
    // The hash only tells whether a file changed between our read and our
    // write, beside its size, time and inode, and is compared only within one
    // run: Qt's seeded hash (AES instructions where the processor has them)
    // twice with different seeds gives 128 bits at several gigabytes a
    // second, where a cryptographic hash cost a fifth of opening a
    // directory. Someone able to forge a collision could only hide a change
    // of their own from our save; the seeds are random per run besides.
    static const size_t first = QHashSeed::globalSeed() | 1;
    static const size_t second = (first * 0x9E3779B97F4A7C15ull) | 1;
    const size_t parts[2] = {qHash(QByteArrayView(bytes), first), qHash(QByteArrayView(bytes), second)};
    return QByteArray(reinterpret_cast<const char*>(parts), sizeof parts);
}
