#include "platform/AtomicFile.h"

#include "platform/OrvaError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

class WriteError {
public:
    QString reason;
};

[[noreturn]] void fail(const QString& reason)
{
    throw WriteError{reason};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        close();
        m_fd = fd;
    }
    // Closing can report a failed write on network file systems.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The temporary file, removed unless it was renamed into place.
class TemporaryEntry {
public:
    explicit TemporaryEntry(int directory)
        : m_directory(directory)
    {
    }
    ~TemporaryEntry()
    {
        if (!m_name.isEmpty())
            ::unlinkat(m_directory, m_name.constData(), 0);
    }
    TemporaryEntry(const TemporaryEntry&) = delete;
    TemporaryEntry& operator=(const TemporaryEntry&) = delete;
    void set(const QByteArray& name) { m_name = name; }
    void release() { m_name.clear(); }
    const QByteArray& name() const { return m_name; }

private:
    int m_directory;
    QByteArray m_name;
};

QString linkReason(const FileIdentity& expected, const FileIdentity& now)
{
    if (now.isSymLink() && !expected.isSymLink())
        return QStringLiteral("it has become a symbolic link (to %1) since it was read; nothing "
                              "was written")
            .arg(now.linkText());
    if (!now.isSymLink())
        return QStringLiteral("it was a symbolic link when it was read and is none now; nothing "
                              "was written");
    return QStringLiteral("its symbolic link leads to %1 now, not to %2 as when it was read; "
                          "nothing was written")
        .arg(now.resolvedPath().isEmpty() ? now.linkText() : now.resolvedPath(),
             expected.resolvedPath());
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISLNK(mode))
        return QStringLiteral("a symbolic link");
    return QStringLiteral("not a regular file");
}

// User attributes and the access ACL go over to the new file; the security
// and trusted namespaces are the system's to set. Best effort: a file system
// without extended attributes has none to lose.
void copyExtendedAttributes(const QByteArray& from, int to)
{
    ssize_t size = ::llistxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return;
    std::vector<char> names(size_t(size) + 1);
    size = ::llistxattr(from.constData(), names.data(), names.size());
    if (size <= 0)
        return;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += qstrlen(name) + 1) {
        const QByteArrayView view(name);
        if (!view.startsWith("user.") && view != "system.posix_acl_access")
            continue;
        const ssize_t length = ::lgetxattr(from.constData(), name, nullptr, 0);
        if (length < 0)
            continue;
        value.resize(size_t(length) + 1);
        const ssize_t got = ::lgetxattr(from.constData(), name, value.data(), value.size());
        if (got >= 0)
            ::fsetxattr(to, name, value.data(), size_t(got), 0);
    }
}

void keepMetadata(const QByteArray& oldPath, const struct stat& old, int temporary)
{
    // The group first: changing it clears the set-id bits that the mode then
    // sets again. Only a group the user belongs to can be given.
    struct stat now {};
    if (::fstat(temporary, &now) == 0 && now.st_gid != old.st_gid)
        (void)::fchown(temporary, uid_t(-1), old.st_gid);
    (void)::fchmod(temporary, old.st_mode & 07777);
    // Setting the ACL sets the group bits of the mode to its mask, as they were.
    copyExtendedAttributes(oldPath, temporary);
}

void writeAll(int fd, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    struct stat info {};
    const qint64 onDisk = ::fstat(fd, &info) == 0 ? qint64(info.st_size) : -1;
    if (written != bytes.size() || onDisk != bytes.size())
        fail(QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)")
                 .arg(qMax<qint64>(0, qMin(written, onDisk)))
                 .arg(bytes.size()));
}

QByteArray temporaryName(const QByteArray& name)
{
    // Hidden, so that no directory listing of ours offers it, and short
    // enough for any file system however long the file's own name is.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, 'x');
    for (char& c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return '.' + name.left(200) + '.' + suffix + ".tmp";
}

// Whether the entry is still the file expected, looked at without following
// a link (the entry is the file itself here).
bool stillAsExpected(int directory, const QByteArray& name, const FileIdentity& expected)
{
    struct stat latest {};
    const bool exists = ::fstatat(directory, name.constData(), &latest, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists || !expected.exists())
        return exists == expected.exists();
    return quint64(latest.st_dev) == expected.device() && quint64(latest.st_ino) == expected.inode()
        && qint64(latest.st_size) == expected.size()
        && qint64(latest.st_mtim.tv_sec) * 1'000'000'000 + latest.st_mtim.tv_nsec == expected.modifiedNanoseconds();
}

FileIdentity replace(const QString& path, const QByteArray& bytes, const FileIdentity* expected,
                     bool requireUnchanged)
{
    const FileIdentity now = FileIdentity::capture(path);
    if (expected && !expected->sameLinkAs(now))
        fail(linkReason(*expected, now));
    QString target = path;
    if (now.isSymLink()) {
        if (now.resolvedPath().isEmpty())
            fail(QStringLiteral("its symbolic link leads to %1, which does not exist")
                     .arg(now.linkText()));
        target = now.resolvedPath();
    }

    const QFileInfo targetInfo(target);
    const QString directoryPath = targetInfo.absolutePath();
    const QByteArray name = QFile::encodeName(targetInfo.fileName());
    const Descriptor directory(::open(QFile::encodeName(directoryPath).constData(),
                                      O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0)
        fail(qt_error_string(errno));

    // Looked at in the directory now held open: the entry replaced must be the
    // file itself, not a link put there since the check above.
    struct stat old {};
    const bool existed = ::fstatat(directory.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (existed && !S_ISREG(old.st_mode))
        fail(QStringLiteral("it is %1 now; nothing was written").arg(kindOf(old.st_mode)));
    // Replacing needs no right to the file itself, but a file that is not
    // writable was made so to keep it as it is.
    if (existed && ::faccessat(directory.get(), name.constData(), W_OK, AT_EACCESS) != 0)
        fail(QStringLiteral("the file does not allow changes (%1)").arg(qt_error_string(errno)));

    TemporaryEntry entry(directory.get());
    Descriptor temporary;
    for (int attempt = 0; attempt < 100 && temporary.get() < 0; ++attempt) {
        const QByteArray candidate = temporaryName(name);
        const int fd = ::openat(directory.get(), candidate.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                existed ? 0600 : 0666);
        if (fd >= 0) {
            temporary.reset(fd);
            entry.set(candidate);
        } else if (errno != EEXIST) {
            const int error = errno;
            if ((error == EACCES || error == EPERM) && existed)
                fail(QStringLiteral("the folder %1 does not allow new files, which a safe save "
                                    "needs; ask for write access to the folder")
                         .arg(QDir::toNativeSeparators(directoryPath)));
            fail(qt_error_string(error));
        }
    }
    if (temporary.get() < 0)
        fail(QStringLiteral("no temporary file could be made in %1")
                 .arg(QDir::toNativeSeparators(directoryPath)));

    if (existed)
        keepMetadata(QFile::encodeName(QDir(directoryPath).filePath(targetInfo.fileName())), old,
                     temporary.get());
    writeAll(temporary.get(), bytes);
    if (::fsync(temporary.get()) != 0)
        fail(qt_error_string(errno));
    const FileIdentity written = FileIdentity::ofOpenFile(
        path, temporary.get(), bytes, QDir(directoryPath).filePath(targetInfo.fileName()));
    if (!temporary.close())
        fail(qt_error_string(errno));
    // As late as it can be: another machine's save between the caller's look
    // and here must not be replaced unseen. (A change in the instant between
    // this and the rename is beyond what a shared folder can promise.)
    if (requireUnchanged && !stillAsExpected(directory.get(), name, *expected))
        throw FileChangedError(path);
    if (::renameat(directory.get(), entry.name().constData(), directory.get(), name.constData()) != 0)
        fail(qt_error_string(errno));
    entry.release();
    // The rename itself reaches the disk with the directory.
    ::fsync(directory.get());
    return written;
}

FileIdentity writeFile(const QString& path, const QByteArray& bytes, const QString& what,
                       const FileIdentity* expected, bool requireUnchanged = false)
{
    try {
        return replace(path, bytes, expected, requireUnchanged);
    } catch (const WriteError& error) {
        throw OrvaError(QStringLiteral("Cannot write the %1 %2: %3")
                            .arg(what, QDir::toNativeSeparators(path), error.reason));
    }
}

} // namespace

FileChangedError::FileChangedError(const QString& path)
    : OrvaError(QStringLiteral("The file %1 was changed by someone else while it was being saved; "
                               "nothing was written.")
                    .arg(QDir::toNativeSeparators(path)))
{
}

void AtomicFile::write(const QString& path, const QByteArray& bytes, const QString& what)
{
    writeFile(path, bytes, what, nullptr);
}

FileIdentity AtomicFile::write(const QString& path, const QByteArray& bytes, const QString& what,
                               const FileIdentity& expected)
{
    return writeFile(path, bytes, what, &expected);
}

FileIdentity AtomicFile::writeIfUnchanged(const QString& path, const QByteArray& bytes, const QString& what,
                                          const FileIdentity& expected)
{
    return writeFile(path, bytes, what, &expected, true);
}
