// Where the flipcharts are: run modes, the prompt for a data directory,
// remembering a picked directory in the INI file, and the user's folders that
// an installed program uses instead of its own directory.

#include "app/Configuration.h"
#include "platform/OrvaError.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

// Every prompt must show exactly this text.
const QString Prompt = QStringLiteral(
    "Error reading ORVA data file. Press OK to select the data directory, or Cancel to exit.");

// A program directory with the executable's INI file, and a shared directory beside it.
struct Machine {
    // Removes the whole tree, program and shared directories included, when the Machine is
    // destroyed.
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
    // Only the directory and the name of this path are used; no file is created at it.
    QString programPath() const { return appDir + QStringLiteral("OrvaVuzode"); }
    QString iniPath() const { return appDir + QStringLiteral("OrvaVuzode.ini"); }
};

// An installation: the program in usr/bin, its shared files in
// usr/share/orva-vuzode with a samples folder, and a user's home.
struct Installation {
    QTemporaryDir root;
    QString bin;
    QString share;
    // The config and data homes have no trailing separator, in the style of XDG variables. The
    // user's directories add the program's folder name and a final separator.
    QString configHome;
    QString dataHome;

    Installation()
    {
        bin = root.filePath(QStringLiteral("usr/bin/"));
        share = root.filePath(QStringLiteral("usr/share/orva-vuzode/"));
        configHome = root.filePath(QStringLiteral("home/.config"));
        dataHome = root.filePath(QStringLiteral("home/.local/share"));
        QDir().mkpath(bin);
        QDir().mkpath(share + QStringLiteral("samples/ClipArt"));
        TestFiles::write(share + QStringLiteral("samples/Welcome.xml"), "<efc/>");
        TestFiles::write(share + QStringLiteral("samples/ClipArt/cup.bmp"), "BM");
    }
    QString programPath() const { return bin + QStringLiteral("OrvaVuzode"); }
    QString userConfigDir() const { return configHome + QStringLiteral("/OrvaVuzode/"); }
    QString userDataDir() const { return dataHome + QStringLiteral("/OrvaVuzode/"); }
    // Passes the installed share directory and the two homes in directly, so these tests do not
    // read the environment.
    OrvaUserPlaces places() const { return {share, configHome, dataHome}; }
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
    void installedOrBesideTheProgram_data();
    void installedOrBesideTheProgram();
    void firstStartFillsTheUsersDataDirectoryOnce();
    void installedWorkstationModeUsesTheUsersIniFile();
    void userPlacesFollowTheEnvironment();
};

// The rows set out the run-mode rules. RunMode must be exactly "Workstation": case counts and a
// trailing blank counts, while section and key names ignore case. Workstation mode uses
// SharedDataDirectory only if it exists, ends with a separator and holds a file ending in .xml in
// any case; otherwise it prompts. A missing INI file means default mode, and unparseable lines are
// ignored.
void tst_Configuration::runMode_data()
{
    QTest::addColumn<QByteArray>("ini"); // "<none>" for no INI file
    QTest::addColumn<QString>("sharedContents"); // entries to create in the shared directory
    QTest::addColumn<bool>("workstation");
    QTest::addColumn<bool>("prompted");

    // The %SHARED% markers are replaced in runMode with the real shared path, with or without its
    // trailing separator.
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
    // Workstation mode is kept even when the prompt follows, and a cancelled prompt leaves no data
    // directory checked.
    QTest::newRow("Workstation directory without *.xml") << workstation << "a.txt" << true << true;
    // A directory whose name ends in .xml is not a flipchart file.
    QTest::newRow("only a directory named *.xml") << workstation << "dir.xml/" << true << true;
    QTest::newRow("SharedDataDirectory missing")
        << QByteArray("[Main]\nRunMode=Workstation\n") << "a.xml" << true << true;
    QTest::newRow("SharedDataDirectory without trailing separator")
        << QByteArray("[Main]\nRunMode=Workstation\nSharedDataDirectory=%SHARED-NOSLASH%\n") << "a.xml" << true << true;
    QTest::newRow("SharedDataDirectory does not exist")
        << QByteArray("[Main]\nRunMode=Workstation\nSharedDataDirectory=/no/such/dir/\n") << "a.xml" << true << true;
    // The junk lines, the broken section header and the line with no key do not stop the keys
    // under [Main] being read.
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
        // The NOSLASH form drops only the final separator, so the directory exists and the
        // trailing-separator rule alone decides the row.
        ini.replace("%SHARED%", machine.shared.toUtf8());
        ini.replace("%SHARED-NOSLASH%", machine.shared.chopped(1).toUtf8());
        TestFiles::write(machine.iniPath(), ini);
    }
    // A trailing "/" asks for a directory; any other entry becomes a small file.
    if (sharedContents.endsWith(u'/'))
        QDir().mkpath(machine.shared + sharedContents);
    else if (!sharedContents.isEmpty())
        TestFiles::write(machine.shared + sharedContents, "<efc/>");

    ScriptedDialogs dialogs; // a prompt, if any, is answered Cancel
    OrvaConfiguration config(dialogs, machine.programPath());
    // ReadConfiguration returns false exactly when the prompt appeared, because every prompt here
    // is cancelled.
    QCOMPARE(config.ReadConfiguration(), !prompted);
    QCOMPARE(config.isWorkstationMode(), workstation);
    QCOMPARE(dialogs.messages.size(), prompted ? 1 : 0);
    if (prompted) {
        QCOMPARE(dialogs.messages[0].kind, MessageKind::Confirmation);
        QCOMPARE(dialogs.messages[0].title, QStringLiteral("Confirm"));
        QCOMPARE(dialogs.messages[0].text, Prompt);
        QCOMPARE(dialogs.messages[0].buttons, MessageButtons::OkCancel);
    } else {
        // A data directory that has been settled carries its trailing separator, like
        // machine.shared.
        QCOMPARE(config.DataDirectory, workstation ? machine.shared : machine.appDir);
    }
    // No row reaches the file dialog, and default mode never creates an INI file.
    QVERIFY(dialogs.openFileRequests.isEmpty());
    if (ini == "<none>")
        QVERIFY(!QFile::exists(machine.iniPath()));
}

// Declining at either step gives the same result: ReadConfiguration fails and the INI file is left
// byte for byte as it was. Only OK reaches the file dialog, and that dialog has no queued file, so
// it comes back cancelled.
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

// After a file is picked, the data directory becomes that file's directory, but the INI file is
// written only when RememberDataDirectory is called. The comment line and the CRLF endings stay,
// and the new key is appended with the same \r\n ending.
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
    // The directory comes from the picked file, with its trailing separator.
    QCOMPARE(config.DataDirectory, machine.shared);

    const OpenFileRequest& request = dialogs.openFileRequests.at(0);
    QCOMPARE(request.title, QStringLiteral("Select ORVA Data File"));
    QCOMPARE(request.filter, QStringLiteral("ORVA Data Files|*.xml"));
    QCOMPARE(request.fileName, QStringLiteral("*.xml"));
    QCOMPARE(request.defaultExtension, QStringLiteral("*.xml"));
    // No SharedDataDirectory is configured, so the file dialog starts in the program's directory.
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

// The configured directory exists but holds no .xml file. The prompt still appears, and the file
// dialog starts in that directory. It has no queued file, so reading fails.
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

// When the stored value already matches, nothing is rewritten, so the odd spacing and lower-case
// names survive.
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

// In default mode, remembering writes nothing and creates no INI file.
void tst_Configuration::rememberNeverWritesInDefaultMode()
{
    Machine machine;
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath());
    QVERIFY(config.ReadConfiguration());
    config.RememberDataDirectory();
    QVERIFY(!QFile::exists(machine.iniPath()));
}

// The mode and directory are set directly, without ReadConfiguration, so that remembering has a
// value to write.
void tst_Configuration::rememberFailureRaises()
{
    // A directory where the INI file should be: it can be neither read nor replaced.
    Machine machine;
    QDir().mkpath(machine.iniPath());
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath());
    config.RunMode = QStringLiteral("Workstation");
    config.DataDirectory = machine.shared;
    // The failure is thrown as OrvaError, and the directory standing in the INI file's place is
    // left where it was.
    QVERIFY_THROWS_EXCEPTION(OrvaError, config.RememberDataDirectory());
    QVERIFY(QFileInfo(machine.iniPath()).isDir());
}

// The INI name is the program name with its last suffix replaced by .ini, so "orva.v2.bin" becomes
// "orva.v2.ini". A name with no suffix simply gets .ini added.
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

// The program counts as installed only if the share directory exists and its own directory holds
// none of three things: the INI file, the edit-mode marker, or a file ending in .xml in any case.
// Other files, and a directory named *.xml, do not count.
void tst_Configuration::installedOrBesideTheProgram_data()
{
    QTest::addColumn<bool>("shareInstalled");
    QTest::addColumn<QString>("beside"); // an entry in the program's directory ("/" ends a directory)
    QTest::addColumn<bool>("installed");

    QTest::newRow("installed, nothing of ours beside it") << true << "orva-tool" << true;
    QTest::newRow("installed, only a directory named *.xml beside it") << true << "old.xml/" << true;
    QTest::newRow("installed, INI file beside it") << true << "OrvaVuzode.ini" << false;
    QTest::newRow("installed, marker beside it") << true << "editmode_on.txt" << false;
    QTest::newRow("installed, flipchart beside it") << true << "Safety.XML" << false;
    QTest::newRow("not installed, nothing beside it") << false << "" << false;
}

// Installed means settings go in the user's config directory and data in the user's data
// directory. Otherwise both stay beside the program.
void tst_Configuration::installedOrBesideTheProgram()
{
    QFETCH(bool, shareInstalled);
    QFETCH(QString, beside);
    QFETCH(bool, installed);

    Installation machine;
    // Removing the share directory makes the program count as not installed.
    if (!shareInstalled)
        QVERIFY(QDir(machine.share).removeRecursively());
    if (beside.endsWith(u'/'))
        QDir().mkpath(machine.bin + beside);
    else if (!beside.isEmpty())
        TestFiles::write(machine.bin + beside, "<efc/>");

    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath(), machine.places());
    QCOMPARE(config.isInstalled(), installed);
    QCOMPARE(config.AppDirectory, machine.bin);
    // Both the INI file and the edit-mode marker sit in the settings directory.
    const QString settings = installed ? machine.userConfigDir() : machine.bin;
    const QString data = installed ? machine.userDataDir() : machine.bin;
    QCOMPARE(config.SettingsDirectory, settings);
    QCOMPARE(config.iniFilePath(), settings + QStringLiteral("OrvaVuzode.ini"));
    QCOMPARE(config.editModeMarkerPath(), settings + QStringLiteral("editmode_on.txt"));
    QCOMPARE(config.DefaultDataDirectory, data);

    QVERIFY(config.ReadConfiguration());
    QVERIFY(!config.isWorkstationMode());
    QCOMPARE(config.DataDirectory, data);
    QVERIFY(dialogs.messages.isEmpty());
    // Starting writes no settings anywhere, and nothing into the home unless installed.
    QVERIFY(!QFile::exists(machine.userConfigDir()));
    // Reading creates the user's data directory only when installed, and never the config
    // directory.
    QCOMPARE(QFile::exists(machine.userDataDir()), installed);
}

// On an installed first start, the samples folder, subfolders included, is copied into the user's
// data directory. The copies are writable even though the source is read-only.
void tst_Configuration::firstStartFillsTheUsersDataDirectoryOnce()
{
    Installation machine;
    // Installed files are read-only for the user.
    QFile::setPermissions(machine.share + QStringLiteral("samples/Welcome.xml"),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    ScriptedDialogs dialogs;
    OrvaConfiguration config(dialogs, machine.programPath(), machine.places());
    QVERIFY(config.ReadConfiguration());

    const QString welcome = machine.userDataDir() + QStringLiteral("Welcome.xml");
    QCOMPARE(TestFiles::read(welcome), QByteArray("<efc/>"));
    QCOMPARE(TestFiles::read(machine.userDataDir() + QStringLiteral("ClipArt/cup.bmp")), QByteArray("BM"));
    // The copy gets the user's write permission rather than the source's read-only mode.
    QVERIFY(QFileInfo(welcome).isWritable());

    // A flipchart the user deleted does not come back.
    QVERIFY(QFile::remove(welcome));
    // A second start with the data directory already present leaves the deleted Welcome.xml
    // absent.
    OrvaConfiguration next(dialogs, machine.programPath(), machine.places());
    QVERIFY(next.ReadConfiguration());
    QCOMPARE(next.DataDirectory, machine.userDataDir());
    QVERIFY(!QFile::exists(welcome));
    QVERIFY(dialogs.messages.isEmpty());
}

// When installed, workstation mode reads and writes the INI file in the user's config directory,
// never the one beside the program. Picking a file sets the data directory without creating the
// user's data folder.
void tst_Configuration::installedWorkstationModeUsesTheUsersIniFile()
{
    Installation machine;
    const QString shared = machine.root.filePath(QStringLiteral("shared/"));
    QDir().mkpath(shared);
    TestFiles::write(shared + QStringLiteral("Safety.xml"), "<efc/>");
    QDir().mkpath(machine.userConfigDir());
    const QString ini = machine.userConfigDir() + QStringLiteral("OrvaVuzode.ini");
    TestFiles::write(ini, "[Main]\nRunMode=Workstation\n");

    ScriptedDialogs dialogs;
    dialogs.answers.enqueue(MessageAnswer::Ok);
    dialogs.openFileAnswers.enqueue(shared + QStringLiteral("Safety.xml"));
    OrvaConfiguration config(dialogs, machine.programPath(), machine.places());
    QVERIFY(config.ReadConfiguration());
    QVERIFY(config.isWorkstationMode());
    QCOMPARE(config.DataDirectory, shared);
    // The prompt starts in the user's home while the data folder does not exist.
    QCOMPARE(dialogs.openFileRequests.at(0).initialDirectory, QDir::homePath() + u'/');
    // Workstation mode does not fill the user's data directory.
    QVERIFY(!QFile::exists(machine.userDataDir()));

    // The key is appended to the user's INI file with its "\n" ending.
    config.RememberDataDirectory();
    QCOMPARE(TestFiles::read(ini),
             "[Main]\nRunMode=Workstation\nSharedDataDirectory=" + shared.toUtf8() + "\n");
    // Nothing is written beside the program.
    QVERIFY(!QFile::exists(machine.bin + QStringLiteral("OrvaVuzode.ini")));
}

// forProgram takes the two homes from the XDG variables. It derives the installed share directory
// from the program path: /usr/bin/... gives /usr/share/ plus the program's folder name, with no
// trailing separator.
void tst_Configuration::userPlacesFollowTheEnvironment()
{
    // An optional keeps "unset" apart from "set but empty", so a variable that was unset is unset
    // again rather than left empty.
    const auto restore = [](const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    };
    const auto current = [](const char* name) {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    };
    const std::optional<QByteArray> oldConfig = current("XDG_CONFIG_HOME");
    const std::optional<QByteArray> oldData = current("XDG_DATA_HOME");
    qputenv("XDG_CONFIG_HOME", "/home/ann/cfg");
    qputenv("XDG_DATA_HOME", "/home/ann/data");
    // Both variables are restored before any QCOMPARE, so a failed check cannot leave the process
    // environment changed.
    const OrvaUserPlaces places = OrvaUserPlaces::forProgram(QStringLiteral("/usr/bin/OrvaVuzode"));
    restore("XDG_CONFIG_HOME", oldConfig);
    restore("XDG_DATA_HOME", oldData);
    QCOMPARE(places.configHome, QStringLiteral("/home/ann/cfg"));
    QCOMPARE(places.dataHome, QStringLiteral("/home/ann/data"));
    QCOMPARE(places.installedDataDirectory, QStringLiteral("/usr/share/orva-vuzode"));
}

// No window is created here, since every dialog is scripted, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(tst_Configuration)
#include "tst_configuration.moc"
