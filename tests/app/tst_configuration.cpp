// Where the flipcharts are: run modes, the prompt for a data directory, and
// remembering a picked directory in the INI file.

#include "app/Configuration.h"
#include "platform/OrvaError.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Prompt = QStringLiteral(
    "Error reading ORVA data file. Press OK to select the data directory, or Cancel to exit.");

// A program directory with the executable's INI file, and a shared directory beside it.
struct Machine {
    QTemporaryDir root;
    QString appDir;
    QString shared;

    Machine()
    {
        appDir = root.filePath(QStringLiteral("program/"));
        shared = root.filePath(QStringLiteral("shared/"));
        QDir().mkpath(appDir);
        QDir().mkpath(shared);
    }
    QString programPath() const { return appDir + QStringLiteral("OrvaVuzode"); }
    QString iniPath() const { return appDir + QStringLiteral("OrvaVuzode.ini"); }
};

} // namespace

class tst_Configuration : public QObject {
    Q_OBJECT

private slots:
    void runMode_data();
    void runMode();
    void promptDeclined_data();
    void promptDeclined();
    void pickedDirectoryIsRememberedOnce();
    void promptStartsInTheConfiguredDirectoryWhenItExists();
    void rememberWritesOnlyWhenTheValueChanges();
    void rememberNeverWritesInDefaultMode();
    void rememberFailureRaises();
    void iniFileIsNamedAfterTheProgram();
};

void tst_Configuration::runMode_data()
{
    QTest::addColumn<QByteArray>("ini"); // "<none>" for no INI file
    QTest::addColumn<QString>("sharedContents"); // entries to create in the shared directory
    QTest::addColumn<bool>("workstation");
    QTest::addColumn<bool>("prompted");

    const QByteArray workstation = "[Main]\nRunMode=Workstation\nSharedDataDirectory=%SHARED%\n";
    QTest::newRow("no INI file: default mode") << QByteArray("<none>") << "a.xml" << false << false;
    QTest::newRow("RunMode missing") << QByteArray("[Main]\nSharedDataDirectory=%SHARED%\n") << "a.xml" << false << false;
    QTest::newRow("workstation in lower case is the default mode")
        << QByteArray("[Main]\nRunMode=workstation\nSharedDataDirectory=%SHARED%\n") << "" << false << false;
    QTest::newRow("Workstation followed by a blank is the default mode")
        << QByteArray("[Main]\nRunMode=\"Workstation \"\nSharedDataDirectory=%SHARED%\n") << "" << false << false;
    QTest::newRow("section and key names compare without case")
        << QByteArray("[MAIN]\nrunmode=Workstation\nshareddatadirectory=%SHARED%\n") << "a.xml" << true << false;
    QTest::newRow("Workstation directory with a flipchart file") << workstation << "a.xml" << true << false;
    QTest::newRow("upper-case extension counts") << workstation << "A.XML" << true << false;
    QTest::newRow("Workstation directory without *.xml") << workstation << "a.txt" << true << true;
    QTest::newRow("only a directory named *.xml") << workstation << "dir.xml/" << true << true;
    QTest::newRow("SharedDataDirectory missing")
        << QByteArray("[Main]\nRunMode=Workstation\n") << "a.xml" << true << true;
    QTest::newRow("SharedDataDirectory without trailing separator")
        << QByteArray("[Main]\nRunMode=Workstation\nSharedDataDirectory=%SHARED-NOSLASH%\n") << "a.xml" << true << true;
    QTest::newRow("SharedDataDirectory does not exist")
        << QByteArray("[Main]\nRunMode=Workstation\nSharedDataDirectory=/no/such/dir/\n") << "a.xml" << true << true;
    QTest::newRow("garbage lines around the keys")
        << QByteArray("junk\n[[x\n[Main]\n==\nRunMode=Workstation\nnoequals\nSharedDataDirectory=%SHARED%\n")
        << "a.xml" << true << false;
}

void tst_Configuration::runMode()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, sharedContents);
    QFETCH(bool, workstation);
    QFETCH(bool, prompted);

    Machine machine;
    if (ini != "<none>") {
        ini.replace("%SHARED%", machine.shared.toUtf8());
        ini.replace("%SHARED-NOSLASH%", machine.shared.chopped(1).toUtf8());
        TestFiles::write(machine.iniPath(), ini);
    }
    if (sharedContents.endsWith(u'/'))
        QDir().mkpath(machine.shared + sharedContents);
    else if (!sharedContents.isEmpty())
        TestFiles::write(machine.shared + sharedContents, "<efc/>");

    ScriptedDialogs dialogs; // a prompt, if any, is answered Cancel
    OrvaConfiguration config(dialogs, machine.programPath());
    QCOMPARE(config.ReadConfiguration(), !prompted);
    QCOMPARE(config.isWorkstationMode(), workstation);
    QCOMPARE(dialogs.messages.size(), prompted ? 1 : 0);
    if (prompted) {
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Confirmation);
        QCOMPARE(dialogs.messages[0].title, QStringLiteral("Confirm"));
        QCOMPARE(dialogs.messages[0].text, Prompt);
        QCOMPARE(dialogs.messages[0].buttons, MessageButtons::OkCancel);
    } else {
        QCOMPARE(config.DataDirectory, workstation ? machine.shared : machine.appDir);
    }
    QVERIFY(dialogs.openFileRequests.isEmpty());
    if (ini == "<none>")
        QVERIFY(!QFile::exists(machine.iniPath()));
}

void tst_Configuration::promptDeclined_data()
{
    QTest::addColumn<bool>("okToPrompt");
    QTest::newRow("Cancel in the prompt") << false;
    QTest::newRow("file dialog cancelled") << true;
}

void tst_Configuration::promptDeclined()
{
    QFETCH(bool, okToPrompt);
    Machine machine;
    TestFiles::write(machine.iniPath(), "[Main]\nRunMode=Workstation\n");
    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(okToPrompt ? MessageAnswer::Ok : MessageAnswer::Cancel);
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(!config.ReadConfiguration());
    QCOMPARE(dialogs.openFileRequests.size(), okToPrompt ? 1 : 0);
    QCOMPARE(TestFiles::read(machine.iniPath()), QByteArray("[Main]\nRunMode=Workstation\n"));
}

void tst_Configuration::pickedDirectoryIsRememberedOnce()
{
    Machine machine;
    const QByteArray ini = "; settings\r\n[Main]\r\nRunMode=Workstation\r\n";
    TestFiles::write(machine.iniPath(), ini);
    TestFiles::write(machine.shared + QStringLiteral("Safety.xml"), "<efc/>");

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(MessageAnswer::Ok);
    dialogs.openFileAnswers.enqueue(machine.shared + QStringLiteral("Safety.xml"));
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(config.ReadConfiguration());
    QCOMPARE(config.DataDirectory, machine.shared);

    const OpenFileRequest& request = dialogs.openFileRequests.at(0);
    QCOMPARE(request.title, QStringLiteral("Select ORVA Data File"));
    QCOMPARE(request.filter, QStringLiteral("ORVA Data Files|*.xml"));
    QCOMPARE(request.fileName, QStringLiteral("*.xml"));
    QCOMPARE(request.defaultExtension, QStringLiteral("*.xml"));
    QCOMPARE(request.initialDirectory, machine.appDir);

    // Nothing is written until a flipchart from the directory has loaded.
    QCOMPARE(TestFiles::read(machine.iniPath()), ini);
    config.RememberDataDirectory();
    QCOMPARE(TestFiles::read(machine.iniPath()),
             ini + "SharedDataDirectory=" + machine.shared.toUtf8() + "\r\n");

    // The next start goes straight there.
    ScriptedDialogs nextStart;
    OrvaConfiguration next(nextStart, machine.programPath());
    QVERIFY(next.ReadConfiguration());
    QCOMPARE(next.DataDirectory, machine.shared);
    QVERIFY(nextStart.messages.isEmpty());
}

void tst_Configuration::promptStartsInTheConfiguredDirectoryWhenItExists()
{
    Machine machine;
    TestFiles::write(machine.iniPath(),
                       "[Main]\nRunMode=Workstation\nSharedDataDirectory=" + machine.shared.toUtf8() + "\n");
    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(MessageAnswer::Ok);
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(!config.ReadConfiguration());
    QCOMPARE(dialogs.openFileRequests.at(0).initialDirectory, machine.shared);
}

void tst_Configuration::rememberWritesOnlyWhenTheValueChanges()
{
    Machine machine;
    // Odd spacing and case that a rewrite would change.
    const QByteArray ini = "[main]\nRunMode = Workstation\nshareddatadirectory = " + machine.shared.toUtf8() + "\n";
    TestFiles::write(machine.iniPath(), ini);
    TestFiles::write(machine.shared + QStringLiteral("a.xml"), "<efc/>");
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(config.ReadConfiguration());
    config.RememberDataDirectory();
    QCOMPARE(TestFiles::read(machine.iniPath()), ini);
}

void tst_Configuration::rememberNeverWritesInDefaultMode()
{
    Machine machine;
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(config.ReadConfiguration());
    config.RememberDataDirectory();
    QVERIFY(!QFile::exists(machine.iniPath()));
}

void tst_Configuration::rememberFailureRaises()
{
    // A directory where the INI file should be: it can be neither read nor replaced.
    Machine machine;
    QDir().mkpath(machine.iniPath());
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath());
    config.RunMode = QStringLiteral("Workstation");
    config.DataDirectory = machine.shared;
    QVERIFY_THROWS_EXCEPTION(OrvaError, config.RememberDataDirectory());
    QVERIFY(QFileInfo(machine.iniPath()).isDir());
}

void tst_Configuration::iniFileIsNamedAfterTheProgram()
{
    ScriptedDialogs dialogs;
    QCOMPARE(OrvaConfiguration(dialogs, QStringLiteral("/opt/orva/OrvaVuzode")).iniFilePath(),
             QStringLiteral("/opt/orva/OrvaVuzode.ini"));
    QCOMPARE(OrvaConfiguration(dialogs, QStringLiteral("/opt/orva/orva.v2.bin")).iniFilePath(),
             QStringLiteral("/opt/orva/orva.v2.ini"));
    QCOMPARE(OrvaConfiguration(dialogs, QStringLiteral("/opt/orva/OrvaVuzode")).AppDirectory,
             QStringLiteral("/opt/orva/"));
}

QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"
