/*
 * Tests for TCEVersionInfo, which reads a program's version details from a text block between a
 * begin and an end marker inside a file. Each test writes a temporary file, usually built with the
 * block helpers below, calls GetInfo on it and compares the fourteen resulting properties. A few
 * tests read the built program itself. When no usable block is found, every property is expected
 * to hold InfoNotAvailable; when a block is found, keys that are absent read as empty strings
 * instead.
 */
#include "about/CEVersionInfo.h"
#include "about/VersionBlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Taken from the reader's own constant, so these expectations follow it rather than a copied
// literal.
const QString NA = TCEVersionInfo::InfoNotAvailable;

// Joined at run time, as the reader does, so this test program carries no
// block of its own and can serve as a file without one.
QByteArray beginMarker()
{
    return QByteArray(ORVA_VERSION_BLOCK_BEGIN_HEAD) + ORVA_VERSION_BLOCK_BEGIN_TAIL;
}

QByteArray endMarker()
{
    return QByteArray(ORVA_VERSION_BLOCK_END_HEAD) + ORVA_VERSION_BLOCK_END_TAIL;
}

// The layout: begin marker, newline, the lines joined by newlines, a final newline, then the end
// marker. For example, block({"a=b"}) gives the begin marker, then "\na=b\n", then the end marker.
QByteArray block(const QByteArrayList& lines)
{
    return beginMarker() + '\n' + lines.join('\n') + '\n' + endMarker();
}

// Builds a line such as \StringFileInfo\040904E4\CompanyName=Test Company. This is the path that
// the translation entry 040904E4 in blockWithVersion points at.
QByteArray stringLine(const QByteArray& key, const QByteArray& value)
{
    return "\\StringFileInfo\\040904E4\\" + key + '=' + value;
}

// A block like the program's own, with the given file version.
QByteArray blockWithVersion(const QByteArray& fileVersion)
{
    // The Translation line is needed for any string to be found. ProductVersion differs from every
    // file version used, so the four split parts can only come from FileVersion. Internalname,
    // LegalCopyright and the other keys are absent, so they read as empty.
    return block({"\\VarFileInfo\\Translation=040904E4",
                  stringLine("CompanyName", "Test Company"),
                  stringLine("FileDescription", "Test"),
                  stringLine("FileVersion", fileVersion),
                  stringLine("ProductName", "ORVA"),
                  stringLine("ProductVersion", "9.9.0.0")});
}

// The order only has to be fixed so that the list can be compared with QStringList(14, NA).
QStringList allFourteen(const TCEVersionInfo& info)
{
    return {info.CompanyName,    info.FileDescription, info.FileVersion,  info.Internalname,
            info.LegalCopyright, info.LegalTradeMarks, info.OriginalFilename,
            info.ProductName,    info.ProductVersion,  info.Comments,     info.MajorVersion,
            info.MinorVersion,   info.Release,         info.Build};
}

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private:
    // One directory serves the whole run, and rows reuse file names, so each writeFile overwrites
    // the file from the row before.
    QTemporaryDir m_dir;

    // A failed open or a short write ends the run, because a half-written file would make a reader
    // test fail for the wrong reason.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        // Without the directory, every writeFile below would abort.
        QVERIFY(m_dir.isValid());
    }

    // What the About box shows comes from the built program file itself.
    void ownProgramFile_data()
    {
        // Names are bytes so they can be passed to QObject::property. This also checks that each
        // field is declared as a Qt property.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QString>("expected");
        QTest::newRow("FileVersion") << QByteArray("FileVersion") << "3.1.5.32";
        QTest::newRow("FileDescription") << QByteArray("FileDescription") << "ORVA Vuzode";
        QTest::newRow("ProductName") << QByteArray("ProductName") << "ORVA";
        QTest::newRow("ProductVersion") << QByteArray("ProductVersion") << "3.1.0.0";
        // Empty, not InfoNotAvailable: the block was found, but it has no such key.
        QTest::newRow("Internalname") << QByteArray("Internalname") << "";
        QTest::newRow("LegalCopyright") << QByteArray("LegalCopyright") << "";
        QTest::newRow("LegalTradeMarks") << QByteArray("LegalTradeMarks") << "";
        QTest::newRow("OriginalFilename") << QByteArray("OriginalFilename") << "";
        QTest::newRow("Comments") << QByteArray("Comments") << "";
        QTest::newRow("MajorVersion") << QByteArray("MajorVersion") << "3";
        QTest::newRow("MinorVersion") << QByteArray("MinorVersion") << "1";
        QTest::newRow("Release") << QByteArray("Release") << "5";
        QTest::newRow("Build") << QByteArray("Build") << "32";
    }

    void ownProgramFile()
    {
        QFETCH(QByteArray, property);
        QFETCH(QString, expected);
        TCEVersionInfo info;
        info.GetInfo(QStringLiteral(ORVA_BIN_DIR "/OrvaVuzode"));
        const QVariant value = info.property(property.constData());
        // An invalid QVariant means the name is not a declared property of TCEVersionInfo.
        QVERIFY2(value.isValid(), "no such property");
        QCOMPARE(value.toString(), expected);
    }

    void ownProgramFileNamesACompany()
    {
        TCEVersionInfo info;
        info.GetInfo(QStringLiteral(ORVA_BIN_DIR "/OrvaVuzode"));
        // Only checked as present, since the expected company is not fixed by the test.
        QVERIFY(!info.CompanyName.isEmpty());
        QVERIFY(info.CompanyName != NA);
    }

    void fileVersionSplits_data()
    {
        QTest::addColumn<QByteArray>("fileVersion");
        QTest::addColumn<QString>("major");
        QTest::addColumn<QString>("minor");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("build");
        QTest::newRow("four parts") << QByteArray("3.1.5.32") << "3" << "1" << "5" << "32";
        // A remainder without a separator leaves its part empty and stays whole.
        QTest::newRow("two parts") << QByteArray("1.2") << "1" << "" << "" << "2";
        // Trace of "1.2.3": major is "1", minor is "2", and the rest, "3", has no separator left,
        // so release stays empty and build takes "3".
        QTest::newRow("three parts") << QByteArray("1.2.3") << "1" << "2" << "" << "3";
        // With no separator at all, none of the four parts is split out, yet FileVersion itself
        // still shows "7".
        QTest::newRow("no separator") << QByteArray("7") << NA << NA << NA << NA;
        QTest::newRow("empty") << QByteArray("") << NA << NA << NA << NA;
        // Blanks after the commas stay in the parts.
        QTest::newRow("commas") << QByteArray("1, 2, 3, 4") << "1" << " 2" << " 3" << " 4";
        // Only three separators are used; everything after the third stays in Build.
        QTest::newRow("five parts") << QByteArray("1.2.3.4.5") << "1" << "2" << "3" << "4.5";
        // A dot anywhere makes "." the separator; commas are then plain text.
        QTest::newRow("dot wins") << QByteArray("1,2.3") << "1,2" << "" << "" << "3";
        // Two dots give four empty parts, which is distinct from the not-available case.
        QTest::newRow("empty parts") << QByteArray("..") << "" << "" << "" << "";
    }

    void fileVersionSplits()
    {
        QFETCH(QByteArray, fileVersion);
        QFETCH(QString, major);
        QFETCH(QString, minor);
        QFETCH(QString, release);
        QFETCH(QString, build);
        TCEVersionInfo info;
        info.GetInfo(writeFile(QStringLiteral("split.bin"), blockWithVersion(fileVersion)));
        QCOMPARE(info.FileVersion, QString::fromUtf8(fileVersion)); // shown unchanged
        QCOMPARE(info.MajorVersion, major);
        QCOMPARE(info.MinorVersion, minor);
        QCOMPARE(info.Release, release);
        QCOMPARE(info.Build, build);
    }

    void withoutVersionBlock_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("contents"); // written when fileName is relative

        QTest::newRow("empty file") << "empty.bin" << QByteArray();
        QTest::newRow("text file") << "notes.txt" << QByteArray("FileVersion=1.2.3.4\n");
        // Absolute, so it is not written; the folder "nowhere" does not exist either.
        QTest::newRow("missing file") << QString(m_dir.filePath("nowhere/none.bin"))
                                      << QByteArray();
        // A path that names a directory rather than a file.
        QTest::newRow("directory") << m_dir.path() << QByteArray();
        QTest::newRow("opening marker only")
            << "open.bin" << QByteArray(beginMarker() + "\n\\VarFileInfo\\Translation=040904E4\n");
        // Twenty thousand lines separate the two markers. The test expects no values, so an end
        // marker this far from its opening one does not close a block.
        QTest::newRow("closing marker too far")
            << "far.bin"
            << QByteArray(beginMarker() + "\n\\VarFileInfo\\Translation=040904E4\n"
                          + QByteArray(20000, '\n') + endMarker());
        QTest::newRow("not key=value lines")
            << "garbage.bin" << QByteArray(beginMarker() + "\nhello world\n" + endMarker());
        // The strings cannot be addressed without a translation entry.
        QTest::newRow("no translation")
            << "notrans.bin" << block({stringLine("FileVersion", "1.2.3.4")});
        // The letter G is not a hex digit, so the translation cannot be used.
        QTest::newRow("translation not hex")
            << "badtrans.bin"
            << block({"\\VarFileInfo\\Translation=04G904E4", stringLine("FileVersion", "1.2")});
        // The test program links the reader: its copy of the markers is no block.
        QTest::newRow("this test program") << QCoreApplication::applicationFilePath()
                                           << QByteArray();
    }

    void withoutVersionBlock()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, contents);
        // Relative names are written into the temporary directory first; absolute paths are used
        // as they stand.
        const QString path = QDir::isRelativePath(fileName) ? writeFile(fileName, contents)
                                                            : fileName;
        TCEVersionInfo info;
        info.GetInfo(path);
        QCOMPARE(allFourteen(info), QStringList(14, NA));
    }

    // Found wherever it lies, also across the border of two pieces read.
    void blockAtAnyOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("start") << 0;
        // The begin marker starts five bytes before the 256 KiB mark, so it is split across that
        // boundary.
        QTest::newRow("across first border") << 256 * 1024 - 5;
        QTest::newRow("deep inside") << 3 * 256 * 1024 + 7;
    }

    void blockAtAnyOffset()
    {
        QFETCH(int, offset);
        QByteArray bytes(offset, '\xAA');
        bytes += blockWithVersion("2.4.6.8");
        // Trailing bytes keep the block from ending exactly at the end of the file.
        bytes += QByteArray(1000, '\0');
        TCEVersionInfo info;
        info.GetInfo(writeFile(QStringLiteral("offset.bin"), bytes));
        QCOMPARE(info.FileVersion, QStringLiteral("2.4.6.8"));
        QCOMPARE(info.Build, QStringLiteral("8"));
    }

    // A stray opening marker does not hide the real block after it.
    void strayMarkerBeforeBlock()
    {
        // The stray begin marker has no end marker before the real block's begin marker, and the
        // reader must still find the later block.
        const QByteArray bytes = beginMarker() + "stray text\n" + QByteArray(100, 'x')
                                 + blockWithVersion("5.6.7.8");
        TCEVersionInfo info;
        info.GetInfo(writeFile(QStringLiteral("stray.bin"), bytes));
        QCOMPARE(info.FileVersion, QStringLiteral("5.6.7.8"));
        QCOMPARE(info.CompanyName, QStringLiteral("Test Company"));
    }

    // Paths are looked up as the Windows version API does.
    void lookupRules_data()
    {
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QString>("companyName");
        QTest::addColumn<QString>("legalTradeMarks");

        // Both the key spelt all in lower case and "LegalTrademarks" must match their properties.
        QTest::newRow("letter case ignored")
            << QByteArrayList{"\\VarFileInfo\\Translation=040904E4",
                              stringLine("companyname", "Lower"),
                              stringLine("LegalTrademarks", "TM")}
            << "Lower" << "TM";
        // In the file these lines carry two backslashes per separator. LegalTradeMarks is absent,
        // hence empty.
        QTest::newRow("doubled separators")
            << QByteArrayList{"\\\\VarFileInfo\\\\Translation=040904E4",
                              "\\\\StringFileInfo\\\\040904E4\\\\CompanyName=Doubled"}
            << "Doubled" << "";
        QTest::newRow("missing keys are empty")
            << QByteArrayList{"\\VarFileInfo\\Translation=040904E4"} << "" << "";
        // Two translation entries separated by a space; the strings are looked up under the first
        // one, 041304B0.
        QTest::newRow("first translation entry")
            << QByteArrayList{"\\VarFileInfo\\Translation=041304B0 040904E4",
                              stringLine("CompanyName", "English"),
                              "\\StringFileInfo\\041304B0\\CompanyName=Dutch"}
            << "Dutch" << "";
        // The translation is written in lower-case hex, but the string path uses capitals, and it
        // must still be found.
        QTest::newRow("hex digits in capitals")
            << QByteArrayList{"\\VarFileInfo\\Translation=0409fde9",
                              "\\StringFileInfo\\0409FDE9\\CompanyName=Unicode"}
            << "Unicode" << "";
        // The line is split at its first '=' only, and the value is decoded as UTF-8.
        QTest::newRow("UTF-8 value and '=' inside")
            << QByteArrayList{"\\VarFileInfo\\Translation=040904E4",
                              stringLine("CompanyName", "Bj\xC3\xB6rk = Co")}
            << QString::fromUtf8("Bj\xC3\xB6rk = Co") << "";
    }

    void lookupRules()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QString, companyName);
        QFETCH(QString, legalTradeMarks);
        TCEVersionInfo info;
        info.GetInfo(writeFile(QStringLiteral("lookup.bin"), block(lines)));
        QCOMPARE(info.CompanyName, companyName);
        QCOMPARE(info.LegalTradeMarks, legalTradeMarks);
    }

    // GetInfo can be called again for another file and leaves nothing behind.
    void readsAgainForAnotherFile()
    {
        TCEVersionInfo info;
        info.GetInfo(QStringLiteral(ORVA_BIN_DIR "/OrvaVuzode"));
        QCOMPARE(info.FileVersion, QStringLiteral("3.1.5.32"));

        // A file without a block must reset every value left from the read before.
        info.GetInfo(writeFile(QStringLiteral("none.txt"), "no block here"));
        QCOMPARE(allFourteen(info), QStringList(14, NA));

        info.GetInfo(writeFile(QStringLiteral("again.bin"), blockWithVersion("1.2")));
        QCOMPARE(info.FileVersion, QStringLiteral("1.2"));
        // Empty, not InfoNotAvailable: the block was found, and it lacks Comments.
        QCOMPARE(info.Comments, QString());
        QCOMPARE(info.Build, QStringLiteral("2"));
    }

    // Made with an owner, it describes the running program at once.
    void constructionReadsRunningProgram()
    {
        QObject owner;
        // Constructing with an owner reads the running program, which here is this test program.
        auto* info = new TCEVersionInfo(&owner);
        QCOMPARE(info->parent(), &owner);
        // This test program carries no block.
        QCOMPARE(info->FileVersion, NA);
        QCOMPARE(info->Build, NA);
    }
};

// Runs with a QCoreApplication only, since no test here needs widgets.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
