// Pictures are read only from regular files inside the ClipArt directory,
// whatever names and links a shared directory holds.

#include "../support/TestFiles.h"
#include "pictures/ClipArtFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class tst_ClipArtFolder : public QObject {
    Q_OBJECT

private slots:
    void pathOf_data();
    void pathOf();
    void aLinkedClipArtDirectoryIsItsOwnInside();
};

// Each row names what a card asks for and where the answer should lie under ClipArt. The rows
// cover one entry of each kind that pathOf sets up, plus names that try to leave the directory.
void tst_ClipArtFolder::pathOf_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // relative to ClipArt; "-" for refused

    QTest::newRow("a picture") << "cup.jpg" << "cup.jpg";
    // The capitalised name finds the stored file, and the answer carries the stored spelling,
    // cup.jpg.
    QTest::newRow("another letter case") << "CUP.JPG" << "cup.jpg";
    // A name with no file still gets its would-be path, so only the kind of entry or an escape
    // gets a name refused, never absence alone.
    QTest::newRow("missing: its would-be path") << "none.jpg" << "none.jpg";
    QTest::newRow("a link inside") << "alias.jpg" << "alias.jpg";
    QTest::newRow("a link outside") << "escape.jpg" << "-";
    QTest::newRow("a link to a directory") << "folder.jpg" << "-";
    QTest::newRow("a pipe") << "pipe.jpg" << "-";
    QTest::newRow("a dangling link") << "dangling.jpg" << "-";
    QTest::newRow("a path") << "../secret.jpg" << "-";
    QTest::newRow("a Windows path") << "..\\secret.jpg" << "-";
    QTest::newRow("dot dot") << ".." << "-";
    QTest::newRow("empty") << "" << "-";
}

void tst_ClipArtFolder::pathOf()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir data;
    const QString clipArt = data.filePath(QStringLiteral("ClipArt"));
    // mkpath makes sub.jpg a directory, so folder.jpg below is a link to a directory that carries
    // a picture's extension.
    QDir().mkpath(clipArt + QStringLiteral("/sub.jpg"));
    TestFiles::write(clipArt + QStringLiteral("/cup.jpg"), "picture");
    TestFiles::write(data.filePath(QStringLiteral("secret.jpg")), "not for cards");
    QVERIFY(QFile::link(clipArt + QStringLiteral("/cup.jpg"), clipArt + QStringLiteral("/alias.jpg")));
    QVERIFY(QFile::link(data.filePath(QStringLiteral("secret.jpg")), clipArt + QStringLiteral("/escape.jpg")));
    QVERIFY(QFile::link(clipArt + QStringLiteral("/sub.jpg"), clipArt + QStringLiteral("/folder.jpg")));
    // gone.jpg is never created, which leaves dangling.jpg pointing at nothing.
    QVERIFY(QFile::link(clipArt + QStringLiteral("/gone.jpg"), clipArt + QStringLiteral("/dangling.jpg")));
    QCOMPARE(::mkfifo(QFile::encodeName(clipArt + QStringLiteral("/pipe.jpg")).constData(), 0600), 0);

    const QString found = ClipArtFolder(clipArt).pathOf(name);
    // A "-" row expects a null QString; any other row expects the ClipArt path joined to the
    // expected name with a slash.
    QCOMPARE(found, expected == u"-" ? QString() : clipArt + u'/' + expected);
}

void tst_ClipArtFolder::aLinkedClipArtDirectoryIsItsOwnInside()
{
    QTemporaryDir data;
    QDir().mkpath(data.filePath(QStringLiteral("pictures")));
    TestFiles::write(data.filePath(QStringLiteral("pictures/cup.jpg")), "picture");
    const QString clipArt = data.filePath(QStringLiteral("ClipArt"));
    // ClipArt itself is a link here, and the answer keeps the link's path rather than that of the
    // pictures directory it points to.
    QVERIFY(QFile::link(data.filePath(QStringLiteral("pictures")), clipArt));
    QCOMPARE(ClipArtFolder(clipArt).pathOf(QStringLiteral("cup.jpg")), clipArt + QStringLiteral("/cup.jpg"));
}

QTEST_GUILESS_MAIN(tst_ClipArtFolder)
#include "tst_clipartfolder.moc"
