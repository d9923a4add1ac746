#include "platform/SingleInstanceLock.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using State = SingleInstanceLock::State;

class TestSingleInstanceLock : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void acquireAndRelease();
    void heldByAnotherProcess();
    void killedHolderDoesNotBlock();
    void unsafeLockFile_data();
    void unsafeLockFile();
    void fallbackPath_data();
    void fallbackPath();

private:
    // A name of its own for every test, so that no test sees another's lock.
    static QString lockName()
    {
        QString name = QStringLiteral("orva-test-")
            + QString::fromLatin1(QTest::currentTestFunction());
        if (const char* tag = QTest::currentDataTag())
            name += u'-' + QString::fromLatin1(tag).replace(u' ', u'-');
        return name;
    }

    QTemporaryDir m_runtimeDir;
};

namespace {

// Runs body in a forked child and returns the child's exit code. The child
// leaves with _exit so that no Qt or test state is torn down twice.
int exitCodeOfChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

void TestSingleInstanceLock::initTestCase()
{
    QVERIFY(m_runtimeDir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
}

void TestSingleInstanceLock::acquireAndRelease()
{
    const QString name = lockName();
    const QString path = m_runtimeDir.filePath(name + QStringLiteral(".lock"));
    QCOMPARE(SingleInstanceLock::lockFilePathFor(name), path);
    {
        SingleInstanceLock first(name);
        QCOMPARE(first.state(), State::Acquired);
        QCOMPARE(first.lockFilePath(), path);
        QVERIFY(QFileInfo(path).isFile());

        // flock() locks belong to the open file, so a second open in this
        // process is refused just as another process would be.
        SingleInstanceLock second(name);
        QCOMPARE(second.state(), State::HeldByAnother);
    }
    // The file stays behind; it is only ever locked, never removed.
    QVERIFY(QFileInfo(path).isFile());
    SingleInstanceLock again(name);
    QCOMPARE(again.state(), State::Acquired);
}

void TestSingleInstanceLock::heldByAnotherProcess()
{
    const QString name = lockName();
    const auto stateInChild = [&name] {
        return static_cast<int>(SingleInstanceLock(name).state());
    };
    {
        SingleInstanceLock held(name);
        QCOMPARE(held.state(), State::Acquired);
        QCOMPARE(exitCodeOfChild(stateInChild), static_cast<int>(State::HeldByAnother));
    }
    QCOMPARE(exitCodeOfChild(stateInChild), static_cast<int>(State::Acquired));
}

// The kernel must drop the lock of a process that dies without running any
// destructor, or a crash would keep the program from starting again.
void TestSingleInstanceLock::killedHolderDoesNotBlock()
{
    const QString name = lockName();
    int ready[2];
    QCOMPARE(pipe(ready), 0);

    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        close(ready[0]);
        SingleInstanceLock lock(name);
        const char state = static_cast<char>(lock.state());
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    auto reap = qScopeGuard([pid] {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    });

    char childState = -1;
    QCOMPARE(read(ready[0], &childState, 1), ssize_t(1));
    close(ready[0]);
    QCOMPARE(childState, static_cast<char>(State::Acquired));
    QCOMPARE(SingleInstanceLock(name).state(), State::HeldByAnother);

    int status = 0;
    QCOMPARE(kill(pid, SIGKILL), 0);
    QCOMPARE(waitpid(pid, &status, 0), pid);
    reap.dismiss();
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(SingleInstanceLock(name).state(), State::Acquired);
}

void TestSingleInstanceLock::unsafeLockFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symlink to a file") << "symlink";
    QTest::newRow("dangling symlink") << "dangling";
    QTest::newRow("directory") << "directory";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("file of another user") << "foreign";
}

// Whatever someone else may have put under the lock file's name, the lock is
// not taken through it, and nothing it points to is created or changed.
void TestSingleInstanceLock::unsafeLockFile()
{
    QFETCH(QString, kind);

    const QString name = lockName();
    const QString path = SingleInstanceLock::lockFilePathFor(name);
    const QByteArray nativePath = QFile::encodeName(path);
    const QString target = m_runtimeDir.filePath(name + QStringLiteral(".target"));

    if (kind == u"symlink") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("victim");
        file.close();
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(target, path));
    } else if (kind == u"directory") {
        QCOMPARE(mkdir(nativePath.constData(), 0700), 0);
    } else if (kind == u"fifo") {
        QCOMPARE(mkfifo(nativePath.constData(), 0600), 0);
    } else if (kind == u"foreign") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Only root can give a file away; 65534 is the usual "nobody".
        if (chown(nativePath.constData(), 65534, 65534) != 0)
            QSKIP("Cannot give a file to another user without root");
    }

    const SingleInstanceLock lock(name);
    QCOMPARE(lock.state(), State::Unavailable);
    QCOMPARE(lock.lockFilePath(), path);

    if (kind == u"symlink") {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("victim"));
    } else if (kind == u"dangling") {
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestSingleInstanceLock::fallbackPath_data()
{
    QTest::addColumn<QByteArray>("runtimeDir");
    QTest::addColumn<bool>("unset");
    QTest::newRow("unset") << QByteArray() << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("missing directory")
        << QFile::encodeName(m_runtimeDir.filePath(QStringLiteral("missing"))) << false;
    QTest::newRow("regular file")
        << QFile::encodeName(m_runtimeDir.filePath(QStringLiteral("plain"))) << false;
}

void TestSingleInstanceLock::fallbackPath()
{
    QFETCH(QByteArray, runtimeDir);
    QFETCH(bool, unset);

    QFile plain(m_runtimeDir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([saved] { qputenv("XDG_RUNTIME_DIR", saved); });
    if (unset)
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtimeDir);

    QCOMPARE(SingleInstanceLock::lockFilePathFor(QStringLiteral("OrvaVuzode")),
             QStringLiteral("/tmp/OrvaVuzode-%1.lock").arg(getuid()));
}

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"
