/*
 * Reads a whole file into memory only when it is a regular file no larger than a given limit. The
 * path is checked with stat before it is opened, and the open descriptor is checked again with
 * fstat. When a directory to confine to is given, the path the descriptor really points at must
 * lie under it. The buffer is sized from the measured size, and reading continues past that size
 * only while it stays within the limit. Both public readers go through readFile, which turns a
 * lack of memory into a FileReadError as well.
 */
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// The reason is kept apart from the full message, so reason() gives it without the "Cannot read
// <path>" prefix.
FileReadError::FileReadError(const QString& path, const QString& reason)
    : OrvaError(QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), reason))
    , m_reason(reason)
{
}

namespace {

// Only used after S_ISREG has failed, to name what the path is in the message; any type not listed
// falls to the last, generic phrase.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a plain file");
}

// Owns a descriptor so that every throw after open still closes it; a negative value from a failed
// open is never closed, and copying is deleted so it is never closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Run twice, on the path and then on the open descriptor; a size equal to maxBytes is accepted.
void checkKindAndSize(const QString& path, const struct stat& info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        throw FileReadError(path, QStringLiteral("it is %1, not a regular file").arg(kindOf(info.st_mode)));
    if (info.st_size > maxBytes)
        throw FileReadError(path, QStringLiteral("it is too large (%1; the limit is %2)")
                                      .arg(RegularFile::describeSize(info.st_size),
                                           RegularFile::describeSize(maxBytes)));
}

// Asks the kernel, through the /proc/self/fd link, which path the descriptor reached; a failed or
// empty readlink gives an empty string, which checkConfinement refuses.
QString openedPath(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    return length > 0 ? QFile::decodeName(QByteArray(buffer, qsizetype(length))) : QString();
}

void checkConfinement(const QString& path, int fd, const QString& confineTo)
{
    char* root = ::realpath(QFile::encodeName(confineTo).constData(), nullptr);
    const QString rootPath = root ? QFile::decodeName(root) : QString();
    std::free(root);
    const QString opened = openedPath(fd);
    // The trailing slash stops a sibling from matching: with root /data/a, the file /data/ab/x
    // does not start with "/data/a/" and is refused.
    const QString prefix = rootPath.endsWith(u'/') ? rootPath : rootPath + u'/';
    // An unresolvable confineTo or an unknown opened path also counts as outside.
    if (rootPath.isEmpty() || opened.isEmpty() || !opened.startsWith(prefix))
        throw FileReadError(path, QStringLiteral("it leads outside %1")
                                      .arg(QDir::toNativeSeparators(confineTo)));
}

// Retries a read that a signal interrupted; 0 means end of file, and any other error throws with
// the system's message.
ssize_t readSome(const QString& path, int fd, char* into, qint64 room)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size_t(room));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw FileReadError(path, qt_error_string(errno));
    }
}

// Reads to the end, into a buffer of the size measured; a file that grew
// since is read on, but never past the limit.
QByteArray readAll(const QString& path, int fd, qint64 expected, qint64 maxBytes)
{
    // expected has passed checkKindAndSize, so this allocation is bounded by maxBytes; a size of 0
    // skips the first loop and goes straight to reading on.
    QByteArray bytes(qsizetype(expected), Qt::Uninitialized);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t got = readSome(path, fd, bytes.data() + total, bytes.size() - total);
        if (got == 0) {
            bytes.truncate(qsizetype(total)); // shrunk since it was measured
            return bytes;
        }
        total += got;
    }
    char more[4096];
    for (;;) {
        const ssize_t got = readSome(path, fd, more, sizeof more);
        if (got == 0)
            return bytes;
        // Checked before appending, so the buffer never exceeds the limit: with a limit of 10 and
        // 8 bytes held, a further 4 throws.
        if (bytes.size() + got > maxBytes)
            throw FileReadError(path, QStringLiteral("it is too large (it grew past the limit of "
                                                     "%1 while it was read)")
                                          .arg(RegularFile::describeSize(maxBytes)));
        bytes.append(more, qsizetype(got));
    }
}

RegularFile::Contents readFile(const QString& path, qint64 maxBytes, const QString& confineTo,
                               bool withIdentity)
{
    // Every allocation below, the buffer included, may throw bad_alloc; it is caught here and
    // turned into a FileReadError.
    try {
        const QByteArray local = QFile::encodeName(path);
        // Looked at before it is opened: opening a named pipe waits for a writer.
        struct stat info {};
        // stat follows symbolic links, so it is the target that is judged.
        if (::stat(local.constData(), &info) != 0)
            throw FileReadError(path, qt_error_string(errno));
        checkKindAndSize(path, info, maxBytes);

        // Non-blocking in case a pipe took the file's place in the meantime;
        // what was opened is checked again.
        const Descriptor fd(::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (fd.get() < 0)
            throw FileReadError(path, qt_error_string(errno));
        // The file may have been swapped between stat and open, so the descriptor actually opened
        // is checked again.
        if (::fstat(fd.get(), &info) != 0)
            throw FileReadError(path, qt_error_string(errno));
        checkKindAndSize(path, info, maxBytes);
        if (!confineTo.isEmpty())
            checkConfinement(path, fd.get(), confineTo);

        RegularFile::Contents contents;
        // The size comes from fstat on the descriptor, not from the earlier stat of the path.
        contents.bytes = readAll(path, fd.get(), info.st_size, maxBytes);
        // The identity is taken from the same descriptor and the very bytes that were read.
        if (withIdentity)
            contents.identity = FileIdentity::ofOpenFile(path, fd.get(), contents.bytes);
        return contents;
    } catch (const std::bad_alloc&) {
        throw FileReadError(path, QStringLiteral("there is not enough memory to read it"));
    }
}

} // namespace

QByteArray RegularFile::read(const QString& path, qint64 maxBytes, const QString& confineTo)
{
    // The identity is not wanted here, so readFile skips computing it.
    return readFile(path, maxBytes, confineTo, false).bytes;
}

RegularFile::Contents RegularFile::readWithIdentity(const QString& path, qint64 maxBytes)
{
    // This reader never confines the file to a directory.
    return readFile(path, maxBytes, QString(), true);
}

QString RegularFile::describeSize(qint64 bytes)
{
    constexpr qint64 KB = 1024;
    constexpr qint64 MB = 1024 * KB;
    if (bytes >= MB)
        return bytes % MB == 0 ? QStringLiteral("%1 MB").arg(bytes / MB)
                               : QStringLiteral("%1 MB").arg(double(bytes) / MB, 0, 'f', 1);
    if (bytes >= KB)
        return QStringLiteral("%1 KB").arg((bytes + KB - 1) / KB);
    return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}
