// Two running programs on one data directory, as two machines on a share:
// each with its own single-instance lock, both editing the same flipchart.
// Whatever order they save in, the file ends up with both sets of changes,
// or the user chose what to drop; the one not editing shows the other's
// save by itself.

#include "../support/TestFiles.h"
#include "richtext/RichText.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

FlipchartData chart()
{
    FlipchartData data;
    data.Title = QStringLiteral("Chart");
    for (int i = 1; i <= 3; ++i) {
        TCard& card = data.Cards.emplace_back();
        card.Title = QStringLiteral("Chart %1").arg(i);
        card.Content = QStringLiteral("{\\rtf1 Text of Chart %1\\par}").arg(i);
    }
    return data;
}

// The steps that take a program into edit mode with TEXT typed into card N.
QString editing(int card, const QString& text)
{
    return QStringLiteral("menu mnuEditMode\npassword\nselect %1\ntype %2\n").arg(card).arg(text);
}

} // namespace

class tst_SharedDirectory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void twoProgramsSavingInTurnLoseNothing_data();
    void twoProgramsSavingInTurnLoseNothing();
    void aProgramNotEditingShowsTheOtherOnesSave();
    void anEditNoteWarnsAndGoesWithItsProgram();
    void aFileGoneOrBrokenAtSaveIsTheUsersChoice_data();
    void aFileGoneOrBrokenAtSaveIsTheUsersChoice();

private:
    // Runs both scripts at once, each program with a lock of its own.
    std::pair<Run, Run> runBoth(const QString& first, const QString& second);
    std::unique_ptr<QProcess> start(const QString& script, const QTemporaryDir& runtime);
    static Run finish(QProcess& process);
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QStringList cardContents() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_sync;
};

void tst_SharedDirectory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_sync = std::make_unique<QTemporaryDir>();
    QVERIFY(QFile::copy(QStringLiteral(ORVA_DRIVER), path(QStringLiteral("OrvaVuzode"))));
    FlipchartData data = chart();
    data.Key = FlipchartKey::compute(path(QStringLiteral("Chart.xml")), data.Title);
    FlipchartWriter::save(path(QStringLiteral("Chart.xml")), data, QStringLiteral("OrvaVuzode"));
}

std::unique_ptr<QProcess> tst_SharedDirectory::start(const QString& script, const QTemporaryDir& runtime)
{
    const QString scriptFile = runtime.filePath(QStringLiteral("script.txt"));
    TestFiles::write(scriptFile, script.toUtf8());
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("ORVA_E2E_SYNC"), m_sync->path());
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(path(QStringLiteral("OrvaVuzode")), {scriptFile});
    return process;
}

Run tst_SharedDirectory::finish(QProcess& process)
{
    Run run;
    run.finished = process.waitForFinished(90000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished)
        process.kill();
    process.waitForFinished();
    run.exitCode = process.exitCode();
    run.output = QString::fromUtf8(process.readAll());
    return run;
}

std::pair<Run, Run> tst_SharedDirectory::runBoth(const QString& first, const QString& second)
{
    QTemporaryDir runtime[2];
    const auto firstProcess = start(first, runtime[0]);
    const auto secondProcess = start(second, runtime[1]);
    Run firstRun = finish(*firstProcess);
    return {firstRun, finish(*secondProcess)};
}

QStringList tst_SharedDirectory::cardContents() const
{
    QStringList contents;
    for (const TCard& card : FlipchartData::readFile(path(QStringLiteral("Chart.xml"))).Cards)
        contents << RichText::toPlainText(card.Content).trimmed();
    return contents;
}

#define QVERIFY_RAN(run) QVERIFY2((run).finished && (run).exitCode == 0, qPrintable((run).output))

void tst_SharedDirectory::twoProgramsSavingInTurnLoseNothing_data()
{
    QTest::addColumn<int>("secondCard");        // the card the second saver edits
    QTest::addColumn<QString>("secondChoices"); // its answer to the conflict, if any
    QTest::addColumn<QStringList>("contents");  // of the file in the end
    QTest::addColumn<bool>("secondSaved");

    QTest::newRow("different cards")
        << 2 << "" << QStringList{"Text of Chart 1FIRST", "Text of Chart 2", "Text of Chart 3SECOND"} << true;
    QTest::newRow("one card, keep both")
        << 0 << "both"
        << QStringList{"Text of Chart 1SECOND", "Text of Chart 1FIRST", "Text of Chart 2", "Text of Chart 3"}
        << true;
    QTest::newRow("one card, keep theirs")
        << 0 << "theirs" << QStringList{"Text of Chart 1FIRST", "Text of Chart 2", "Text of Chart 3"} << true;
    // Closing the versions without a choice writes nothing: the second
    // program stays in edit mode with its text.
    QTest::newRow("one card, no choice")
        << 0 << "" << QStringList{"Text of Chart 1FIRST", "Text of Chart 2", "Text of Chart 3"} << false;
}

void tst_SharedDirectory::twoProgramsSavingInTurnLoseNothing()
{
    QFETCH(int, secondCard);
    QFETCH(QString, secondChoices);
    QFETCH(QStringList, contents);
    QFETCH(bool, secondSaved);

    // Both have read the file and typed before the first one saves.
    const QString first = editing(0, QStringLiteral("FIRST"))
                          + QStringLiteral("signal first-typed\nawait second-typed\nmenu mnuSaveChanges\n"
                                           "signal first-saved\ndump\nexit\n");
    // The second one is told that the first one edits, and goes on.
    const QString second = QStringLiteral("await first-typed\nanswer Ok\n") + editing(secondCard, QStringLiteral("SECOND"))
                           + QStringLiteral("signal second-typed\nawait first-saved\nawaitcaption Chart (changed on disk)\ndump\n")
                           + (secondChoices.isEmpty() ? QString() : QStringLiteral("versions %1\n").arg(secondChoices))
                           + QStringLiteral("menu mnuSaveChanges\ndump\nexit\n");
    const auto [firstRun, secondRun] = runBoth(first, second);
    QVERIFY_RAN(firstRun);
    QVERIFY_RAN(secondRun);

    QCOMPARE(cardContents(), contents);
    QVERIFY2(secondRun.output.contains(QStringLiteral("MESSAGE Warning: Being edited by ")), qPrintable(secondRun.output));
    // The second program saw the change coming while it edited, and showed it.
    QVERIFY2(secondRun.output.contains(QStringLiteral("edit=1 cards=Chart 1|Chart 2|Chart 3 caption=Chart (changed on disk)")),
             qPrintable(secondRun.output));
    const bool conflict = secondCard == 0;
    QCOMPARE(secondRun.output.contains(QStringLiteral("VERSIONS Card \"Chart 1\": mine=Chart 1\\n\\nText of Chart 1SECOND "
                                                      "theirs=Chart 1\\n\\nText of Chart 1FIRST both=1")),
             conflict);
    const QString last = secondRun.output.section(QStringLiteral("TAB 0"), -1);
    QVERIFY2(last.contains(secondSaved ? QStringLiteral("modified=0 edit=0") : QStringLiteral("modified=1 edit=1")),
             qPrintable(secondRun.output));
    // What is shown is what was written, the caption without its mark.
    if (secondSaved)
        QVERIFY2(last.contains(QStringLiteral("caption=Chart\n")), qPrintable(last));
}

void tst_SharedDirectory::aProgramNotEditingShowsTheOtherOnesSave()
{
    const QString first = QStringLiteral("await second-ready\n") + editing(1, QStringLiteral("FIRST"))
                          + QStringLiteral("menu mnuSaveChanges\nsignal first-saved\nexit\n");
    // The second program shows card 2 docked and card 3 in its window.
    const QString second = QStringLiteral("float 2\nselect 1\nsignal second-ready\nawait first-saved\n"
                                          "awaitdocked FIRST\ndump\ntypefloat X\nexit\n");
    const auto [firstRun, secondRun] = runBoth(first, second);
    QVERIFY_RAN(firstRun);
    QVERIFY_RAN(secondRun);
    QVERIFY2(secondRun.output.contains(QRegularExpression(
                 QStringLiteral("DOCKED readonly=1 text=Text of Chart 2FIRST"))),
             qPrintable(secondRun.output));
    // The floating window of a card still there stays open.
    QVERIFY2(!secondRun.output.contains(QStringLiteral("NO WINDOW")), qPrintable(secondRun.output));
}

void tst_SharedDirectory::anEditNoteWarnsAndGoesWithItsProgram()
{
    const QString note = path(QStringLiteral(".Chart.xml.editing"));
    QTemporaryDir firstRuntime;
    const auto first = start(QStringLiteral("menu mnuEditMode\npassword\nsignal editing\nawait never\n"), firstRuntime);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_sync->filePath(QStringLiteral("editing"))), 60000);
    QVERIFY(QFile::exists(note));
    QVERIFY(TestFiles::read(note).contains("pid=" + QByteArray::number(first->processId())));

    // Another program is told, and may stay out (Cancel) or go on (Ok).
    QTemporaryDir secondRuntime;
    const QString tryEditing = QStringLiteral("answer %1\nmenu mnuEditMode\npassword\ndump\nexit\n");
    auto second = start(tryEditing.arg(QStringLiteral("Cancel")), secondRuntime);
    Run run = finish(*second);
    QVERIFY_RAN(run);
    QVERIFY2(run.output.contains(QRegularExpression(QStringLiteral(
                 "MESSAGE Warning: Being edited by \\S+ on \\S+ since \\d\\d:\\d\\d\\.\\\\n.* -> Cancel"))),
             qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("edit=0")), qPrintable(run.output));
    second = start(tryEditing.arg(QStringLiteral("Ok")), secondRuntime);
    run = finish(*second);
    QVERIFY2(run.output.contains(QStringLiteral("edit=1")), qPrintable(run.output));
    // The first note stays: it was there first, and its program still edits.
    QVERIFY(TestFiles::read(note).contains("pid=" + QByteArray::number(first->processId())));

    // The first program dies in edit mode: its note stands for nothing now.
    first->kill();
    first->waitForFinished();
    QVERIFY(QFile::exists(note));
    second = start(tryEditing.arg(QStringLiteral("Cancel")), secondRuntime);
    run = finish(*second);
    QVERIFY_RAN(run);
    QVERIFY2(!run.output.contains(QStringLiteral("Being edited")), qPrintable(run.output));
    QVERIFY2(run.output.contains(QStringLiteral("edit=1")), qPrintable(run.output));
    // The second program took the note over, and removed it as it ended.
    QVERIFY(!QFile::exists(note));
}

void tst_SharedDirectory::aFileGoneOrBrokenAtSaveIsTheUsersChoice_data()
{
    QTest::addColumn<QString>("outside"); // what another machine does meanwhile
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QByteArray>("onDisk"); // part of Chart.xml afterwards
    QTest::addColumn<QString>("tabs");
    QTest::addColumn<bool>("editing");

    // Yes writes mine; No takes the disk's (no flipchart, so no tab);
    // Cancel writes nothing and keeps everything as it was.
    QTest::newRow("deleted, Yes") << "delete" << "Yes" << QByteArray("MINE") << "Chart,Other" << false;
    QTest::newRow("deleted, No") << "delete" << "No" << QByteArray("<missing>") << "Other" << false;
    QTest::newRow("deleted, Cancel") << "delete" << "Cancel" << QByteArray("<missing>") << "Chart,Other" << true;
    QTest::newRow("broken, Yes") << "broken" << "Yes" << QByteArray("MINE") << "Chart,Other" << false;
    QTest::newRow("broken, No") << "broken" << "No" << QByteArray("<efc><flipch") << "Other" << false;
    QTest::newRow("broken, Cancel") << "broken" << "Cancel" << QByteArray("<efc><flipch") << "Chart,Other" << true;
}

void tst_SharedDirectory::aFileGoneOrBrokenAtSaveIsTheUsersChoice()
{
    QFETCH(QString, outside);
    QFETCH(QString, answer);
    QFETCH(QByteArray, onDisk);
    QFETCH(QString, tabs);
    QFETCH(bool, editing);

    TestFiles::writeFlipchart(path(QStringLiteral("Other.xml")), QStringLiteral("Other"));
    // Half a file, as a copy cut short leaves it.
    const QByteArray broken = "<efc><flipchart title=\"Chart\"><card title=\"Chart 1\" cont";
    TestFiles::write(m_sync->filePath(QStringLiteral("Chart.xml")), broken);
    const QString outsideStep = outside == u"delete" ? QStringLiteral("delete Chart.xml\n")
                                                      : QStringLiteral("write Chart.xml\n");
    QTemporaryDir runtime;
    const auto program = start(::editing(0, QStringLiteral("MINE")) + outsideStep
                                   + QStringLiteral("answer %1\nmenu mnuSaveChanges\nawaittabs %2\ndump\nexit\n")
                                         .arg(answer)
                                         .arg(tabs.count(u',') + 1),
                               runtime);
    const Run run = finish(*program);
    QVERIFY_RAN(run);
    QVERIFY2(run.output.contains(QStringLiteral("MESSAGE Warning: The file of the flipchart \"Chart\" ")),
             qPrintable(run.output));
    QVERIFY2(TestFiles::read(path(QStringLiteral("Chart.xml"))).contains(onDisk), qPrintable(run.output));
    QStringList shown;
    for (const QString& line : run.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("TAB ")))
            shown << line.section(u'"', 1, 1);
    QCOMPARE(shown.join(u','), tabs);
    if (tabs.startsWith(QStringLiteral("Chart")))
        QVERIFY2(run.output.contains(QStringLiteral("\"Chart\" modified=%1 edit=%1").arg(int(editing))),
                 qPrintable(run.output));
    // A broken file is never written to: written over, it is kept aside whole.
    const QByteArray aside = TestFiles::read(path(QStringLiteral("Chart.xml.unreadable")));
    QCOMPARE(aside, outside == u"broken" && answer == u"Yes" ? broken : QByteArray("<missing>"));
}

QTEST_GUILESS_MAIN(tst_SharedDirectory)
#include "tst_shareddirectory.moc"
