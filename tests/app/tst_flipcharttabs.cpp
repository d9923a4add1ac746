// The main window's first show: one tab per valid flipchart, the flipchart
// submenu, edit-marker re-keying and renaming on disk, and the data directory
// remembered in Workstation mode. Also the flipchart frame's saving.

#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaError.h"
#include "platform/OrvaGlobals.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Builds one "objectName=tabText" entry per page, in tab order, so a single list comparison checks
// both the page name and its caption. Captions show a literal "&" as "&&", because Qt reads a
// single "&" in tab text as a mnemonic marker.
QStringList tabNames(const TFrmOrvaMain& window)
{
    QStringList names;
    for (int i = 0; i < window.pgMain()->count(); ++i)
        names << window.pgMain()->widget(i)->objectName() + u'=' + window.pgMain()->tabText(i);
    return names;
}

// Builds one "objectName=text:data" entry per action of the flipchart submenu. The data is read as
// an int; in these tests it is the zero-based tab index, so the third entry ends in ":2".
QStringList menuItems(const TFrmOrvaMain& window)
{
    QStringList items;
    for (QAction* action : window.mnuFlipcharts()->actions())
        items << QStringLiteral("%1=%2:%3").arg(action->objectName(), action->text()).arg(action->data().toInt());
    return items;
}

// Reads the title label of the module's docked card frame. It stays empty until the module has
// shown a card, which lets tests tell whether a tab's first card has been displayed yet.
QString shownTitle(TframModule* module)
{
    return module->framCardDocked()->lblTitle()->text();
}

} // namespace

// Each test writes flipchart files into a fresh temporary directory. It then starts the main
// window, or a TframModule on its own, and checks the tabs, the submenu, the files left on disk
// and the messages recorded by ScriptedDialogs.
class tst_FlipchartTabs : public QObject {
    Q_OBJECT

public:
    // Set by main before qExec runs any test, and passed to every window the tests build.
    OrvaApplication* application = nullptr;

private slots:
    // Runs before each test. It gives the test a new temporary directory, so no flipchart or INI
    // file carries over. It also resets the scripted dialogs, clearing queued answers and recorded
    // messages. Finally it clears the global EditModeFileFound flag, which a started window sets
    // when it finds editmode_on.txt.
    void init();
    // Runs after each test and clears the global flag again, because failedRenameKeepsTheOldName
    // sets it by hand.
    void cleanup();
    void threeValidFlipchartsGiveThreeTabs();
    void invalidFilesLeaveNoGap();
    void submenuShowsATabsFirstCardOnlyOnce();
    void noValidFlipchartEndsTheProgram();
    void editMarkerReKeysAndRenames();
    void plusWithOnlyBlanksKeepsTheTitle();
    void workstationRemembersAPickedDirectory_data();
    void workstationRemembersAPickedDirectory();
    void settingsThatCannotBeWrittenStopNoFlipchart();
    void frameSavesAndReReads();
    void failedRenameKeepsTheOldName();
    void appearanceChangedSinceStartIsKeptByAReRead();

private:
    // Builds the main window over the test directory and shows it only if its configuration was
    // accepted.
    std::unique_ptr<TFrmOrvaMain> start();

    // Held by pointer so init can replace it. The previous QTemporaryDir then deletes its
    // directory, since auto-removal is on by default.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Passed by reference to every window start() builds. Tests queue answers here before start
    // and inspect the recorded messages afterwards.
    ScriptedDialogs m_dialogs;
};

void tst_FlipchartTabs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = ScriptedDialogs();
    EditModeFileFound = false;
}

void tst_FlipchartTabs::cleanup()
{
    EditModeFileFound = false;
}

std::unique_ptr<TFrmOrvaMain> tst_FlipchartTabs::start()
{
    // The settings base name lies inside the test directory, so the INI file the window reads or
    // writes is OrvaVuzode.ini there.
    auto window = std::make_unique<TFrmOrvaMain>(
        m_dialogs, m_dir->filePath(QStringLiteral("OrvaVuzode")), application);
    // The window is returned even when it is not shown, so tests can still check programEnded and
    // the recorded messages.
    if (window->configurationAccepted())
        window->show();
    return window;
}

void tst_FlipchartTabs::threeValidFlipchartsGiveThreeTabs()
{
    // The flipcharts include a ".XML" extension, which still loads, and a .txt file, which yields
    // no tab.
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("b.xml")), QStringLiteral("Beta"));
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("A.xml")), QStringLiteral("Alpha & Omega"));
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("c.XML")), QStringLiteral("Gamma"));
    TestFiles::write(m_dir->filePath(QStringLiteral("notes.txt")), "not a flipchart");

    const auto window = start();
    QVERIFY(!window->programEnded());
    // Pages are named Tab_1, Tab_2 and so on in load order. Each title with "&" appears doubled in
    // the caption and in the menu text.
    QCOMPARE(tabNames(*window), (QStringList{QStringLiteral("Tab_1=Alpha && Omega"), QStringLiteral("Tab_2=Beta"),
                                             QStringLiteral("Tab_3=Gamma")}));
    QCOMPARE(menuItems(*window),
             (QStringList{QStringLiteral("mnuFlipChart_framModule_1=Alpha && Omega:0"),
                          QStringLiteral("mnuFlipChart_framModule_2=Beta:1"),
                          QStringLiteral("mnuFlipChart_framModule_3=Gamma:2")}));
    QCOMPARE(window->pgMain()->currentIndex(), 0);
    // On first show the first tab is current and its first card is selected and displayed.
    TframModule* first = window->CurrentModule();
    QCOMPARE(first->objectName(), QStringLiteral("framModule_1"));
    QCOMPARE(first->Title, QStringLiteral("Alpha & Omega"));
    QCOMPARE(first->lstCards()->currentRow(), 0);
    QCOMPARE(shownTitle(first), QStringLiteral("Alpha & Omega 1"));
    QCOMPARE(first->framCardDocked()->redtCard()->toPlainText(), QStringLiteral("Text of Alpha & Omega 1"));
    // Loading without the edit marker leaves the flipchart unmodified and raises no message.
    QVERIFY(!first->Modified);
    QVERIFY(m_dialogs.messages.isEmpty());
    // Nothing was written: no flipchart and no INI file.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("OrvaVuzode.ini"))));

    // A click on another card shows it.
    first->lstCards()->setCurrentRow(1);
    QCOMPARE(shownTitle(first), QStringLiteral("Alpha & Omega 2"));
}

// The six directory entries are: a valid file, one whose key was made for another file name, one
// with no card, one that does not parse, a directory named like a flipchart, and a valid file.
// Only "1" and "6" should load.
void tst_FlipchartTabs::invalidFilesLeaveNoGap()
{
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("1.xml")), QStringLiteral("One"));
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("2.xml")), QStringLiteral("Two"), 2,
                   QStringLiteral("renamed.xml")); // key of another name
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("3.xml")), QStringLiteral("Three"), 0); // no card
    TestFiles::write(m_dir->filePath(QStringLiteral("4.xml")), "<efc><card title=\"broken\"");
    QDir(m_dir->path()).mkdir(QStringLiteral("5.xml"));
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("6.xml")), QStringLiteral("Six"));
    // Kept so the test can show that a file rejected for its key is not rewritten.
    const QByteArray invalidBytes = TestFiles::read(m_dir->filePath(QStringLiteral("2.xml")));

    const auto window = start();
    QCOMPARE(tabNames(*window), (QStringList{QStringLiteral("Tab_1=One"), QStringLiteral("Tab_2=Six")}));
    // Modules are numbered by loaded flipcharts only, so "6.xml" becomes framModule_2 rather than
    // leaving a gap.
    QCOMPARE(window->pgMain()->widget(1)->findChild<TframModule*>()->objectName(), QStringLiteral("framModule_2"));
    QCOMPARE(TestFiles::read(m_dir->filePath(QStringLiteral("2.xml"))), invalidBytes);
}

void tst_FlipchartTabs::submenuShowsATabsFirstCardOnlyOnce()
{
    for (const char* name : {"a", "b", "c"})
        TestFiles::writeFlipchart(m_dir->filePath(QString::fromLatin1(name) + QStringLiteral(".xml")), QString::fromLatin1(name));
    const auto window = start();
    auto* third = window->pgMain()->widget(2)->findChild<TframModule*>();
    // A tab's first card is only displayed once that tab first becomes current.
    QCOMPARE(shownTitle(third), QString()); // not shown before its tab is

    QAction* item = window->mnuFlipcharts()->actions().at(2);
    item->trigger();
    QCOMPARE(window->pgMain()->currentIndex(), 2);
    QCOMPARE(shownTitle(third), QStringLiteral("c 1"));

    // Back to the first tab, a different card selected quietly on the third,
    // then the third again: it is only activated, its view left as it was.
    window->mnuFlipcharts()->actions().at(0)->trigger();
    QCOMPARE(window->pgMain()->currentIndex(), 0);
    {
        // Blocking the list's signals changes the selected row without the frame reacting. The
        // card label therefore still reads "c 1", and the later check shows that a second
        // activation does not re-display the first card.
        const QSignalBlocker quiet(third->lstCards());
        third->lstCards()->setCurrentRow(1);
    }
    item->trigger();
    QCOMPARE(window->pgMain()->currentIndex(), 2);
    QCOMPARE(shownTitle(third), QStringLiteral("c 1"));

    // Opening the submenu itself does nothing.
    window->mnuFlipchartsClick(window->mnuFlipcharts());
    QCOMPARE(window->pgMain()->currentIndex(), 2);

    // A tab chosen by the user shows its first card the first time too.
    auto* second = window->pgMain()->widget(1)->findChild<TframModule*>();
    // Switching through the tab widget directly takes the same first-show path as the menu.
    window->pgMain()->setCurrentIndex(1);
    QCOMPARE(shownTitle(second), QStringLiteral("b 1"));
}

// A flipchart with zero cards is invalid. With no valid flipchart left, one error box is shown,
// the program is marked as ended and the window never becomes visible.
void tst_FlipchartTabs::noValidFlipchartEndsTheProgram()
{
    TestFiles::writeFlipchart(m_dir->filePath(QStringLiteral("x.xml")), QStringLiteral("X"), 0);
    const auto window = start();
    QVERIFY(window->programEnded());
    QVERIFY(!window->isVisible());
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(m_dialogs.messages[0].title, QStringLiteral("Error"));
    QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("There were no valid ORVA FlipCharts found"));
    QCOMPARE(m_dialogs.messages[0].buttons, MessageButtons::Ok);
}

// With the edit marker present, flipcharts whose keys do not match still load and are re-keyed. A
// "+" in a file name is split: the part before becomes the new file name and the part after
// becomes the title. The unparsable "+" file is left as it is.
void tst_FlipchartTabs::editMarkerReKeysAndRenames()
{
    TestFiles::write(m_dir->filePath(QStringLiteral("editmode_on.txt")), "");
    const QString plus = m_dir->filePath(QStringLiteral("Safety+Fire drill.xml"));
    const QString renamedPath = m_dir->filePath(QStringLiteral("Safety.xml"));
    TestFiles::writeFlipchart(plus, QStringLiteral("Old title"), 2, QStringLiteral("somewhere-else.xml"));
    const QString edited = m_dir->filePath(QStringLiteral("Edited.xml"));
    TestFiles::writeFlipchart(edited, QStringLiteral("Edited"), 1, QStringLiteral("other.xml"));
    const QString broken = m_dir->filePath(QStringLiteral("Broken+Name.xml"));
    TestFiles::write(broken, "<efc><card title=\"A\"/>");

    {
        const auto window = start();
        // Finding editmode_on.txt sets the global flag.
        QVERIFY(EditModeFileFound);
        QCOMPARE(window->pgMain()->count(), 2);
        // The re-keyed flipchart is saved during loading, so it is not left marked as modified.
        QVERIFY(!window->CurrentModule()->Modified);
    }
    // Saved at once: the "+" file under its short name with the new title and
    // a key made from the old name; the edited one re-keyed in place; the
    // broken one untouched.
    QVERIFY(!QFile::exists(plus));
    const FlipchartData renamed = FlipchartData::readFile(renamedPath);
    QCOMPARE(renamed.Title, QStringLiteral("Fire drill"));
    // The new key is computed from the old "+" path and the new title. It therefore does not match
    // Safety.xml, as the next check confirms.
    QCOMPARE(renamed.Key, FlipchartKey::compute(plus, QStringLiteral("Fire drill")));
    QVERIFY(!renamed.isValidFor(renamedPath));
    QVERIFY(FlipchartData::readFile(edited).isValidFor(edited));
    QCOMPARE(TestFiles::read(broken), QByteArray("<efc><card title=\"A\"/>"));

    // Without the marker the renamed file is not shown: its key is still the old name's.
    QFile::remove(m_dir->filePath(QStringLiteral("editmode_on.txt")));
    // The flag is global, so it must be cleared by hand before a start without the marker.
    EditModeFileFound = false;
    {
        // A local dialog object keeps this start's messages out of m_dialogs. The block destroys
        // the window before the next start.
        ScriptedDialogs dialogs;
        TFrmOrvaMain window(dialogs, m_dir->filePath(QStringLiteral("OrvaVuzode")), application);
        window.show();
        QCOMPARE(tabNames(window), QStringList{QStringLiteral("Tab_1=Edited")});
    }

    // The next start with the marker re-keys it again, and it is valid from then on.
    TestFiles::write(m_dir->filePath(QStringLiteral("editmode_on.txt")), "");
    {
        const auto window = start();
        QCOMPARE(window->pgMain()->count(), 2);
    }
    // The second marked start computed the key from Safety.xml itself, so the file now passes
    // validation.
    QVERIFY(FlipchartData::readFile(renamedPath).isValidFor(renamedPath));
}

void tst_FlipchartTabs::plusWithOnlyBlanksKeepsTheTitle()
{
    TestFiles::write(m_dir->filePath(QStringLiteral("editmode_on.txt")), "");
    // After the "+" there are only blanks, so the file is renamed to "Kitchen.xml" but its stored
    // title is kept.
    const QString plus = m_dir->filePath(QStringLiteral("Kitchen+  .xml"));
    TestFiles::writeFlipchart(plus, QStringLiteral("Kitchen basics"));
    const auto window = start();
    QCOMPARE(tabNames(*window), QStringList{QStringLiteral("Tab_1=Kitchen basics")});
    QVERIFY(!QFile::exists(plus));
    QCOMPARE(FlipchartData::readFile(m_dir->filePath(QStringLiteral("Kitchen.xml"))).Title,
             QStringLiteral("Kitchen basics"));
}

void tst_FlipchartTabs::workstationRemembersAPickedDirectory_data()
{
    // One row where the picked flipchart is valid (one card) and one where it has no card.
    QTest::addColumn<bool>("validFlipchart");
    QTest::newRow("a flipchart loads: remembered") << true;
    QTest::newRow("no flipchart loads: nothing written") << false;
}

void tst_FlipchartTabs::workstationRemembersAPickedDirectory()
{
    QFETCH(bool, validFlipchart);
    // Workstation run mode makes the window ask for a data directory. The queued Ok answers its
    // message box, and the queued file name answers the open-file dialog.
    const QByteArray ini = "[Main]\nRunMode=Workstation\n";
    TestFiles::write(m_dir->filePath(QStringLiteral("OrvaVuzode.ini")), ini);
    const QString shared = m_dir->filePath(QStringLiteral("shared/"));
    QDir().mkpath(shared);
    TestFiles::writeFlipchart(shared + QStringLiteral("Safety.xml"), QStringLiteral("Fire drill"), validFlipchart ? 1 : 0);

    m_dialogs.answers.enqueue(MessageAnswer::Ok);
    m_dialogs.openFileAnswers.enqueue(shared + QStringLiteral("Safety.xml"));
    const auto window = start();
    // The data directory is the picked file's folder, with its trailing slash kept.
    QCOMPARE(window->DataDirectory(), shared);
    QCOMPARE(window->programEnded(), !validFlipchart);
    // SharedDataDirectory is appended to the [Main] section only when a flipchart loaded. If none
    // loaded, the INI is byte-for-byte unchanged.
    QCOMPARE(TestFiles::read(m_dir->filePath(QStringLiteral("OrvaVuzode.ini"))),
             validFlipchart ? ini + "SharedDataDirectory=" + shared.toUtf8() + "\n" : ini);
}

void tst_FlipchartTabs::settingsThatCannotBeWrittenStopNoFlipchart()
{
    // The INI file cannot be written once the first flipchart has loaded: a
    // file-size limit stands in for a full disk, whoever runs the test.
    const QByteArray ini = "[Main]\nRunMode=Workstation\n";
    TestFiles::write(m_dir->filePath(QStringLiteral("OrvaVuzode.ini")), ini);
    const QString shared = m_dir->filePath(QStringLiteral("shared/"));
    QDir().mkpath(shared);
    TestFiles::writeFlipchart(shared + QStringLiteral("a.xml"), QStringLiteral("First"));
    TestFiles::writeFlipchart(shared + QStringLiteral("b.xml"), QStringLiteral("Second"));
    m_dialogs.answers.enqueue(MessageAnswer::Ok);
    m_dialogs.openFileAnswers.enqueue(shared + QStringLiteral("a.xml"));

    std::unique_ptr<TFrmOrvaMain> window;
    {
        // The size limit of 8 bytes is below the 27 bytes the INI already holds, so any write of
        // it fails. The limit holds only for this scope, so the test's later reads are unaffected.
        const TestFiles::FileSizeLimit fullDisk(8);
        window = start();
    }

    QVERIFY(!window->programEnded());
    QCOMPARE(tabNames(*window), (QStringList{QStringLiteral("Tab_1=First"), QStringLiteral("Tab_2=Second")}));
    QVERIFY(window->pgMain()->isVisible());
    // Reported once the window is on the screen.
    QTRY_COMPARE(m_dialogs.messages.size(), 2);
    const ScriptedDialogs::Message& report = m_dialogs.messages[1];
    QCOMPARE(report.kind, MessageKind::Plain);
    QVERIFY2(report.text.startsWith(QStringLiteral("ORVA Exception: Cannot write the settings file ")),
             qPrintable(report.text));
    // The failed write leaves the existing INI unchanged on disk.
    QCOMPARE(TestFiles::read(m_dir->filePath(QStringLiteral("OrvaVuzode.ini"))), ini);
}

void tst_FlipchartTabs::frameSavesAndReReads()
{
    const QString path = m_dir->filePath(QStringLiteral("Kitchen.xml"));
    // Writes three cards. A fourth, legacy card with escaped HTML content is then spliced in
    // before the closing tag.
    TestFiles::writeFlipchart(path, QStringLiteral("Kitchen"), 3);
    // A legacy card: converted on reading, written as RTF by the next save.
    QByteArray bytes = TestFiles::read(path);
    bytes.replace("</flipchart>", "<card title=\"Old\" content=\"&lt;b&gt;Hot&lt;/b&gt;\"/></flipchart>");
    TestFiles::write(path, bytes);

    TframModule frame;
    frame.LoadFlipchart(path);
    QVERIFY(frame.LoadedValid);
    QVERIFY(!frame.Modified);
    QCOMPARE(frame.cardCount(), 4);
    // The legacy HTML content is converted to RTF in memory when read.
    QVERIFY(frame.cardAt(3)->Content.startsWith(QStringLiteral("{\\rtf1")));
    QCOMPARE(TestFiles::read(path), bytes); // reading wrote nothing

    // Changed is set by hand here. SetCardColor alone is what marks the frame as modified.
    frame.cardAt(0)->Title = QStringLiteral("Renamed card");
    frame.cardAt(0)->Changed = true;
    frame.SetCardColor(255);
    QVERIFY(frame.Modified);
    // Saving clears both the frame's Modified flag and each card's Changed flag. It also writes a
    // key that is valid for the file's own path.
    frame.SaveFlipchart();
    QVERIFY(!frame.Modified);
    QVERIFY(!frame.cardAt(0)->Changed);

    const FlipchartData saved = FlipchartData::readFile(path);
    QCOMPARE(saved.Cards.size(), 4);
    QCOMPARE(saved.Cards[0].Title, QStringLiteral("Renamed card"));
    QCOMPARE(saved.Cards[3].Content, frame.cardAt(3)->Content);
    QCOMPARE(saved.Appearance.cardColor, 255);
    QVERIFY(saved.isValidFor(path));

    // A re-read replaces the cards and leaves the flipchart unmodified.
    QVERIFY(frame.ReadFlipchart());
    QCOMPARE(frame.cardCount(), 4);
    QCOMPARE(frame.GetCardColor(), 255);
    QVERIFY(!frame.Modified);

    // A file that no longer parses: the read fails and nothing changes.
    TestFiles::write(path, "<efc><card");
    // On a parse failure it returns false, keeps the four cards already held and writes nothing
    // back to the file.
    QVERIFY(!frame.ReadFlipchart());
    QCOMPARE(frame.cardCount(), 4);
    QCOMPARE(TestFiles::read(path), QByteArray("<efc><card"));
}

void tst_FlipchartTabs::failedRenameKeepsTheOldName()
{
    TestFiles::write(m_dir->filePath(QStringLiteral("editmode_on.txt")), "");
    // Set by hand because no main window runs here to find the marker file.
    EditModeFileFound = true;
    const QString plus = m_dir->filePath(QStringLiteral("Safety+Drill.xml"));
    TestFiles::writeFlipchart(plus, QStringLiteral("Drill"));
    // Another flipchart already has the short name: it must not be overwritten.
    const QString other = m_dir->filePath(QStringLiteral("Safety.xml"));
    // Its bytes are compared afterwards to show the rename did not overwrite it.
    TestFiles::writeFlipchart(other, QStringLiteral("Other"));
    const QByteArray otherBytes = TestFiles::read(other);

    // The flipchart loads all the same; the refusal waits in LoadProblems to
    // be reported with the others after loading.
    TframModule frame;
    frame.LoadFlipchart(plus);
    QVERIFY(frame.LoadedValid);
    QCOMPARE(frame.LoadProblems.size(), 1);
    QVERIFY2(frame.LoadProblems[0].startsWith(QStringLiteral("Cannot rename Safety+Drill.xml to Safety.xml")),
             qPrintable(frame.LoadProblems[0]));
    QCOMPARE(TestFiles::read(other), otherBytes);
    QCOMPARE(frame.FileName, plus);
    // The wanted short name is kept in PendingFileName, while FileName still points at the "+"
    // file.
    QCOMPARE(frame.PendingFileName, QStringLiteral("Safety.xml"));
    QVERIFY(!frame.Modified);
    const FlipchartData kept = FlipchartData::readFile(plus);
    QCOMPARE(kept.Title, QStringLiteral("Drill"));
    // The "+" file stays on disk with its title and a key valid for its own path.
    QVERIFY(kept.isValidFor(plus));
}

void tst_FlipchartTabs::appearanceChangedSinceStartIsKeptByAReRead()
{
    const QString path = m_dir->filePath(QStringLiteral("Plain.xml"));
    TestFiles::writeFlipchart(path, QStringLiteral("Plain"));
    TframModule frame;
    frame.LoadFlipchart(path);
    // A freshly loaded plain flipchart reports the default font.
    QVERIFY(frame.FontIsDefault());

    ListFont font;
    font.name = QStringLiteral("Arial");
    font.size = 14;
    // Changes the list font and colour and clears both default flags before re-reading.
    frame.setListFont(font);
    frame.SetFontIsDefault(false);
    frame.setListColor(65535);
    frame.SetBackgroundIsDefault(false);
    // A re-read keeps appearance changes made since the flipchart was loaded, rather than
    // restoring what the file holds.
    QVERIFY(frame.ReadFlipchart());
    QCOMPARE(frame.appearance().listFont, font);
    QVERIFY(!frame.FontIsDefault());
    QCOMPARE(frame.appearance().listColor, 65535);
    QVERIFY(!frame.BackgroundIsDefault());
    // Compared through QFont so that the platform's resolution of "Arial" to an installed family
    // matches on both sides.
    QCOMPARE(frame.lstCards()->font().family(), QFont(QStringLiteral("Arial")).family());
}

int main(int argc, char* argv[])
{
    // The application object must exist before any widget is built. Its address is handed to the
    // test object before any test runs.
    OrvaApplication application(argc, argv);
    tst_FlipchartTabs test;
    test.application = &application;
    // Records this source file's directory for QTest's lookup of test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_flipcharttabs.moc"
