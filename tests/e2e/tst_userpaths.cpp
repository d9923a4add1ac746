// The program run as a process on a data directory of its own and driven
// through ordinary user steps (see ScriptRunner): whatever a user typed or a
// file held is on disk afterwards, or the user chose to drop it. A run that
// crashes fails here instead of taking the test with it.

#include "../support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace {

// What one run of the program leaves behind. The status starts as CrashExit, so a Run that was
// never filled in fails QVERIFY_RAN.
struct Run {
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString output;

    // Keeps the output's order and drops the 8-character "MESSAGE " prefix, so "MESSAGE Confirm:
    // Save … -> Yes" yields "Confirm: Save … -> Yes". Tests compare the whole list to check how
    // many boxes came up and in which order.
    QStringList messages() const
    {
        QStringList found;
        for (const QString& line : output.split(u'\n'))
            if (line.startsWith(QStringLiteral("MESSAGE ")))
                found << line.mid(8);
        return found;
    }
};

// Card n of a flipchart written by writeFlipchart has the text "Text of <title> n".
FlipchartData flipchart(const QString& title, int cards)
{
    FlipchartData data;
    data.Title = title;
    // Cards are numbered from 1 in titles and text. flipchart("Chart", 3) gives "Chart 1" to
    // "Chart 3", so card index i holds "Text of Chart i+1". With zero cards the list stays empty.
    for (int i = 1; i <= cards; ++i) {
        TCard& card = data.Cards.emplace_back();
        card.Title = QStringLiteral("%1 %2").arg(title).arg(i);
        card.Content = QStringLiteral("{\\rtf1 Text of %1 %2\\par}").arg(title).arg(i);
    }
    return data;
}

void save(const QString& path, FlipchartData data)
{
    // The key is computed for the path the file is written to, so the program finds it valid under
    // that name. Tests that need a key for another name call FlipchartWriter directly instead.
    data.Key = FlipchartKey::compute(path, data.Title);
    FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));
}

} // namespace

// Each test gets a fresh data directory holding its own copy of the driver program. The runtime
// directory lives as long as the test object and holds the script and whatever the program keeps
// under XDG_RUNTIME_DIR.
class tst_UserPaths : public QObject {
    Q_OBJECT

private slots:
    void init();
    void deleteCardNextToABadPictureKeepsTheProgram_data();
    void deleteCardNextToABadPictureKeepsTheProgram();
    void textTypedAfterCancelChangesLandsInTheShownCard_data();
    void textTypedAfterCancelChangesLandsInTheShownCard();
    void floatingEditsOfAnotherTabAreAskedAboutAtClose();
    void anOpenTitleEditorIsCommitted_data();
    void anOpenTitleEditorIsCommitted();
    void aFlipchartSavedInACancelledCloseTakesNoMoreEdits();
    void failedRepairsKeepEveryTabAndAreReportedOnce_data();
    void failedRepairsKeepEveryTabAndAreReportedOnce();
    void aRenameToAHiddenNameIsRefused();
    void savingWithoutCardsIsTheUsersChoice_data();
    void savingWithoutCardsIsTheUsersChoice();
    void cancelChangesOfAFileGoneKeepsTheChanges_data();
    void cancelChangesOfAFileGoneKeepsTheChanges();
    void aSaveNeverWritesThroughAPlantedLink();
    void aFlipchartKeptBehindALinkIsSavedThere();
    void goingToAFoundCardKeepsWhatWasTyped();

private:
    // Without a limit the child writes as usual; a limit in bytes makes every write past that size
    // fail.
    Run run(const QString& script, rlim_t fileSizeLimit = RLIM_INFINITY);
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // Replaced in init(), which deletes the previous directory with everything a test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_runtimeDir;
};

void tst_UserPaths::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // run() starts this copy, and tests save their flipcharts next to it.
    QVERIFY(QFile::copy(QStringLiteral(ORVA_DRIVER), path(QStringLiteral("OrvaVuzode"))));
}

Run tst_UserPaths::run(const QString& script, rlim_t fileSizeLimit)
{
    // The script goes into the runtime directory, so it never appears among the data directory's
    // files; each run overwrites the previous script.
    const QString scriptFile = m_runtimeDir.filePath(QStringLiteral("script.txt"));
    TestFiles::write(scriptFile, script.toUtf8());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Keeps the single-instance lock inside the test's own runtime directory, as tst_Startup
    // checks, away from a real session.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    process.setProcessEnvironment(environment);
    // Standard output and error come back as one stream, so readAll() returns both in the order
    // they were written.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // A file-size limit stands in for a full disk, whoever runs the test.
    process.setChildProcessModifier([fileSizeLimit] {
        // Runs in the child before the program starts. With SIGXFSZ ignored, a write past the
        // limit fails with an error instead of killing the process. Soft and hard limits are both
        // set, so the child cannot raise them.
        if (fileSizeLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    });
    process.start(path(QStringLiteral("OrvaVuzode")), {scriptFile});
    Run result;
    // A hung run is killed after 60 seconds and ends as a crash, so QVERIFY_RAN fails and shows
    // "TIMED OUT" first in the output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        result.output = QStringLiteral("TIMED OUT\n");
    }
    result.status = process.exitStatus();
    result.exitCode = process.exitCode();
    // Appended, so the timeout mark stays ahead of what the program printed.
    result.output += QString::fromUtf8(process.readAll());
    return result;
}

// A run passes only on a normal exit with code 0; otherwise its whole output is printed.
#define QVERIFY_RAN(result)                                                                        \
    QVERIFY2((result).status == QProcess::NormalExit && (result).exitCode == 0,                    \
             qPrintable((result).output))

void tst_UserPaths::deleteCardNextToABadPictureKeepsTheProgram_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("titlesSaved");
    // Card index 1 holds the broken picture. Here card 0 is deleted, so the card beside the
    // picture is the one removed; the final Yes answers the close's save question.
    QTest::newRow("Yes on the card before it") << 0 << "Yes" << QStringList{"Chart 2", "Chart 3"};
    // Here the picture's own card is selected and No declines the delete, so all three cards are
    // saved.
    QTest::newRow("No on the card itself") << 1 << "No" << QStringList{"Chart 1", "Chart 2", "Chart 3"};
}

void tst_UserPaths::deleteCardNextToABadPictureKeepsTheProgram()
{
    QFETCH(int, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, titlesSaved);
    QDir().mkpath(path(QStringLiteral("ClipArt")));
    // A file in ClipArt that cannot be read as an image.
    TestFiles::write(path(QStringLiteral("ClipArt/broken.jpg")), "not a picture at all");
    FlipchartData data = flipchart(QStringLiteral("Chart"), 3);
    data.Cards[1].ClipArt = QStringLiteral("broken.jpg");
    save(path(QStringLiteral("Chart.xml")), data);

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect %1\nanswer %2\n"
                                          "menu mnuDeleteCard\nanswer Yes\nclose\n")
                               .arg(selected)
                               .arg(answer));
    QVERIFY_RAN(result);
    QVERIFY2(result.output.contains(QStringLiteral("MESSAGE ORVA Vuzode: ORVA Exception: ")),
             qPrintable(result.output));
    // The exception is reported as a message box, and the run must still end normally.
    QVERIFY2(!result.output.contains(QStringLiteral("STILL RUNNING")), qPrintable(result.output));
    QStringList titles;
    for (const TCard& card : FlipchartData::readFile(path(QStringLiteral("Chart.xml"))).Cards)
        titles << card.Title;
    QCOMPARE(titles, titlesSaved);
}

void tst_UserPaths::textTypedAfterCancelChangesLandsInTheShownCard_data()
{
    QTest::addColumn<int>("cards");
    QTest::addColumn<int>("selected");
    // One card in the middle: the text typed after cancelling must go to that card and no other.
    QTest::newRow("three cards") << 3 << 1;
    // A flipchart with a single card, so the cancel leaves no neighbouring card to fall back on.
    QTest::newRow("one card") << 1 << 0;
}

void tst_UserPaths::textTypedAfterCancelChangesLandsInTheShownCard()
{
    QFETCH(int, cards);
    QFETCH(int, selected);
    save(path(QStringLiteral("Chart.xml")), flipchart(QStringLiteral("Chart"), cards));

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect %1\ntype CANCELLED\n"
                                          "menu mnuCancelChanges\nmenu mnuEditMode\npassword\n"
                                          "type KEPT\ndump\nanswer Yes\nclose\n")
                               .arg(selected));
    QVERIFY_RAN(result);
    const FlipchartData saved = FlipchartData::readFile(path(QStringLiteral("Chart.xml")));
    QCOMPARE(int(saved.Cards.size()), cards);
    // For the three-card row with selected 1, only card index 1 ("Text of Chart 2") may hold KEPT.
    // Every card keeps its original text, and CANCELLED is nowhere.
    for (int i = 0; i < cards; ++i) {
        const QString& content = saved.Cards[i].Content;
        QVERIFY2(!content.contains(QStringLiteral("CANCELLED")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("KEPT")) == (i == selected), qPrintable(content));
        QVERIFY(content.contains(QStringLiteral("Text of Chart %1").arg(i + 1)));
    }
}

void tst_UserPaths::floatingEditsOfAnotherTabAreAskedAboutAtClose()
{
    save(path(QStringLiteral("A.xml")), flipchart(QStringLiteral("Alpha"), 2));
    save(path(QStringLiteral("B.xml")), flipchart(QStringLiteral("Beta"), 2));

    // Alpha is in edit mode on tab 0 with card 1 floating, and tab 1 is shown when the floating
    // window is typed into. The close must still ask about Alpha, and only about Alpha.
    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nfloat 1\ntab 1\n"
                                          "typefloat FLOATING\nanswer Yes\nclose\n"));
    QVERIFY_RAN(result);
    QCOMPARE(result.messages(),
             QStringList{"Confirm: Save changes to flipchart \"Alpha\" before exiting? -> Yes"});
    QVERIFY(FlipchartData::readFile(path(QStringLiteral("A.xml"))).Cards[1].Content.contains(
        QStringLiteral("FLOATING")));
}

// Each row leaves the open title editor in a different way. "save changes" ends with exit, which
// asks nothing, so the save itself must carry the typed title.
void tst_UserPaths::anOpenTitleEditorIsCommitted_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("close") << "answer Yes\nclose\n";
    QTest::newRow("save changes") << "menu mnuSaveChanges\nexit\n";
    QTest::newRow("another card") << "select 1\nanswer Yes\nclose\n";
    QTest::newRow("another tab") << "tab 1\nanswer Yes\nclose\n";
}

void tst_UserPaths::anOpenTitleEditorIsCommitted()
{
    QFETCH(QString, then);
    save(path(QStringLiteral("A.xml")), flipchart(QStringLiteral("Alpha"), 2));
    save(path(QStringLiteral("B.xml")), flipchart(QStringLiteral("Beta"), 2));

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 0\ntitle Typed title\n") + then);
    QVERIFY_RAN(result);
    QCOMPARE(FlipchartData::readFile(path(QStringLiteral("A.xml"))).Cards[0].Title,
             QStringLiteral("Typed title"));
}

void tst_UserPaths::aFlipchartSavedInACancelledCloseTakesNoMoreEdits()
{
    save(path(QStringLiteral("A.xml")), flipchart(QStringLiteral("Alpha"), 2));
    save(path(QStringLiteral("B.xml")), flipchart(QStringLiteral("Beta"), 2));

    // The first close saves Alpha (Yes) and then stops at Beta (Cancel). LATE, typed afterwards
    // into Alpha, must not take: its docked view is read-only. The second close then asks only
    // about Beta.
    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\ntype FIRST\n"
                                          "tab 1\nmenu mnuEditMode\npassword\ntype SECOND\n"
                                          "answer Yes\nanswer Cancel\nclose\n"
                                          "tab 0\ntype LATE\ndump\nanswer No\nclose\n"));
    QVERIFY_RAN(result);
    QVERIFY2(result.output.contains(QStringLiteral("DOCKED readonly=1")), qPrintable(result.output));
    QCOMPARE(result.messages(),
             (QStringList{"Confirm: Save changes to flipchart \"Alpha\" before exiting? -> Yes",
                          "Confirm: Save changes to flipchart \"Beta\" before exiting? -> Cancel",
                          "Confirm: Save changes to flipchart \"Beta\" before exiting? -> No"}));
    const QString saved = FlipchartData::readFile(path(QStringLiteral("A.xml"))).Cards[0].Content;
    QVERIFY2(saved.contains(QStringLiteral("FIRST")) && !saved.contains(QStringLiteral("LATE")),
             qPrintable(saved));
}

void tst_UserPaths::failedRepairsKeepEveryTabAndAreReportedOnce_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("a rename refused") << false;
    QTest::newRow("no save possible") << true;
}

void tst_UserPaths::failedRepairsKeepEveryTabAndAreReportedOnce()
{
    QFETCH(bool, diskFull);
    // An empty file; its presence is what the test sets up.
    TestFiles::write(path(QStringLiteral("editmode_on.txt")), "");
    save(path(QStringLiteral("Safety.xml")), flipchart(QStringLiteral("Safety"), 1));
    // Its name says it is a conflicting copy of Safety.xml, and the rename back to Safety.xml is
    // expected to be refused because Safety.xml exists.
    save(path(QStringLiteral("Safety+Conflict.xml")), flipchart(QStringLiteral("Conflict"), 1));
    // Keyed for another name: the repair must re-key it, which needs a save.
    FlipchartData stale = flipchart(QStringLiteral("Zebra"), 1);
    stale.Key = FlipchartKey::compute(QStringLiteral("Old name.xml"), stale.Title);
    FlipchartWriter::save(path(QStringLiteral("Zebra.xml")), stale, QStringLiteral("OrvaVuzode"));
    // Read before the run so the file can be checked afterwards for being unchanged byte for byte.
    const QByteArray safety = TestFiles::read(path(QStringLiteral("Safety.xml")));

    // A 64-byte limit makes every save fail, so the re-key of Zebra.xml fails too, and then the
    // message also names Zebra.xml.
    const Run result = run(QStringLiteral("dump\nexit\n"), diskFull ? 64 : RLIM_INFINITY);
    QVERIFY_RAN(result);
    QVERIFY2(result.output.contains(QStringLiteral("TAB 0 \"Conflict\"")), qPrintable(result.output));
    QVERIFY2(result.output.contains(QStringLiteral("TAB 1 \"Safety\"")), qPrintable(result.output));
    QVERIFY2(result.output.contains(QStringLiteral("TAB 2 \"Zebra\"")), qPrintable(result.output));
    const QStringList messages = result.messages();
    // All failed repairs of a start share one warning, and every tab is still shown.
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages[0].startsWith(QStringLiteral("Warning: ")), qPrintable(messages[0]));
    QVERIFY2(messages[0].contains(QStringLiteral("Cannot rename Safety+Conflict.xml to Safety.xml")),
             qPrintable(messages[0]));
    QCOMPARE(messages[0].contains(QStringLiteral("Zebra.xml")), diskFull);
    QCOMPARE(TestFiles::read(path(QStringLiteral("Safety.xml"))), safety);
    QVERIFY(QFileInfo::exists(path(QStringLiteral("Safety+Conflict.xml"))));
}

void tst_UserPaths::aRenameToAHiddenNameIsRefused()
{
    TestFiles::write(path(QStringLiteral("editmode_on.txt")), "");
    // The title shown is the name without its leading '+'. The program leaves the file under its
    // name and reports that it keeps its name.
    save(path(QStringLiteral("+Kitchen rules.xml")), flipchart(QStringLiteral("Kitchen"), 1));

    const Run result = run(QStringLiteral("dump\nexit\n"));
    QVERIFY_RAN(result);
    QVERIFY2(result.output.contains(QStringLiteral("TAB 0 \"Kitchen rules\"")), qPrintable(result.output));
    QCOMPARE(result.messages().size(), 1);
    QVERIFY2(result.messages()[0].contains(QStringLiteral("+Kitchen rules.xml keeps its name")),
             qPrintable(result.messages()[0]));
    // Nothing was written under the bare name ".xml".
    QVERIFY(!QFileInfo::exists(path(QStringLiteral(".xml"))));
    const FlipchartData kept = FlipchartData::readFile(path(QStringLiteral("+Kitchen rules.xml")));
    QCOMPARE(kept.Title, QStringLiteral("Kitchen rules"));
    // The kept file's key still matches its own path.
    QVERIFY(kept.isValidFor(path(QStringLiteral("+Kitchen rules.xml"))));
}

void tst_UserPaths::savingWithoutCardsIsTheUsersChoice_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("cardsOnDisk");
    QTest::newRow("No keeps the file") << "No" << 1;
    QTest::newRow("Yes saves it empty") << "Yes" << 0;
}

void tst_UserPaths::savingWithoutCardsIsTheUsersChoice()
{
    QFETCH(QString, answer);
    QFETCH(int, cardsOnDisk);
    save(path(QStringLiteral("Chart.xml")), flipchart(QStringLiteral("Chart"), 1));

    // The first message is the delete confirmation (Yes). The second warns that no card is left
    // and is answered from the row.
    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 0\nanswer Yes\n"
                                          "menu mnuDeleteCard\nanswer %1\nmenu mnuSaveChanges\n"
                                          "dump\nexit\n")
                               .arg(answer));
    QVERIFY_RAN(result);
    const QStringList messages = result.messages();
    // The card deleted here is the flipchart's only one.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[1].startsWith(QStringLiteral("Warning: The flipchart \"Chart\" has no card left.")),
             qPrintable(messages[1]));
    QCOMPARE(int(FlipchartData::readFile(path(QStringLiteral("Chart.xml"))).Cards.size()), cardsOnDisk);
    // Declined, the flipchart stays in edit mode with its change.
    QCOMPARE(result.output.contains(QStringLiteral("modified=1 edit=1")), answer == u"No");
}

void tst_UserPaths::cancelChangesOfAFileGoneKeepsTheChanges_data()
{
    QTest::addColumn<QString>("outside");
    QTest::newRow("deleted") << "delete Chart.xml";
    QTest::newRow("become a pipe") << "fifo Chart.xml";
}

void tst_UserPaths::cancelChangesOfAFileGoneKeepsTheChanges()
{
    QFETCH(QString, outside);
    // After TYPED, the file is deleted or replaced by a named pipe. Cancelling must fail with a
    // message instead of throwing away the only copy of the text.
    save(path(QStringLiteral("Chart.xml")), flipchart(QStringLiteral("Chart"), 2));

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 0\ntype TYPED\n%1\n"
                                          "menu mnuCancelChanges\ndump\nexit\n")
                               .arg(outside));
    QVERIFY_RAN(result);
    QVERIFY2(result.output.contains(QStringLiteral("ORVA Exception: The changes were not cancelled: ")),
             qPrintable(result.output));
    // Edit mode and the typed text stay: they are all that is left.
    QVERIFY2(result.output.contains(QStringLiteral("modified=1 edit=1")), qPrintable(result.output));
    // The docked view stays editable (readonly=0) and still shows the typed text.
    QVERIFY2(result.output.contains(QRegularExpression(QStringLiteral("DOCKED readonly=0 text=.*TYPED"))),
             qPrintable(result.output));
}

void tst_UserPaths::aSaveNeverWritesThroughAPlantedLink()
{
    // Chart.xml is replaced by a link to a file outside the data directory before the save.
    save(path(QStringLiteral("Chart.xml")), flipchart(QStringLiteral("Chart"), 2));
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    TestFiles::write(victim, "someone else's file");

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 0\ntype TYPED\nlink Chart.xml %1\n"
                                          "menu mnuSaveChanges\ndump\nexit\n")
                               .arg(victim));
    QVERIFY_RAN(result);
    // The outside file is untouched. The save is reported as failed, and edit mode and the typed
    // text stay.
    QCOMPARE(TestFiles::read(victim), QByteArray("someone else's file"));
    QVERIFY2(result.output.contains(QStringLiteral("MESSAGE ORVA Vuzode: ORVA Exception: ")), qPrintable(result.output));
    QVERIFY2(result.output.contains(QStringLiteral("modified=1 edit=1")), qPrintable(result.output));
}

void tst_UserPaths::aFlipchartKeptBehindALinkIsSavedThere()
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("Chart.xml"));
    // Keyed for the name the program sees.
    FlipchartData data = flipchart(QStringLiteral("Chart"), 2);
    data.Key = FlipchartKey::compute(path(QStringLiteral("Chart.xml")), data.Title);
    // The real file lives in another directory, reached by a link made before the program starts.
    FlipchartWriter::save(target, data, QStringLiteral("OrvaVuzode"));
    QVERIFY(QFile::link(target, path(QStringLiteral("Chart.xml"))));

    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 0\ntype TYPED\nmenu mnuSaveChanges\nexit\n"));
    QVERIFY_RAN(result);
    // The save went to the target, and the link in the data directory is still a link rather than
    // a plain file.
    QVERIFY(QFileInfo(path(QStringLiteral("Chart.xml"))).isSymLink());
    QVERIFY(FlipchartData::readFile(target).Cards[0].Content.contains(QStringLiteral("TYPED")));
}


// Text typed in edit mode, then a card of another flipchart found and gone
// to: the typed text is in its card, and the close asks to save it.
void tst_UserPaths::goingToAFoundCardKeepsWhatWasTyped()
{
    save(path(QStringLiteral("A.xml")), flipchart(QStringLiteral("Alpha"), 2));
    save(path(QStringLiteral("B.xml")), flipchart(QStringLiteral("Beta"), 2));

    // TYPED is typed after the find window opens and the index is complete, so it goes into
    // Alpha's card index 1. The find for "beta 2" then moves the docked view to Beta's card 2.
    const Run result = run(QStringLiteral("menu mnuEditMode\npassword\nselect 1\nmenu mnuFind\nindexed\n"
                                          "type TYPED\nfind beta 2\nresult 0\ndump\nanswer Yes\nclose\n"));
    QVERIFY_RAN(result);
    // The find window prints each result as the flipchart title, "›", the card title, then the
    // card text.
    QVERIFY2(result.output.contains(QStringLiteral("RESULT 0: Beta › Beta 2: Text of Beta 2\n")),
             qPrintable(result.output));
    // Going to the found card leaves Alpha changed and in edit mode. The card shown from Beta is
    // read-only.
    QVERIFY(result.output.contains(QStringLiteral("TAB 0 \"Alpha\" modified=1 edit=1")));
    QVERIFY(result.output.contains(QStringLiteral("DOCKED readonly=1 text=Text of Beta 2")));
    QCOMPARE(result.messages(),
             QStringList{"Confirm: Save changes to flipchart \"Alpha\" before exiting? -> Yes"});
    // Saved by the Yes to the close's single question, into Alpha's card index 1.
    QVERIFY(FlipchartData::readFile(path(QStringLiteral("A.xml"))).Cards[1].Content.contains(
        QStringLiteral("TYPED")));
}

QTEST_GUILESS_MAIN(tst_UserPaths)
#include "tst_userpaths.moc"
