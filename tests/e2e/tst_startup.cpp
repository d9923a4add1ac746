// The real executable, started as a process from a program directory of its
// own: a second instance ends at once with status 0 while the first runs, and
// a start after the first was killed is not blocked.

#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Whether some process holds the lock on the file, tried without taking it for long.
bool lockIsHeld(const QString& lockFile)
{
    const int fd = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // drops the lock if we took it
    return held;
}

} // namespace

class tst_Startup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void secondInstanceEndsSilently();
    void killedInstanceDoesNotBlockTheNext();
    void cleanup();

private:
    QProcess* start();

    QTemporaryDir m_programDir;
    QTemporaryDir m_runtimeDir;
    QString m_program;
    QString m_lockFile;
    QList<QProcess*> m_processes;
};

void tst_Startup::initTestCase()
{
    m_program = m_programDir.filePath(QStringLiteral("OrvaVuzode"));
    QVERIFY(QFile::copy(QStringLiteral(ORVA_BIN_DIR "/OrvaVuzode"), m_program));
    const QString flipchart = m_programDir.filePath(QStringLiteral("Safety.xml"));
    FlipchartData data;
    data.Title = QStringLiteral("Fire drill");
    data.Key = FlipchartKey::compute(flipchart, data.Title);
    data.Cards.emplace_back().Title = QStringLiteral("Exits");
    FlipchartWriter::save(flipchart, data, QStringLiteral("OrvaVuzode"));
    m_lockFile = m_runtimeDir.filePath(QStringLiteral("ORVA_MUTEX.lock"));
}

QProcess* tst_Startup::start()
{
    auto* process = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A runtime directory of the test's own keeps the lock away from a real session.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QDir::tempPath());
    process->start(m_program, {});
    m_processes << process;
    return process;
}

void tst_Startup::secondInstanceEndsSilently()
{
    QProcess* first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(lockIsHeld(m_lockFile), 20000);

    QProcess* second = start();
    QVERIFY(second->waitForFinished(20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(second->readAllStandardOutput(), QByteArray());

    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(lockIsHeld(m_lockFile));
}

void tst_Startup::killedInstanceDoesNotBlockTheNext()
{
    QProcess* first = start();
    QTRY_VERIFY_WITH_TIMEOUT(lockIsHeld(m_lockFile), 20000);
    first->kill();
    QVERIFY(first->waitForFinished(20000));
    QVERIFY(!lockIsHeld(m_lockFile));

    QProcess* next = start();
    QTRY_VERIFY_WITH_TIMEOUT(lockIsHeld(m_lockFile), 20000);
    QCOMPARE(next->state(), QProcess::Running);
}

void tst_Startup::cleanup()
{
    for (QProcess* process : std::as_const(m_processes)) {
        process->kill();
        process->waitForFinished(20000);
        delete process;
    }
    m_processes.clear();
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
