/*
 * Sorts each "*.xml" entry of a data directory into valid or invalid, with a reason a user can act
 * on. checkFile first turns away directories, then reads the file through FlipchartData::readFile
 * and turns each kind of read failure into its own reason. Only after a successful read does it
 * check for cards and then for a key matching the path and title. Both checkDirectory overloads
 * walk DirUtils::flipchartEntries in its order: the callback one hands on each verdict as it is
 * made, and the list one collects them through it.
 */
#include "tools/FlipchartCheck.h"

#include "app/DirUtils.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "platform/RegularFile.h"
#include "platform/XmlDocument.h"

#include <QDir>
#include <QFileInfo>

FlipchartVerdict FlipchartCheck::checkFile(const QString& path)
{
    FlipchartVerdict verdict;
    verdict.fileName = QFileInfo(path).fileName();
    // A directory is answered before any read is tried, so a directory named "Dir.xml" gets its
    // own reason rather than a read error.
    if (QFileInfo(path).isDir()) {
        verdict.reason = QStringLiteral("a directory, not a file");
        return verdict;
    }
    FlipchartData data;
    try {
        data = FlipchartData::readFile(path);
    } catch (const XmlParseError& e) {
        verdict.reason = e.line() > 0 ? e.message() : QStringLiteral("not readable XML: ") + e.reason();
        return verdict;
    } catch (const FileReadError& e) {
        verdict.reason = QStringLiteral("cannot be read: ") + e.reason();
        return verdict;
    } catch (const OrvaError& e) {
        verdict.reason = e.message();
        return verdict;
    }
    // Cards are checked before the key, so a chart with no card says "holds no card" whatever its
    // key.
    if (data.Cards.isEmpty()) {
        verdict.reason = QStringLiteral("holds no card");
    } else if (data.Key != FlipchartKey::compute(path, data.Title)) {
        verdict.reason = QStringLiteral("its key does not match its file name and title \"%1\" "
                                        "(renamed, or title edited outside the program?)")
                             .arg(data.Title);
    } else {
        verdict.valid = true;
    }
    return verdict;
}

QList<FlipchartVerdict> FlipchartCheck::checkDirectory(const QString& directory)
{
    QList<FlipchartVerdict> verdicts;
    checkDirectory(directory, [&](const FlipchartVerdict& verdict) { verdicts.append(verdict); });
    return verdicts;
}

void FlipchartCheck::checkDirectory(const QString& directory,
                                    const std::function<void(const FlipchartVerdict&)>& report)
{
    const QDir dir(directory);
    for (const QString& name : DirUtils::flipchartEntries(directory))
        report(checkFile(dir.filePath(name)));
}
