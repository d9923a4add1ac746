#pragma once

#include <QString>

// A system-wide lock that is tried without waiting and that the kernel drops
// when the owning process ends, however it ends: an exclusive flock() on a lock
// file in $XDG_RUNTIME_DIR, else /tmp/<name>-<uid>.lock. The file is never
// unlinked, so two processes never lock two different files of the same name.
class SingleInstanceLock {
public:
    enum class State {
        Acquired,      // this process holds the lock until it ends
        HeldByAnother, // another running process holds it
        Unavailable    // the lock could not be tried; the program runs without it
    };

    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    State state() const { return m_state; }
    QString lockFilePath() const { return m_path; }

    static QString lockFilePathFor(const QString& name);

private:
    int m_fd = -1;
    State m_state = State::Unavailable;
    QString m_path;
};
