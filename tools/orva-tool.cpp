// orva-tool: checks a data directory and computes digests and keys, on the
// same code the program reads and writes flipcharts with.

#include "flipchart/EditNote.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartMerge.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchart/FlipchartReader.h"
#include "passwords/Passwords.h"
#include "platform/RegularFile.h"
#include "printing/FlipchartPdf.h"
#include "platform/Windows1252.h"
#include "app/DirUtils.h"
#include "flipchart/FlipchartData.h"
#include "richtext/RichText.h"
#include "search/SearchIndex.h"
#include "tools/FlipchartCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextDocument>
#include <QTextStream>
#include <limits>
#include <memory>

namespace {

int usage(QTextStream& err)
{
    // Usage goes to standard error and the return value 2 becomes the exit status, for no command
    // as for any wrong one.
    err << "Usage:\n"
           "  orva-tool check [DIR]            tell for every *.xml file whether it is a valid\n"
           "                                   flipchart, and why not (default DIR: .); list\n"
           "                                   edit notes, and which are stale\n"
           "  orva-tool digest TEXT            print the password digest of TEXT\n"
           "  orva-tool key FILE-NAME TITLE    print the key of a flipchart file and title\n"
           "  orva-tool rtf2txt FILE           print the plain text of an RTF file\n"
           "  orva-tool rtf2rtf FILE           read an RTF file as a card does and write it\n"
           "                                   back as the program saves card text\n"
           "  orva-tool merge BASE THEIRS OURS OUT\n"
           "                                   merge the changes THEIRS and OURS made to\n"
           "                                   BASE, card by card, into OUT; exit status 1\n"
           "                                   and a report when they conflict\n"
           "  orva-tool find DIR QUERY...      list the cards of DIR's flipcharts that hold every\n"
           "                                   word of QUERY: file, card number, title, line\n"
           "  orva-tool export FILE OUT.pdf [--white]\n"
           "                                   write every card of the flipchart FILE to OUT.pdf,\n"
           "                                   a card per page, in its card colour or white\n";
    return 2;
}

// The file's bytes as card text holds them: one character per byte. Card
// text lives in flipcharts, so no larger than a flipchart may be.
std::optional<QString> readRtfFile(const QString& path, QTextStream& err)
{
    try {
        // The size limit is the same one a flipchart is read with; a file past it or not a regular
        // file is reported as a read error.
        return Windows1252::decode(RegularFile::read(path, FlipchartReader::MaxFileSize));
    } catch (const FileReadError& e) {
        // A failed read is reported here, so callers only turn the empty result into status 2.
        err << "orva-tool: cannot read " << path << ": " << e.reason() << "\n";
        return std::nullopt;
    }
}

int rtfToText(const QString& path, QTextStream& out, QTextStream& err)
{
    const std::optional<QString> content = readRtfFile(path, err);
    if (!content)
        return 2;
    out << RichText::toPlainText(*content);
    return 0;
}

int rtfToRtf(const QString& path, QTextStream& out, QTextStream& err)
{
    const std::optional<QString> content = readRtfFile(path, err);
    if (!content)
        return 2;
    // The card's default font is set on the document before the RTF is loaded, and the loaded
    // document is then written back as RTF.
    QTextDocument document;
    document.setDefaultFont(RichText::defaultCardFont());
    RichText::load(document, *content);
    out << RichText::toRtf(document);
    return 0;
}

int check(const QString& directory, QTextStream& out, QTextStream& err)
{
    // Only a missing or non-directory path gives 2; an empty directory gives 1 further down.
    if (!QFileInfo(directory).isDir()) {
        err << "orva-tool: " << directory << " is not a directory\n";
        return 2;
    }
    // Each verdict is out as soon as it is made, so that whoever watches a
    // large or slow directory sees every file checked so far.
    int count = 0;
    bool allValid = true;
    FlipchartCheck::checkDirectory(directory, [&](const FlipchartVerdict& verdict) {
        ++count;
        if (verdict.valid) {
            out << verdict.fileName << ": valid\n";
        } else {
            out << verdict.fileName << ": invalid: " << verdict.reason << "\n";
            allValid = false;
        }
        // Flushing after each line makes it visible at once, also when output goes to a pipe.
        out.flush();
    });
    // Edit notes: who edits what, and the notes a crashed program left.
    const QDir notes(directory, QStringLiteral(".*.editing"), QDir::Name, QDir::Files | QDir::Hidden);
    for (const QString& name : notes.entryList()) {
        const std::optional<EditNote> note = EditNote::readNote(notes.filePath(name));
        if (!note)
            out << name << ": not an edit note this program can read\n";
        else if (note->isFresh())
            out << name << ": " << note->warning() << "\n";
        else
            out << name << ": stale edit note (" << note->warning()
                << "; that program ended without removing it, so the note may be deleted)\n";
    }
    // Notes alone do not count, so a directory holding only edit notes still gives 1.
    if (count == 0) {
        out << "No *.xml files in " << QDir(directory).absolutePath() << "\n";
        return 1;
    }
    return allValid ? 0 : 1;
}

QString describeCard(const std::optional<TCard>& card)
{
    if (!card)
        return QStringLiteral("    (deleted)\n");
    // Continuation lines are indented six spaces to sit under the text after "text:  ": "a\nb"
    // becomes "    text:  a\n      b".
    QString text = RichText::toPlainText(card->Content).trimmed();
    text.replace(u'\n', QStringLiteral("\n      "));
    return QStringLiteral("    title: %1\n    text:  %2\n").arg(card->Title, text);
}

// Conflicts keep both versions in OUT (ours first), so that nothing is lost
// whoever reads the report; the exit status says there is something to look at.
int merge(const QStringList& paths, QTextStream& out, QTextStream& err)
{
    // Read order is base, theirs, ours, and any read failure stops with status 2 before OUT is
    // written.
    FlipchartData versions[3];
    for (int i = 0; i < 3; ++i) {
        try {
            versions[i] = FlipchartData::readFile(paths[i]);
        } catch (const std::exception& e) {
            err << "orva-tool: cannot read " << paths[i] << ": " << QString::fromUtf8(e.what()) << "\n";
            return 2;
        }
    }
    // The merge object is built from base, theirs and ours, the order of the command-line
    // arguments.
    const FlipchartMerge merged(versions[0], versions[1], versions[2]);
    try {
        FlipchartWriter::save(paths[3], merged.result(), QStringLiteral("orva-tool"));
    } catch (const std::exception& e) {
        err << "orva-tool: " << QString::fromUtf8(e.what()) << "\n";
        return 2;
    }
    // No conflict means status 0 and no report.
    if (merged.conflicts().empty())
        return 0;
    // Names for setting conflicts, indexed by the numeric value of the conflict kind; card
    // conflicts are reported below instead.
    static const char* const settings[] = {"", "the title", "the password", "the list colour",
                                           "the list font", "the card colour"};
    out << merged.conflicts().size() << " conflict(s); " << paths[3]
        << " keeps both versions of each card (ours first) and our settings:\n";
    for (const MergeConflict& conflict : merged.conflicts()) {
        if (conflict.kind != MergeConflict::Kind::Card) {
            out << "Changed on both sides: " << settings[int(conflict.kind)] << "\n    ours:   "
                << conflict.mineValue << "\n    theirs: " << conflict.theirsValue << "\n";
            continue;
        }
        // A card conflict is named by the base card's title; describeCard shows a side that
        // deleted the card as "(deleted)".
        out << "Card \"" << conflict.base->Title << "\" changed on both sides:\n  ours:\n"
            << describeCard(conflict.mine) << "  theirs:\n" << describeCard(conflict.theirs);
    }
    return 1;
}

// The same index and matching as the program's "Find...", over the
// flipcharts the program would show, in its tab order.
int find(const QString& directory, const QString& query, QTextStream& out, QTextStream& err)
{
    if (!QFileInfo(directory).isDir()) {
        err << "orva-tool: " << directory << " is not a directory\n";
        return 2;
    }
    const QDir dir(directory);
    const QStringList entries = DirUtils::flipchartEntries(directory);
    SearchIndex index;
    // The index key is the entry's position i, so a hit's flipchart number indexes straight back
    // into entries; skipped files leave gaps that no hit can name.
    for (int i = 0; i < entries.size(); ++i) {
        const QString path = dir.filePath(entries[i]);
        try {
            const FlipchartData data = FlipchartData::readFile(path);
            // Charts that fail isValidFor, such as a key that does not match, are left out.
            if (!data.isValidFor(path))
                continue;
            QList<IndexedFlipchart::CardSource> cards;
            for (const TCard& card : data.Cards)
                cards.append({card.Title, card.Content});
            index.setFlipchart(i, std::make_shared<const IndexedFlipchart>(data.Title, cards));
        } catch (const std::exception&) {
            continue; // not shown by the program either; "check" says why
        }
    }
    // The int maximum as the limit returns every hit.
    const QList<SearchHit> hits = index.find(query, std::numeric_limits<int>::max());
    // One card a line, tab-separated: file, card number, card title, line.
    auto oneLine = [](QString text) { return text.replace(u'\t', u' ').replace(u'\n', u' '); };
    // Card numbers are printed from 1, and tabs and newlines in titles and lines become spaces so
    // each hit stays one line of four fields.
    for (const SearchHit& hit : hits)
        out << entries[hit.flipchart] << '\t' << hit.card + 1 << '\t' << oneLine(hit.cardTitle) << '\t'
            << oneLine(hit.line) << '\n';
    // Exit status 1 means nothing was found.
    return hits.isEmpty() ? 1 : 0;
}

// The PDF "Export Flipchart to PDF..." writes, with the dialog's defaults.
int exportPdf(const QString& file, const QString& output, bool white, QTextStream& err)
{
    try {
        const FlipchartData data = FlipchartData::readFile(file);
        // The pointers point into data.Cards, which stays alive until the write below returns.
        QList<const TCard*> cards;
        for (const TCard& card : data.Cards)
            cards << &card;
        const TColor color = data.Appearance.cardColorIsDefault() ? OrvaColors::clWhite : data.Appearance.cardColor;
        // Clip art is looked up in a "ClipArt" folder beside the chart. The last argument is true
        // unless --white was given.
        const QStringList problems = FlipchartPdf::write(output, data.Title, cards,
                                                         QFileInfo(file).dir().filePath(QStringLiteral("ClipArt")),
                                                         color, !white);
        // Problems the writer reports go to standard error, but the export still exits 0.
        for (const QString& problem : problems)
            err << "orva-tool: " << problem << "\n";
        return 0;
    } catch (const std::exception& e) {
        err << "orva-tool: " << QString::fromUtf8(e.what()) << "\n";
        return 2;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Only export draws, and it needs fonts: a GUI application, offscreen
    // unless told otherwise, since a command-line tool has no window.
    const bool drawing = argc > 1 && qstrcmp(argv[1], "export") == 0;
    // The platform must be set before the QGuiApplication is built, since Qt picks it then; a
    // QT_QPA_PLATFORM already set is kept.
    if (drawing && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = drawing ? std::make_unique<QGuiApplication>(argc, argv)
                                                    : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& application = *app;
    QTextStream out(stdout);
    QTextStream err(stderr);
    // The first argument, the program's own name, is dropped.
    const QStringList args = application.arguments().mid(1);
    if (args.isEmpty())
        return usage(err);

    const QString& command = args[0];
    // Each command matches only with its exact argument count; anything else falls through to
    // usage and status 2.
    if (command == u"check" && args.size() <= 2)
        return check(args.size() == 2 ? args[1] : QStringLiteral("."), out, err);
    if (command == u"digest" && args.size() == 2) {
        out << PasswordDigest(args[1]) << "\n";
        return 0;
    }
    if (command == u"rtf2txt" && args.size() == 2)
        return rtfToText(args[1], out, err);
    if (command == u"rtf2rtf" && args.size() == 2)
        return rtfToRtf(args[1], out, err);
    if (command == u"merge" && args.size() == 5)
        return merge(args.mid(1), out, err);
    // "--white" is accepted only as the fourth argument.
    if (command == u"export" && (args.size() == 3 || (args.size() == 4 && args[3] == u"--white")))
        return exportPdf(args[1], args[2], args.size() == 4, err);
    // Every word after the directory is joined with spaces into one query.
    if (command == u"find" && args.size() >= 3)
        return find(args[1], args.mid(2).join(u' '), out, err);
    if (command == u"key" && args.size() == 3) {
        out << FlipchartKey::compute(args[1], args[2]) << "\n";
        return 0;
    }
    return usage(err);
}
