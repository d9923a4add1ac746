// orva-tool as a user runs it: checking a data directory, and printing
// digests and keys.

#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TestFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSysInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QScopeGuard>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code and standard output of one orva-tool run; standard error is not kept, so rows that
// expect a usage error see empty output.
struct Result {
    int exitCode;
    QString out;
};

Result run(const QStringList& arguments)
{
    QProcess process;
    // ORVA_BIN_DIR comes from the build, so the test runs the orva-tool just built.
    process.start(QStringLiteral(ORVA_BIN_DIR "/orva-tool"), arguments);
    // A run that has not ended within 30 s gives -1, so a tool stuck reading a pipe fails the test
    // instead of hanging it.
    if (!process.waitForFinished(30000))
        return {-1, QString()};
    // A crash also gives -1, so no real exit status can be mistaken for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

} // namespace

class tst_OrvaTool : public QObject {
    Q_OBJECT

private slots:
    void samplesAreValid();
    void checkNamesTheReason_data();
    void checkNamesTheReason();
    void checkListsInProgramOrder();
    void digestAndKey_data();
    void digestAndKey();
    void rtfCommands();
    void checkReportsStaleEditNotes_data();
    void checkReportsStaleEditNotes();
    void mergeWritesBothSidesAndReportsConflicts_data();
    void mergeWritesBothSidesAndReportsConflicts();
    void findCommand_data();
    void findCommand();
    void exportCommand();
};

void tst_OrvaTool::samplesAreValid()
{
    // The shipped sample charts must all check valid.
    const Result result = run({QStringLiteral("check"), QStringLiteral(ORVA_SOURCE_DIR "/samples")});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    // At least three lines, so an empty or cut-short listing cannot pass.
    QVERIFY(lines.size() >= 3);
    for (const QString& line : lines)
        QVERIFY2(line.endsWith(QStringLiteral(": valid")), qPrintable(line));
}

void tst_OrvaTool::checkNamesTheReason_data()
{
    QTest::addColumn<QString>("breakage");
    // Expected lines are prefixes, since the test compares with startsWith; reasons may go on past
    // them.
    QTest::addColumn<QString>("expectedLine");

    // Only the "none" row expects exit status 0; every breakage expects 1.
    QTest::newRow("valid") << "none" << "Safety.xml: valid";
    QTest::newRow("truncated file")
        << "truncate" << "Safety.xml: invalid: not well-formed XML at line 1, column ";
    QTest::newRow("title edited by hand")
        << "retitle" << "Safety.xml: invalid: its key does not match its file name and title \"Fire drill!\"";
    QTest::newRow("file renamed") << "rename" << "Renamed.xml: invalid: its key does not match";
    QTest::newRow("no card") << "nocards" << "Safety.xml: invalid: holds no card";
    QTest::newRow("directory named like a flipchart") << "directory" << "Dir.xml: invalid: a directory, not a file";
    QTest::newRow("undeclared Latin-1 bytes")
        << "latin1" << "Safety.xml: invalid: not well-formed XML at line 1, column 27: not valid UTF-8 text";
    QTest::newRow("link to a named pipe")
        << "fifo" << "Safety.xml: invalid: cannot be read: it is a named pipe (FIFO), not a regular file";
    QTest::newRow("link to /dev/zero")
        << "zero" << "Safety.xml: invalid: cannot be read: it is a character device, not a regular file";
    // The sparse file is 100 << 20 bytes, which the tool reports as 100 MB against its 64 MB
    // limit.
    QTest::newRow("larger than a flipchart may be")
        << "huge" << "Safety.xml: invalid: cannot be read: it is too large (100 MB; the limit is 64 MB)";
}

void tst_OrvaTool::checkNamesTheReason()
{
    QFETCH(QString, breakage);
    QFETCH(QString, expectedLine);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    // "nocards" writes the chart with zero cards; every other row starts from two valid cards.
    TestFiles::writeFlipchart(path, QStringLiteral("Fire drill"), breakage == u"nocards" ? 0 : 2);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The valid file's bytes are read whole so that breakages below edit or replace a known good
    // file.
    QByteArray bytes = file.readAll();
    file.close();
    // Each breakage changes one thing. The title edit keeps the old key, a rename changes the path
    // the key is checked against, and the Latin-1 file holds a byte that is not UTF-8. The pipe
    // and /dev/zero are reached through a link named Safety.xml. The closed file is reopened and
    // grown sparse to 100 MB.
    if (breakage == u"truncate")
        TestFiles::write(path, bytes.left(bytes.size() / 2));
    else if (breakage == u"retitle")
        TestFiles::write(path, bytes.replace("title=\"Fire drill\"", "title=\"Fire drill!\""));
    else if (breakage == u"rename")
        QVERIFY(QFile::rename(path, dir.filePath(QStringLiteral("Renamed.xml"))));
    else if (breakage == u"directory")
        QVERIFY(QFile::remove(path) && QDir(dir.path()).mkdir(QStringLiteral("Dir.xml")));
    else if (breakage == u"latin1")
        TestFiles::write(path, "<efc><flipchart title=\"Caf\xe9\"/><card title=\"A\"/></efc>");
    else if (breakage == u"fifo")
        QVERIFY(QFile::remove(path) && ::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600) == 0
                && QFile::link(dir.filePath("pipe"), path));
    else if (breakage == u"zero")
        QVERIFY(QFile::remove(path) && QFile::link(QStringLiteral("/dev/zero"), path));
    else if (breakage == u"huge")
        QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(100 << 20)); // sparse

    // The tool checks the whole directory, so Renamed.xml and Dir.xml are found by listing, not
    // named.
    const Result result = run({QStringLiteral("check"), dir.path()});
    QVERIFY2(result.out.startsWith(expectedLine), qPrintable(result.out));
    QCOMPARE(result.exitCode, breakage == u"none" ? 0 : 1);
}

void tst_OrvaTool::checkListsInProgramOrder()
{
    // Files that cannot be read take no verdict of any other file with them.
    QTemporaryDir dir;
    // Names differ in letter case and in the case of ".XML"; the expected output orders them A, b,
    // c and lists every ".xml" entry whatever its case.
    TestFiles::writeFlipchart(dir.filePath(QStringLiteral("b.XML")), QStringLiteral("B"), 1);
    TestFiles::writeFlipchart(dir.filePath(QStringLiteral("A.xml")), QStringLiteral("A"), 1);
    TestFiles::writeFlipchart(dir.filePath(QStringLiteral("c.xml")), QStringLiteral("C"), 1);
    // A file not ending in ".xml" is left out of the listing.
    TestFiles::write(dir.filePath(QStringLiteral("notes.txt")), "x");
    Result result = run({QStringLiteral("check"), dir.path()});
    QCOMPARE(result.out, QStringLiteral("A.xml: valid\nb.XML: valid\nc.xml: valid\n"));
    QCOMPARE(result.exitCode, 0);

    // Opening the pipe for reading would wait for a writer, so a tool that did that would hit the
    // run timeout here.
    QVERIFY(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600) == 0);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("pipe")), dir.filePath(QStringLiteral("a2.xml"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("b2.xml"))));
    result = run({QStringLiteral("check"), dir.path()});
    // The three good charts stay valid next to the two unreadable links.
    QCOMPARE(result.out.count(QStringLiteral(": valid\n")), 3);
    QCOMPARE(result.out.count(QStringLiteral(": invalid: cannot be read")), 2);
    // One invalid entry makes the exit status 1.
    QCOMPARE(result.exitCode, 1);

    QTemporaryDir empty;
    // A directory with no flipchart gives 1, like an invalid one; a path that does not exist gives
    // 2.
    QCOMPARE(run({QStringLiteral("check"), empty.path()}).exitCode, 1);
    QCOMPARE(run({QStringLiteral("check"), empty.filePath(QStringLiteral("missing"))}).exitCode, 2);
}

void tst_OrvaTool::digestAndKey_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");

    QTest::newRow("digest") << QStringList{"digest", "abc"} << 0 << "qZk+NkcGgWq6PiVxeFDCbJzQ2J3=\n";
    // An empty text prints only the newline.
    QTest::newRow("digest of nothing") << QStringList{"digest", ""} << 0 << "\n";
    QTest::newRow("key") << QStringList{"key", "Safety.xml", "Fire drill"} << 0
                         << "siFrik9IJBNfMbsybSZc6ZIG94Y=\n";
    // Wrong commands and wrong argument counts give exit status 2 with nothing on standard output,
    // since usage goes to standard error.
    QTest::newRow("no command") << QStringList{} << 2 << "";
    QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "";
    QTest::newRow("key without title") << QStringList{"key", "Safety.xml"} << 2 << "";
}

void tst_OrvaTool::digestAndKey()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, out);
}

void tst_OrvaTool::rtfCommands()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.rtf"));
    TestFiles::write(path, "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0\\b Zd\\'f8\\'e1vo\\b0\\par\r\n"
                    "caf\\u233?\\tab x\\line y\\par\r\n}");
    const Result text = run({QStringLiteral("rtf2txt"), path});
    QCOMPARE(text.exitCode, 0);
    // Each \par and \line becomes a newline and \tab a tab character.
    QCOMPARE(text.out, QStringLiteral("Zd\u0159\u00e1vo\ncaf\u00e9\tx\ny\n"));

    const Result rtf = run({QStringLiteral("rtf2rtf"), path});
    QCOMPARE(rtf.exitCode, 0);
    // rtf2rtf writes RTF headed the way the program saves card text.
    QVERIFY2(rtf.out.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252")), qPrintable(rtf.out));
    const QString again = dir.filePath(QStringLiteral("again.rtf"));
    // The written RTF is stored back as one byte per character before it is read again.
    TestFiles::write(again, rtf.out.toLatin1());
    // Round trip: the rewritten RTF reads to the same text, and rewriting it again changes
    // nothing.
    QCOMPARE(run({QStringLiteral("rtf2txt"), again}).out, text.out);
    QCOMPARE(run({QStringLiteral("rtf2rtf"), again}).out, rtf.out);

    // A missing input file gives exit status 2.
    QCOMPARE(run({QStringLiteral("rtf2txt"), dir.filePath(QStringLiteral("missing.rtf"))}).exitCode, 2);
}

void tst_OrvaTool::checkReportsStaleEditNotes_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<qint64>("pid");
    // The note's modification time is set this many minutes back; the test expects 11 to read as
    // stale and 0 as fresh.
    QTest::addColumn<int>("minutesAgo"); // since the note was last written
    QTest::addColumn<QString>("verdict");

    // A note naming this machine is judged by whether its process id still runs; one naming
    // another machine is judged only by age.
    const QString here = QSysInfo::machineHostName();
    QTest::newRow("another machine, just written") << "elsewhere" << qint64(1) << 0 << "Being edited by ann on elsewhere since ";
    QTest::newRow("another machine, long silent") << "elsewhere" << qint64(1) << 11 << "stale edit note (Being edited by ann on elsewhere";
    // The test's own process id stands for a program still running.
    QTest::newRow("this machine, program running") << here << QCoreApplication::applicationPid() << 0 << "Being edited by ann on ";
    // A process id far above any this machine hands out.
    QTest::newRow("this machine, program gone") << here << qint64(0x3fffffff) << 0 << "stale edit note (Being edited by ann on ";
    // -1: a child that ended and is not collected yet (a zombie), as a
    // program just killed is for a moment.
    QTest::newRow("this machine, program killed a moment ago") << here << qint64(-1) << 0 << "stale edit note (Being edited by ann on ";
}

void tst_OrvaTool::checkReportsStaleEditNotes()
{
    QFETCH(QString, host);
    QFETCH(qint64, pid);
    QFETCH(int, minutesAgo);
    QFETCH(QString, verdict);

    pid_t zombie = 0;
    // The -1 row forks a child that exits at once; waitid with WNOWAIT waits for it to end but
    // leaves it uncollected, so its id names a zombie.
    if (pid == -1) {
        zombie = ::fork();
        if (zombie == 0)
            ::_exit(0);
        siginfo_t info{};
        QCOMPARE(::waitid(P_PID, id_t(zombie), &info, WEXITED | WNOWAIT), 0); // ended, still there
        pid = zombie;
    }
    // The guard collects the zombie when the test function returns, so no child outlives the row.
    const auto collect = qScopeGuard([zombie] {
        if (zombie > 0)
            ::waitpid(zombie, nullptr, 0);
    });
    QTemporaryDir dir;
    TestFiles::writeFlipchart(dir.filePath(QStringLiteral("Safety.xml")), QStringLiteral("Fire drill"));
    const QString notePath = dir.filePath(QStringLiteral(".Safety.xml.editing"));
    // The "since" field is the same in every row, so only the host, pid and modification time set
    // below tell rows apart.
    TestFiles::write(notePath, QStringLiteral("user=ann\nhost=%1\npid=%2\nsince=2026-01-02T03:04:05Z\n")
                                   .arg(host)
                                   .arg(pid)
                                   .toUtf8());
    QFile note(notePath);
    QVERIFY(note.open(QIODevice::ReadWrite));
    // Setting the time after writing matters, since writing would update it again.
    QVERIFY(note.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime));
    note.close();

    const Result result = run({QStringLiteral("check"), dir.path()});
    // Whatever the note's verdict, the chart itself stays valid and the exit status 0.
    QCOMPARE(result.exitCode, 0); // a note makes no flipchart invalid
    // Chart verdicts come first, then the edit notes.
    QVERIFY2(result.out.startsWith(QStringLiteral("Safety.xml: valid\n.Safety.xml.editing: ") + verdict),
             qPrintable(result.out));
}

void tst_OrvaTool::mergeWritesBothSidesAndReportsConflicts_data()
{
    // Card 1 changes only in theirs and card 3 only in ours; card 2 takes the texts of the row.
    QTest::addColumn<QString>("theirsText"); // of card 2; card 1 is theirs to change
    QTest::addColumn<QString>("oursText");   // of card 2; card 3 is ours to change
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("cardTexts");

    // With card 2 left "Two" on both sides there is no conflict and each side's own change is
    // kept.
    QTest::newRow("changes apart") << "Two" << "Two" << 0 << QStringList{"One theirs", "Two", "Three ours"};
    // When both sides change card 2, OUT keeps our version first and theirs right after it.
    QTest::newRow("one card changed on both sides")
        << "Two theirs" << "Two ours" << 1 << QStringList{"One theirs", "Two ours", "Two theirs", "Three ours"};
}

void tst_OrvaTool::mergeWritesBothSidesAndReportsConflicts()
{
    QFETCH(QString, theirsText);
    QFETCH(QString, oursText);
    QFETCH(int, exitCode);
    QFETCH(QStringList, cardTexts);

    QTemporaryDir dir;
    // Writes a chart titled "Chart" with one card per text and returns its path. These charts get
    // no key, which merge does not need.
    auto write = [&](const QString& name, const QStringList& texts) {
        FlipchartData data;
        data.Title = QStringLiteral("Chart");
        for (const QString& text : texts) {
            TCard& card = data.Cards.emplace_back();
            // A card's title is "Card " plus the first word of its text, so "Two ours" and "Two
            // theirs" both belong to card "Card Two".
            card.Title = QStringLiteral("Card ") + text.section(u' ', 0, 0);
            card.Content = QStringLiteral("{\\rtf1 %1\\par}").arg(text);
        }
        FlipchartWriter::save(dir.filePath(name), data, QStringLiteral("OrvaVuzode"));
        return dir.filePath(name);
    };
    const QString base = write(QStringLiteral("base.xml"), {"One", "Two", "Three"});
    const QString theirs = write(QStringLiteral("theirs.xml"), {"One theirs", theirsText, "Three"});
    const QString ours = write(QStringLiteral("ours.xml"), {"One", oursText, "Three ours"});
    const QString out = dir.filePath(QStringLiteral("out.xml"));

    const Result result = run({QStringLiteral("merge"), base, theirs, ours, out});
    QCOMPARE(result.exitCode, exitCode);
    QStringList texts;
    for (const TCard& card : FlipchartData::readFile(out).Cards)
        texts << card.Content.section(u' ', 1).section(QStringLiteral("\\par"), 0, 0);
    QCOMPARE(texts, cardTexts);
    // A conflict must be reported with both texts; a clean merge prints nothing.
    if (exitCode == 1) {
        QVERIFY2(result.out.contains(QStringLiteral("Card \"Card Two\" changed on both sides")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("text:  Two ours")), qPrintable(result.out));
        QVERIFY2(result.out.contains(QStringLiteral("text:  Two theirs")), qPrintable(result.out));
    } else {
        QCOMPARE(result.out, QString());
    }
}

void tst_OrvaTool::findCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("firstLine");

    const QString samples = QStringLiteral(ORVA_SOURCE_DIR "/samples");
    // Rows cover accent- and case-blind matching, title matches ranked before text ones, query
    // words given as separate arguments, no hit (exit 1) and a missing directory (exit 2).
    QTest::newRow("accents and case ignored")
        << QStringList{"find", samples, "WROBEL"} << 0 << "Safety.xml\t4\tAssembly point\tFloor 3 Łukasz Wróbel";
    QTest::newRow("title match first")
        << QStringList{"find", samples, "fire"} << 0
        << "Safety.xml\t3\tFire extinguishers\tOnly fight a fire that is small, and only with your way out "
           "clear behind you. Remember P.A.S.S.:";
    QTest::newRow("words given apart") << QStringList{"find", samples, "wash", "hands"} << 0
                                       << "Kitchen.xml\t2\tWash your hands\tBefore you start, after touching raw "
                                          "meat or eggs, and after every break:";
    QTest::newRow("nothing found") << QStringList{"find", samples, "xyzzy"} << 1 << "";
    QTest::newRow("no such directory") << QStringList{"find", samples + "/none", "fire"} << 2 << "";
}

void tst_OrvaTool::findCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    const Result result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // Only the first output line is compared, so the tab-separated layout and the ranking of the
    // top hit are what is pinned.
    QCOMPARE(result.out.section(u'\n', 0, 0), firstLine);
}

void tst_OrvaTool::exportCommand()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Safety.pdf"));
    const QString flipchart = QStringLiteral(ORVA_SOURCE_DIR "/samples/Safety.xml");
    QCOMPARE(run({QStringLiteral("export"), flipchart, pdf}).exitCode, 0);
    QVERIFY(TestFiles::read(pdf).startsWith("%PDF-"));
    // PDF content is only checked where pdftotext and pdftoppm are installed; the "%PDF-" header
    // is checked always.
    if (PdfTools::available()) {
        const QString text = PdfTools::text(pdf);
        // Each title is searched from where the previous one was found, so the five titles must
        // appear in this order.
        qsizetype at = 0;
        for (const char* title : {"When the alarm sounds", "Escape routes", "Fire extinguishers", "Assembly point",
                                  "Emergency lights"}) {
            at = text.indexOf(QString::fromUtf8(title), at);
            QVERIFY2(at >= 0, title);
        }
        // At the default 40 dpi, the pixel near the top-left corner of page 1 is expected to be
        // the card colour; with --white it must be white.
        QCOMPARE(PdfTools::page(pdf, 1).pixelColor(1, 1), QColor(255, 255, 192)); // the card colour
        QCOMPARE(run({QStringLiteral("export"), flipchart, pdf, QStringLiteral("--white")}).exitCode, 0);
        QCOMPARE(PdfTools::page(pdf, 1).pixelColor(1, 1), QColor(Qt::white));
    }

    // Never over a flipchart, nor from what is no flipchart.
    const QString copy = dir.filePath(QStringLiteral("Copy.xml"));
    TestFiles::write(copy, TestFiles::read(flipchart));
    // Export onto an existing flipchart is refused with status 2, and the copy must keep its
    // bytes.
    QCOMPARE(run({QStringLiteral("export"), flipchart, copy}).exitCode, 2);
    QCOMPARE(TestFiles::read(copy), TestFiles::read(flipchart));
    // A missing input chart also gives 2.
    QCOMPARE(run({QStringLiteral("export"), dir.filePath(QStringLiteral("none.xml")), pdf}).exitCode, 2);
}

QTEST_GUILESS_MAIN(tst_OrvaTool)
#include "tst_orvatool.moc"
