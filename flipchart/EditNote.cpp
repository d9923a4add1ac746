/*
 * Reads, writes and judges the hidden edit notes: small key=value text files holding user, host,
 * pid and start time. Writing goes through AtomicFile. Reading keeps only small notes that carry a
 * host and a valid start, and takes their refresh time from the file's modification time.
 * Freshness combines that age with a check that the writing process still runs, for notes of this
 * machine.
 */
#include "flipchart/EditNote.h"

#include "platform/AtomicFile.h"
#include "platform/FileIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <pwd.h>
#include <unistd.h>

namespace {

// A note is a few short lines; anything larger is not one of ours.
constexpr qint64 MaxNoteSize = 4096;

// Tries USER, then LOGNAME, then the password database for the real user id; an empty variable
// counts as unset.
QString userName()
{
    for (const char* variable : {"USER", "LOGNAME"})
        if (const QString name = qEnvironmentVariable(variable); !name.isEmpty())
            return name;
    if (const passwd* entry = ::getpwuid(::getuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QStringLiteral("someone");
}

// Whether the process runs: a process killed a moment ago may stay a zombie
// until its parent collects it, and a zombie edits nothing.
bool processRuns(qint64 pid)
{
    // Signal 0 only checks existence. EPERM means the process exists but belongs to another user,
    // so only other errors say it is gone.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // When /proc cannot be read there is no state to check, so a process that exists counts as
    // running.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "pid (name) S ...": the state follows the last ')'.
    const QByteArray line = stat.readLine();
    // The name may itself hold ')' or blanks, hence the last one: "1 (a) b) Z 0" gives end 7 and
    // state 'Z'. A line too short to hold a state counts as running.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || end + 2 >= line.size() || line[end + 2] != 'Z';
}

} // namespace

EditNote EditNote::ours()
{
    EditNote note;
    note.user = userName();
    note.host = QSysInfo::machineHostName();
    note.pid = QCoreApplication::applicationPid();
    note.since = QDateTime::currentDateTimeUtc();
    note.touched = note.since;
    return note;
}

QString EditNote::pathFor(const QString& flipchartPath)
{
    const QFileInfo file(flipchartPath);
    return file.dir().filePath(u'.' + file.fileName() + QStringLiteral(".editing"));
}

bool EditNote::isNoteName(const QString& fileName)
{
    return fileName.startsWith(u'.') && fileName.endsWith(QStringLiteral(".editing"), Qt::CaseInsensitive);
}

std::optional<EditNote> EditNote::readFor(const QString& flipchartPath)
{
    return readNote(pathFor(flipchartPath));
}

std::optional<EditNote> EditNote::readNote(const QString& notePath)
{
    QFile file(notePath);
    const QFileInfo info(notePath);
    if (!info.isFile() || info.size() > MaxNoteSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    EditNote note;
    // Unknown keys are skipped, a repeated key keeps its last value, and a pid that is not a
    // number reads as 0.
    for (const QString& line : QString::fromUtf8(file.read(MaxNoteSize)).split(u'\n')) {
        const QString key = line.section(u'=', 0, 0);
        const QString value = line.section(u'=', 1).trimmed();
        if (key == u"user")
            note.user = value;
        else if (key == u"host")
            note.host = value;
        else if (key == u"pid")
            note.pid = value.toLongLong();
        else if (key == u"since")
            note.since = QDateTime::fromString(value, Qt::ISODate);
    }
    if (note.host.isEmpty() || !note.since.isValid())
        return std::nullopt;
    // The time comes from the file, not its text, so a note rewritten with the same text still
    // counts as refreshed.
    note.touched = info.lastModified().toUTC();
    return note;
}

void EditNote::writeFor(const QString& flipchartPath) const
{
    const QByteArray bytes = QStringLiteral("user=%1\nhost=%2\npid=%3\nsince=%4\n")
                                 .arg(user, host)
                                 .arg(pid)
                                 .arg(since.toUTC().toString(Qt::ISODate))
                                 .toUtf8();
    // Expecting no link: a link planted where the note goes is refused.
    AtomicFile::write(pathFor(flipchartPath), bytes, QStringLiteral("edit note"), FileIdentity());
}

void EditNote::removeOursFor(const QString& flipchartPath)
{
    const std::optional<EditNote> note = readFor(flipchartPath);
    if (note && note->isOurs())
        QFile::remove(pathFor(flipchartPath));
}

bool EditNote::isOurs() const
{
    return host == QSysInfo::machineHostName() && pid == QCoreApplication::applicationPid();
}

bool EditNote::isFresh(const QDateTime& now) const
{
    // A note untouched for more than 600 seconds is stale, wherever it was written.
    if (touched.secsTo(now) > ExpiryMinutes * 60)
        return false;
    // A pid of 0 or below gives no process to look for, so only the age decides.
    if (host == QSysInfo::machineHostName() && pid > 0)
        return processRuns(pid);
    return true;
}

QString EditNote::warning() const
{
    const QDateTime local = since.toLocalTime();
    // Today's notes show only the time, older ones the date too.
    const QString time = local.date() == QDate::currentDate() ? local.toString(QStringLiteral("HH:mm"))
                                                              : local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return QStringLiteral("Being edited by %1 on %2 since %3").arg(user, host, time);
}
