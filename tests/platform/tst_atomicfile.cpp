// Atomic saves in a shared directory: links planted between a read and the
// save are never written through, a legitimate link has its target replaced,
// the new file keeps the old one's mode, group, ACL and user attributes, and
// a directory that allows no new files is named in the error, and a file
// another machine saved since the read is not replaced unseen.

#include "platform/AtomicFile.h"
#include "platform/OrvaError.h"
#include "platform/RegularFile.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The kind of file passed to every save here; the refusals below expect it in the message prefix
// "Cannot write the flipchart file ".
const QString What = QStringLiteral("flipchart file");

// Removes whatever has the link's name first, because symlink fails with EEXIST when the name is
// taken; returns true only when the new link was made.
bool makeLink(const QString& target, const QString& link)
{
    QFile::remove(link);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

// A POSIX access ACL as the kernel stores it: read and write for the owner,
// read for one other user, the group and the mask, nothing for others.
QByteArray sampleAcl(uint otherUser)
{
    QByteArray acl;
    // Appends a 16-bit value low byte first; u32 reuses it for the low half and then the high
    // half, so every field comes out little-endian.
    auto u16 = [&](quint16 v) { acl.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) { u16(quint16(v & 0xffff)); u16(quint16(v >> 16)); };
    // Each entry is a tag, a permission and an id, eight bytes in all; quint32(-1) is the id given
    // here to every entry that names no user.
    auto entry = [&](quint16 tag, quint16 perm, quint32 id) { u16(tag); u16(perm); u32(id); };
    u32(2); // version
    entry(0x01, 6, quint32(-1)); // owner
    entry(0x02, 4, otherUser);   // named user
    entry(0x04, 4, quint32(-1)); // group
    entry(0x10, 4, quint32(-1)); // mask
    entry(0x20, 0, quint32(-1)); // others
    return acl;
}

QByteArray attribute(const QString& path, const char* name)
{
    char value[1024];
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value, sizeof value);
    return n < 0 ? QByteArray("<none>") : QByteArray(value, qsizetype(n));
}

// Runs the save as an ordinary user (nobody, when the tests run as root, so
// that permissions hold); returns the error message, or "" when it succeeded.
QString saveAsOrdinaryUser(const QString& path, const QByteArray& bytes)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return QStringLiteral("<no pipe>");
    // The save runs in a forked child, so dropping to another user affects only that child; its
    // error message comes back through the pipe.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is dropped first, because once the user id is no longer root, setgid would be
        // refused. Exit code 3 makes the parent report "<child failed>" rather than an empty
        // message that would read as success.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        QByteArray message;
        try {
            // The identity is read in the child just before the save, so nothing changes in
            // between and only permissions can make the save fail; a failed read is caught the
            // same way as a failed save.
            AtomicFile::write(path, bytes, What, RegularFile::readWithIdentity(path, 1 << 20).identity);
        } catch (const OrvaError& e) {
            message = e.message().toUtf8();
        }
        (void)!::write(pipeEnds[1], message.constData(), size_t(message.size()));
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray message;
    char buffer[512];
    ssize_t n;
    // Reads until end of file, which comes only once every write end is closed; the parent's copy
    // was closed above for that reason, and the child's copy closes when it exits.
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        message.append(buffer, qsizetype(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal or exiting nonzero yields "<child failed>", which contains none
    // of the expected error texts, so the caller's check fails.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<child failed>");
    return QString::fromUtf8(message);
}

} // namespace

class tst_AtomicFile : public QObject {
    Q_OBJECT

private slots:
    void links_data();
    void links();
    void trustedPathFollowsLinks();
    void keepsModeGroupAclAndAttributes();
    void permissions_data();
    void permissions();
    void leavesNoTemporaryFile();
    void identityOfTheSaveIsWhatTheNextReadFinds();
    void writeIfUnchangedRefusesAnotherSave_data();
    void writeIfUnchangedRefusesAnotherSave();
};

void tst_AtomicFile::links_data()
{
    QTest::addColumn<QString>("atRead");  // what the path is when read
    QTest::addColumn<QString>("atSave");  // what it is when saved
    QTest::addColumn<QString>("refusal"); // part of the error, "" when the save goes ahead

    QTest::newRow("plain file, still plain") << "file" << "file" << "";
    QTest::newRow("link, the same link") << "link" << "link" << "";
    QTest::newRow("plain file, a link planted since")
        << "file" << "link" << "has become a symbolic link";
    // The read follows the link to real.xml, but at the save it leads to victim.txt, so the save
    // is refused with "leads to" and victim.txt keeps "precious".
    QTest::newRow("link, now leading elsewhere") << "link" << "other link" << "leads to";
    QTest::newRow("link, now a plain file") << "link" << "file" << "is none now";
    QTest::newRow("missing, a link planted since") << "missing" << "link" << "has become a symbolic link";
    QTest::newRow("missing, still missing") << "missing" << "missing" << "";
}

void tst_AtomicFile::links()
{
    QFETCH(QString, atRead);
    QFETCH(QString, atSave);
    QFETCH(QString, refusal);

    QTemporaryDir shared;
    // The link targets lie in a second directory, outside the shared one that the save works in.
    QTemporaryDir elsewhere;
    const QString path = shared.filePath(QStringLiteral("Safety.xml"));
    const QString target = elsewhere.filePath(QStringLiteral("real.xml"));
    const QString victim = elsewhere.filePath(QStringLiteral("victim.txt"));
    TestFiles::write(target, "<efc/>");
    TestFiles::write(victim, "precious");

    // "file" makes a regular file, "link" points to real.xml and "other link" points to
    // victim.txt; "missing" matches no branch, so the removal leaves nothing at the path.
    auto shape = [&](const QString& kind) {
        QFile::remove(path);
        if (kind == u"file")
            TestFiles::write(path, "<efc/>");
        else if (kind == u"link")
            QVERIFY(makeLink(target, path));
        else if (kind == u"other link")
            QVERIFY(makeLink(victim, path));
    };
    shape(atRead);
    // A missing path cannot be read, so an empty identity stands for a read that found no file.
    const FileIdentity identity = atRead == u"missing"
        ? FileIdentity()
        : RegularFile::readWithIdentity(path, 1 << 20).identity;
    shape(atSave);

    QString error;
    try {
        AtomicFile::write(path, "<new/>", What, identity);
    } catch (const OrvaError& e) {
        error = e.message();
    }
    // This is checked in every row, before either branch, so no row may write through a link into
    // victim.txt, whether its save was refused or not.
    QCOMPARE(TestFiles::read(victim), QByteArray("precious"));
    if (!refusal.isEmpty()) {
        QVERIFY2(error.contains(refusal) && error.contains(u"nothing was written"), qPrintable(error));
        // The message names the path as given, not a resolved target.
        QVERIFY(error.startsWith(QStringLiteral("Cannot write the flipchart file ") + path));
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(TestFiles::read(path), QByteArray("<new/>"));
    // Through a link the target is replaced and the link stays.
    QCOMPARE(QFileInfo(path).isSymLink(), atSave == u"link");
    // Only the "link, the same link" row saves through a link; there the new bytes land in
    // real.xml while the path stays a symbolic link.
    if (atSave == u"link")
        QCOMPARE(TestFiles::read(target), QByteArray("<new/>"));
}

void tst_AtomicFile::trustedPathFollowsLinks()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("OrvaVuzode.ini"));
    TestFiles::write(target, "old");
    QVERIFY(makeLink(target, link));
    // Saved without an identity from a read, the link is followed, real.ini gets the new bytes and
    // the link itself stays.
    AtomicFile::write(link, "new", QStringLiteral("settings file"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(TestFiles::read(target), QByteArray("new"));
}

void tst_AtomicFile::keepsModeGroupAclAndAttributes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    TestFiles::write(path, "<efc/>");
    const QByteArray local = QFile::encodeName(path);

    // A group other than the user's own, where the user may give one.
    gid_t group = ::getegid();
    // Root may give any group, so a fixed id that need not exist is used. Otherwise the loop keeps
    // the last supplementary group that differs from the effective one; with none, the effective
    // group stays and is still checked.
    if (::geteuid() == 0) {
        group = 4242;
    } else {
        gid_t groups[64];
        const int count = ::getgroups(64, groups);
        for (int i = 0; i < count; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    QCOMPARE(::chown(local.constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(local.constData(), 0640), 0);
    // The ACL's mask grants read, which matches the group bits of 0640, so setting it leaves the
    // mode the check below expects.
    const QByteArray acl = sampleAcl(4343);
    // If either attribute fails, the flag is false; the mode and group are still checked below
    // before the test is skipped.
    const bool hasAttributes = ::setxattr(local.constData(), "user.orva.note", "kept", 4, 0) == 0
        && ::setxattr(local.constData(), "system.posix_acl_access", acl.constData(),
                      size_t(acl.size()), 0) == 0;

    // The identity comes from a read right before the save, so the save goes ahead and only the
    // metadata it keeps is under test.
    AtomicFile::write(path, "<new/>", What, RegularFile::readWithIdentity(path, 1 << 20).identity);

    QCOMPARE(TestFiles::read(path), QByteArray("<new/>"));
    struct stat info {};
    QCOMPARE(::stat(local.constData(), &info), 0);
    QCOMPARE(info.st_gid, group);
    // Masking with 07777 also compares the setuid, setgid and sticky bits, which must stay clear.
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    if (!hasAttributes)
        QSKIP("this file system keeps no extended attributes");
    QCOMPARE(attribute(path, "user.orva.note"), QByteArray("kept"));
    QCOMPARE(attribute(path, "system.posix_acl_access"), acl);
}

void tst_AtomicFile::permissions_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("error"); // part of it

    QTest::newRow("folder without new files, file writable")
        << 0555 << 0666
        << "does not allow new files, which a safe save needs; ask for write access to the folder";
    // The folder is open to everyone, yet the save must be refused with a message about the file
    // itself.
    QTest::newRow("file not writable, folder writable") << 0777 << 0444 << "the file does not allow changes";
}

void tst_AtomicFile::permissions()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QString, error);

    QTemporaryDir dir;
    // QTemporaryDir creates its directory for the owner only; opening it lets the unprivileged
    // child reach the data folder.
    QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString folder = dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/Safety.xml");
    TestFiles::write(path, "<old/>");
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);

    const QString message = saveAsOrdinaryUser(path, "<new/>");
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QVERIFY2(message.contains(error), qPrintable(message));
    // Only the read-only folder row also expects the folder's path in the message, followed by a
    // space.
    if (folderMode == 0555)
        QVERIFY(message.contains(QStringLiteral("the folder %1 ").arg(folder)));
    QCOMPARE(TestFiles::read(path), QByteArray("<old/>"));
    // A refused save must leave no temporary file beside Safety.xml; hidden entries are listed
    // too.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Safety.xml")});
}

void tst_AtomicFile::leavesNoTemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    TestFiles::write(path, "<old/>");
    {
        // The 100-byte save under fullDisk{8} must throw; the block ends that object's lifetime
        // before the second save, which must succeed and leave only Safety.xml.
        const TestFiles::FileSizeLimit fullDisk{8};
        QVERIFY_THROWS_EXCEPTION(OrvaError, AtomicFile::write(path, QByteArray(100, 'x'), What,
                                                              FileIdentity::capture(path)));
    }
    AtomicFile::write(path, "<new/>", What, FileIdentity::capture(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Safety.xml")});
}

void tst_AtomicFile::identityOfTheSaveIsWhatTheNextReadFinds()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.xml"));
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    TestFiles::write(target, "<old/>");
    QVERIFY(makeLink(target, path));

    const FileIdentity read = RegularFile::readWithIdentity(path, 1 << 20).identity;
    // Saving through the link returns the identity of the file now behind it.
    const FileIdentity written = AtomicFile::write(path, "<new/>", What, read);
    QVERIFY(written.isSymLink());
    QCOMPARE(written.resolvedPath(), read.resolvedPath());
    // The returned identity differs from the one read before the save but matches a fresh read, so
    // it can stand in for that read at the next save.
    QVERIFY(!written.sameContentAs(read));
    QVERIFY(written.sameContentAs(RegularFile::readWithIdentity(path, 1 << 20).identity));
    // So the next save through the same link goes ahead.
    AtomicFile::write(path, "<newer/>", What, written);
    QCOMPARE(TestFiles::read(target), QByteArray("<newer/>"));

    // A change from outside is told apart, even of the same size and time.
    const FileIdentity now = RegularFile::readWithIdentity(path, 1 << 20).identity;
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &before), 0);
    // "<other/>" is the same 8 bytes long as "<newer/>", and the old access and modification times
    // are put back, so size and times alone would not reveal the change.
    TestFiles::write(target, "<other/>");
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
    QVERIFY(!now.sameContentAs(RegularFile::readWithIdentity(path, 1 << 20).identity));
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"

void tst_AtomicFile::writeIfUnchangedRefusesAnotherSave_data()
{
    // meanwhile names what another party does between our read and our save; written says whether
    // our save must go ahead.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("written");

    QTest::newRow("nothing") << "nothing" << true;
    QTest::newRow("saved over (a rename)") << "replace" << false;
    QTest::newRow("written in place") << "append" << false;
    QTest::newRow("deleted") << "delete" << false;
    QTest::newRow("a new file where there was none") << "create" << false;
}

void tst_AtomicFile::writeIfUnchangedRefusesAnotherSave()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, written);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Safety.xml"));
    if (meanwhile != u"create")
        TestFiles::write(path, "<mine-read/>");
    // In the create row nothing exists at read time, so the identity is captured from the empty
    // path instead of being read.
    const FileIdentity read = meanwhile == u"create" ? FileIdentity::capture(path)
                                                     : RegularFile::readWithIdentity(path, 1 << 20).identity;
    // theirs is what the file must hold if our save is refused.
    QByteArray theirs = "<mine-read/>";
    if (meanwhile == u"replace" || meanwhile == u"create") {
        theirs = "<theirs/>";
        // Saved without an identity, as the other party would save, this replaces the file by
        // rename, or creates it in the create row.
        AtomicFile::write(path, theirs, What);
    } else if (meanwhile == u"append") {
        // Appending changes the bytes of the same file, so this row shows that a change in place
        // is caught as well as a replacement.
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("<more/>");
        theirs += "<more/>";
    } else if (meanwhile == u"delete") {
        QVERIFY(QFile::remove(path));
        // Stands for the file being gone; the comparison below expects TestFiles::read to yield
        // this.
        theirs = "<missing>";
    }

    if (written) {
        AtomicFile::writeIfUnchanged(path, "<mine/>", What, read);
        QCOMPARE(TestFiles::read(path), QByteArray("<mine/>"));
    } else {
        // FileChangedError must be thrown, and the other party's bytes must be left as they are.
        QVERIFY_THROWS_EXCEPTION(FileChangedError, AtomicFile::writeIfUnchanged(path, "<mine/>", What, read));
        QCOMPARE(TestFiles::read(path), theirs);
    }
    // Either way no temporary file is left.
    for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QCOMPARE(name, QStringLiteral("Safety.xml"));
}
