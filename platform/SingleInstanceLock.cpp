#include "platform/SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString SingleInstanceLock::lockFilePathFor(const QString& name)
{
    // $XDG_RUNTIME_DIR belongs to the user alone; /tmp is shared, hence the
    // uid in the name there.
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return runtimeDir + u'/' + name + QStringLiteral(".lock");
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(getuid());
}

SingleInstanceLock::SingleInstanceLock(const QString& name)
    : m_path(lockFilePathFor(name))
{
    // O_NOFOLLOW: in /tmp anyone can plant a symlink under our name, and we
    // must not create or lock the file it points to.
    const QByteArray path = QFile::encodeName(m_path);
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return;

    // A file of another user's, or a FIFO or device, under our name would let
    // someone else keep us from starting by holding a lock on it.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        ::close(fd);
        return;
    }

    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        m_fd = fd;
        m_state = State::Acquired;
        return;
    }
    if (errno == EWOULDBLOCK || errno == EAGAIN)
        m_state = State::HeldByAnother;
    ::close(fd);
}

SingleInstanceLock::~SingleInstanceLock()
{
    // Closing drops the lock. The file stays: were it unlinked, a process that
    // had opened it just before could lock the old inode while the next one
    // creates and locks a new file of the same name, and both would run.
    if (m_fd >= 0)
        ::close(m_fd);
}
