/*
 * Tests IniFile as a reader and an in-place editor of INI files. Lookups match sections and keys
 * without regard to case, trim blanks, strip one pair of matching quotes and fall back to a
 * default when nothing is found; only the first of duplicate sections or keys counts. A write
 * changes just the line of its key, or adds one, and keeps every other byte and the file's line
 * ends; writing the same value again changes nothing. A failed write throws OrvaError and leaves
 * both the file and the object as they were. init gives each test function a fresh temporary
 * directory.
 */
#include "platform/IniFile.h"
#include "platform/OrvaError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestIniFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void read_data();
    void read();
    void readMissingOrUnreadableFile();

    void write_data();
    void write();
    void writeCreatesFile();
    void writeFailureThrows_data();
    void writeFailureThrows();
    void failedWriteKeepsFileAndObject();
    void lineBreakInValueThrows_data();
    void lineBreakInValueThrows();

private:
    // Valid only after init has set m_dir.
    QString iniPath() const { return m_dir->filePath(QStringLiteral("OrvaVuzode.ini")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// QVERIFY and QCOMPARE return from this helper, not from the test, so a failed write is recorded
// but the caller carries on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

void TestIniFile::init()
{
    // Runs before each test function; replacing the pointer destroys the previous QTemporaryDir,
    // which removes that directory and its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestIniFile::read_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // Each row writes contents, then looks up section and key with "DEFAULT" as the default, and
    // expects either the stored value or that default.
    const QString def = QStringLiteral("DEFAULT");
    QTest::newRow("plain") << QByteArray("[Settings]\nKey=value\n") << "Settings" << "Key"
                           << "value";
    QTest::newRow("section case") << QByteArray("[SeTTings]\nKey=value\n") << "settINGS"
                                  << "Key" << "value";
    QTest::newRow("key case") << QByteArray("[Settings]\nkEY=value\n") << "Settings" << "Key"
                              << "value";
    // Case is ignored beyond ASCII too, for UTF-8 letters in both the header and the key.
    QTest::newRow("non-ASCII case") << QByteArray("[\xc3\x84rger]\n\xc3\x9c=x\n") << "\u00e4rger"
                                    << "\u00fc" << "x";
    QTest::newRow("blanks around header") << QByteArray(" \t[  Settings \t] \nKey=value\n")
                                          << "Settings" << "Key" << "value";
    QTest::newRow("blanks around key and value")
        << QByteArray("[Settings]\n \t Key \t=  \t a  b \t \n") << "Settings" << "Key" << "a  b";
    QTest::newRow("double quotes") << QByteArray("[S]\nKey=\"  padded  \"\n") << "S" << "Key"
                                   << "  padded  ";
    QTest::newRow("single quotes") << QByteArray("[S]\nKey='it'\n") << "S" << "Key" << "it";
    // Quotes are removed only as a matching pair around the whole value; unmatched quotes, a lone
    // quote and quotes inside the value all stay.
    QTest::newRow("unmatched quotes") << QByteArray("[S]\nKey=\"it'\n") << "S" << "Key"
                                      << "\"it'";
    QTest::newRow("lone quote") << QByteArray("[S]\nKey=\"\n") << "S" << "Key" << "\"";
    QTest::newRow("inner quotes") << QByteArray("[S]\nKey=a \"b\"\n") << "S" << "Key"
                                  << "a \"b\"";
    // Backslashes have no escape meaning, and a trailing one does not join the next line.
    QTest::newRow("UNC path") << QByteArray("[S]\nKey=\\\\server\\share\\\n") << "S" << "Key"
                              << "\\\\server\\share\\";
    QTest::newRow("drive path") << QByteArray("[S]\nKey=C:\\data\\\n") << "S" << "Key"
                                << "C:\\data\\";
    QTest::newRow("equals in value") << QByteArray("[S]\nKey=a=b\n") << "S" << "Key" << "a=b";
    QTest::newRow("UTF-8 value") << QByteArray("[S]\nKey=Gr\xc3\xbc\xc3\x9f" "e\n") << "S"
                                 << "Key" << "Gr\u00fc\u00dfe";
    QTest::newRow("empty value") << QByteArray("[S]\nKey=\n") << "S" << "Key" << "";
    QTest::newRow("blank value") << QByteArray("[S]\nKey=  \t\n") << "S" << "Key" << "";
    QTest::newRow("empty quotes") << QByteArray("[S]\nKey=\"\"\n") << "S" << "Key" << "";
    QTest::newRow("missing key") << QByteArray("[S]\nOther=1\n") << "S" << "Key" << def;
    // Text after the closing bracket does not stop the header from opening the section.
    QTest::newRow("header with a comment after it") << QByteArray("[Main]  ; settings\nKey=value\n") << "Main"
                                                   << "Key" << "value";
    QTest::newRow("missing section") << QByteArray("[T]\nKey=1\n") << "S" << "Key" << def;
    QTest::newRow("empty file") << QByteArray() << "S" << "Key" << def;
    QTest::newRow("key before any section") << QByteArray("Key=1\n[S]\n") << "S" << "Key" << def;
    QTest::newRow("key of the next section") << QByteArray("[S]\n[T]\nKey=1\n") << "S" << "Key"
                                             << def;
    QTest::newRow("comment") << QByteArray("[S]\n ;Key=1\n") << "S" << "Key" << def;
    // Comment lines, a line without '=', an unclosed header and a line of non-UTF-8 bytes are all
    // skipped without leaving section S, so Key=2 is found after them.
    QTest::newRow("comments and garbage skipped")
        << QByteArray("[S]\n;Key=1\ngarbage\n[broken\n\xff\xfe\nKey=2\n") << "S" << "Key" << "2";
    QTest::newRow("line without equals") << QByteArray("[S]\nKey\n") << "S" << "Key" << def;
    QTest::newRow("duplicate key") << QByteArray("[S]\nKey=1\nKEY=2\n") << "S" << "Key" << "1";
    // [s] is the same section as [S], and the value from its first occurrence wins.
    QTest::newRow("duplicate section")
        << QByteArray("[S]\nKey=1\n[T]\n[s]\nKey=2\n") << "S" << "Key" << "1";
    // Only the first occurrence of a section is searched, so a key found only in the later [s]
    // reads as missing.
    QTest::newRow("key only in the second of two sections")
        << QByteArray("[S]\nA=1\n[s]\nKey=2\n") << "S" << "Key" << def;
    QTest::newRow("CRLF") << QByteArray("[S]\r\nKey=value\r\n") << "S" << "Key" << "value";
    // The CR of a CRLF line is not left on the value.
    QTest::newRow("mixed line ends") << QByteArray("[S]\r\nKey=value\r\nX=1\n") << "S" << "Key"
                                     << "value";
    QTest::newRow("no final line end") << QByteArray("[S]\nKey=value") << "S" << "Key"
                                       << "value";
}

void TestIniFile::read()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    writeBytes(iniPath(), contents);
    const IniFile ini(iniPath());
    const QString actual = ini.readString(section, key, QStringLiteral("DEFAULT"));
    QCOMPARE(actual, expected);
    // Without a default, only a missing key reads as null, so a caller can tell
    // an empty value from none.
    QCOMPARE(ini.readString(section, key).isNull(), expected == u"DEFAULT");
}

void TestIniFile::readMissingOrUnreadableFile()
{
    // Neither a missing file nor a path that is a directory throws on construction or on a read;
    // both give the default.
    const IniFile missing(m_dir->filePath(QStringLiteral("nothere.ini")));
    QCOMPARE(missing.readString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("d")),
             QStringLiteral("d"));

    const IniFile directory(m_dir->path());
    QCOMPARE(directory.readString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void TestIniFile::write_data()
{
    // Each row starts from before, writes one value and expects after, byte for byte.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // Lines nobody asked to change must survive byte for byte, whatever they hold.
    const QByteArray others = "; comment \xe9t\xe9\r\n"
                              "garbage line\r\n"
                              "\xff\xfe not UTF-8\r\n"
                              "[Other]\r\n"
                              "  Spaced  =  kept as is  \r\n";
    QTest::newRow("replace, CRLF and other lines kept")
        << QByteArray("[S]\r\nKey=old\r\n" + others) << "S" << "Key" << "new"
        << QByteArray("[S]\r\nKey=new\r\n" + others);
    // The key matches case-insensitively and keeps its spelling from the file, but the blanks
    // around the key and the value are dropped: "  KeyName \t=  old  " becomes "KeyName=new".
    QTest::newRow("replace keeps the key's spelling")
        << QByteArray("[s]\n  KeyName \t=  old  \nnext=1\n") << "S" << "keyname" << "new"
        << QByteArray("[s]\nKeyName=new\nnext=1\n");
    QTest::newRow("replace the first of duplicate keys")
        << QByteArray("[S]\nKey=1\nkey=2\n") << "S" << "Key" << "3"
        << QByteArray("[S]\nKey=3\nkey=2\n");
    QTest::newRow("replace keeps no final line end")
        << QByteArray("[S]\nKey=old") << "S" << "Key" << "new" << QByteArray("[S]\nKey=new");
    // The replaced line keeps its own CRLF, while the next line keeps its plain LF.
    QTest::newRow("replace keeps a stray CR")
        << QByteArray("[S]\r\nKey=old\r\nX=1\n") << "S" << "Key" << "new"
        << QByteArray("[S]\r\nKey=new\r\nX=1\n");
    QTest::newRow("empty value") << QByteArray("[S]\nKey=old\n") << "S" << "Key" << ""
                                 << QByteArray("[S]\nKey=\n");
    QTest::newRow("UTF-8 value") << QByteArray("[S]\nKey=old\n") << "S" << "Key"
                                 << "Gr\u00fc\u00dfe \\\\srv\\x\\"
                                 << QByteArray("[S]\nKey=Gr\xc3\xbc\xc3\x9f" "e \\\\srv\\x\\\n");
    // A new key goes after the section's last line that is not blank, a comment counting as such,
    // so "z=3" lands after ";note" and before the blank lines ahead of [B].
    QTest::newRow("add before trailing blank lines")
        << QByteArray("[A]\nx=1\n;note\n\n \n[B]\ny=2\n") << "a" << "z" << "3"
        << QByteArray("[A]\nx=1\n;note\nz=3\n\n \n[B]\ny=2\n");
    QTest::newRow("add to the last section")
        << QByteArray("[A]\nx=1\n") << "A" << "z" << "3" << QByteArray("[A]\nx=1\nz=3\n");
    QTest::newRow("add to an empty section")
        << QByteArray("[A]\n[B]\n") << "A" << "z" << "3" << QByteArray("[A]\nz=3\n[B]\n");
    // Only the first [A] receives the new key; the later one stays empty.
    QTest::newRow("add to the first of duplicate sections")
        << QByteArray("[A]\nx=1\n[B]\n[A]\n") << "A" << "z" << "3"
        << QByteArray("[A]\nx=1\nz=3\n[B]\n[A]\n");
    // Neither a commented line nor a key before any section matches, so a fresh line is added in
    // the section.
    QTest::newRow("commented key is not replaced")
        << QByteArray("[A]\n;z=1\n") << "A" << "z" << "3" << QByteArray("[A]\n;z=1\nz=3\n");
    QTest::newRow("key before any section is not replaced")
        << QByteArray("z=1\n[A]\n") << "A" << "z" << "3" << QByteArray("z=1\n[A]\nz=3\n");
    // A new section is appended after one blank line, and no second blank line is added when the
    // file already ends with one.
    QTest::newRow("new section after a blank line")
        << QByteArray("[A]\nx=1\n") << "B" << "z" << "3"
        << QByteArray("[A]\nx=1\n\n[B]\nz=3\n");
    QTest::newRow("new section, blank line already there")
        << QByteArray("[A]\nx=1\n\n") << "B" << "z" << "3"
        << QByteArray("[A]\nx=1\n\n[B]\nz=3\n");
    // New lines take the file's line end, here CRLF; an empty file gets LF.
    QTest::newRow("new section, CRLF")
        << QByteArray("[A]\r\nx=1\r\n") << "B" << "z" << "3"
        << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n");
    QTest::newRow("new section in an empty file")
        << QByteArray() << "B" << "z" << "3" << QByteArray("[B]\nz=3\n");
}

void TestIniFile::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    writeBytes(iniPath(), before);
    IniFile ini(iniPath());
    ini.writeString(section, key, value);
    QCOMPARE(readBytes(iniPath()), after);
    // Checked through the same object and through a new one, so the object's state and the file
    // agree.
    QCOMPARE(ini.readString(section, key), value);
    QCOMPARE(IniFile(iniPath()).readString(section, key), value);

    // Writing what is already there changes nothing, from this object or a new one.
    ini.writeString(section, key, value);
    QCOMPARE(readBytes(iniPath()), after);
    IniFile(iniPath()).writeString(section, key, value);
    QCOMPARE(readBytes(iniPath()), after);
}

void TestIniFile::writeCreatesFile()
{
    IniFile ini(iniPath());
    ini.writeString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("T"), QStringLiteral("c"), QStringLiteral("3"));
    ini.writeString(QStringLiteral("s"), QStringLiteral("A"), QStringLiteral("4"));
    // The fourth write finds S and a case-insensitively and keeps the file's spellings, so "a=1"
    // becomes "a=4" rather than gaining "A=4"; [T] comes after a blank line.
    QCOMPARE(readBytes(iniPath()), QByteArray("[S]\na=4\nb=2\n\n[T]\nc=3\n"));
}

void TestIniFile::writeFailureThrows_data()
{
    QTest::addColumn<bool>("parentIsFile");
    QTest::newRow("parent is a regular file") << true;
    QTest::newRow("path is a directory") << false;
}

void TestIniFile::writeFailureThrows()
{
    QFETCH(bool, parentIsFile);

    const QString blocker = m_dir->filePath(QStringLiteral("blocker"));
    QString path;
    // With a regular file as the parent, no path under it can be written; in the other row the
    // path itself is a directory.
    if (parentIsFile) {
        writeBytes(blocker, "not a directory");
        path = blocker + QStringLiteral("/OrvaVuzode.ini");
    } else {
        QVERIFY(QDir().mkdir(blocker));
        path = blocker;
    }

    IniFile ini(path);
    try {
        ini.writeString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("v"));
        QFAIL("writeString did not throw");
    } catch (const OrvaError& error) {
        // The message names the kind of file and the path as given, then ": " before the cause.
        QVERIFY2(error.message().startsWith(QStringLiteral("Cannot write the settings file ")
                                            + path + QStringLiteral(": ")),
                 qPrintable(error.message()));
    }
    // The value that failed to save is not visible through the object.
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Key"), QStringLiteral("d")),
             QStringLiteral("d"));
    if (parentIsFile)
        QCOMPARE(readBytes(blocker), QByteArray("not a directory"));
    else
        QVERIFY(QFileInfo(blocker).isDir());
    // Only the blocker remains, so a failed write leaves no temporary or partial file in the
    // directory.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("blocker")});
}

// After a failed write the object must still describe the file on disk, or the
// next successful write would save the change that failed.
void TestIniFile::failedWriteKeepsFileAndObject()
{
    const QString dir = m_dir->filePath(QStringLiteral("config"));
    const QString moved = m_dir->filePath(QStringLiteral("config.away"));
    const QByteArray original = "; settings\r\n[S]\r\nKey=old\r\n";
    QVERIFY(QDir().mkdir(dir));
    writeBytes(dir + QStringLiteral("/OrvaVuzode.ini"), original);
    IniFile ini(dir + QStringLiteral("/OrvaVuzode.ini"));

    // Swap the directory for a regular file so that the save fails with ENOTDIR.
    QVERIFY(QDir().rename(dir, moved));
    // An empty regular file takes the directory's name, so the file's parent is no longer a
    // directory.
    writeBytes(dir, "");
    QVERIFY_THROWS_EXCEPTION(OrvaError, ini.writeString(QStringLiteral("S"),
                                                        QStringLiteral("Key"),
                                                        QStringLiteral("failed")));
    // The object still holds the value that is on disk, not the one that failed.
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old"));

    QVERIFY(QFile::remove(dir));
    QVERIFY(QDir().rename(moved, dir));
    // Once the directory is back, the file is byte for byte as before.
    QCOMPARE(readBytes(ini.path()), original);
    ini.writeString(QStringLiteral("S"), QStringLiteral("Other"), QStringLiteral("1"));
    // The next write adds Other=1 with the file's CRLF and keeps Key=old, so nothing of the failed
    // change was held back to be saved now.
    QCOMPARE(readBytes(ini.path()), QByteArray("; settings\r\n[S]\r\nKey=old\r\nOther=1\r\n"));
}

void TestIniFile::lineBreakInValueThrows_data()
{
    QTest::addColumn<QString>("value");
    // Each kind of line break is refused, since any of them would split the value across lines:
    // LF, a lone CR, and CRLF at the end.
    QTest::newRow("LF") << "a\nb";
    QTest::newRow("CR") << "a\rb";
    QTest::newRow("CRLF at the end") << "ab\r\n";
}

void TestIniFile::lineBreakInValueThrows()
{
    QFETCH(QString, value);

    const QByteArray original = "[S]\nKey=old\n";
    writeBytes(iniPath(), original);
    IniFile ini(iniPath());
    QVERIFY_THROWS_EXCEPTION(OrvaError,
                             ini.writeString(QStringLiteral("S"), QStringLiteral("Key"), value));
    // The refusal writes nothing, and the old value stays readable through the object.
    QCOMPARE(readBytes(iniPath()), original);
    QCOMPARE(ini.readString(QStringLiteral("S"), QStringLiteral("Key")), QStringLiteral("old"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
