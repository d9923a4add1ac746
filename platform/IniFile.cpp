#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/OrvaError.h"

#include <QFile>

#include <optional>

namespace {

// A CR counts as a blank so that a stray one, left in a file with mixed line
// ends, does not hide a header or end up in a value.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray trimmed(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> sectionNameOf(const QByteArray& line)
{
    // The name runs up to the first "]"; what follows it (a comment, say)
    // is not part of the header, as the profile API reads it.
    const QByteArray t = trimmed(line);
    const qsizetype close = t.indexOf(']');
    if (!t.startsWith('[') || close < 0)
        return std::nullopt;
    return QString::fromUtf8(trimmed(t.mid(1, close - 1)));
}

// The key as written in the file; nothing for comments and lines without "=".
std::optional<QByteArray> keyOf(const QByteArray& line)
{
    const QByteArray t = trimmed(line);
    const qsizetype equals = t.indexOf('=');
    if (equals < 0 || t.startsWith(';'))
        return std::nullopt;
    return trimmed(t.left(equals));
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// The lines of a section: its header and the index one past its last line.
struct Section {
    qsizetype header = -1;
    qsizetype end = -1;
};

// Only the first section of a name counts, as with the Windows profile API.
Section findSection(const QList<QByteArray>& lines, const QString& name)
{
    Section section;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> found = sectionNameOf(lines[i]);
        if (!found)
            continue;
        if (section.header >= 0) {
            section.end = i;
            return section;
        }
        if (sameName(*found, name))
            section.header = i;
    }
    section.end = lines.size();
    return section;
}

qsizetype findKey(const QList<QByteArray>& lines, const Section& section, const QString& key)
{
    for (qsizetype i = section.header + 1; i < section.end; ++i) {
        const std::optional<QByteArray> found = keyOf(lines[i]);
        if (found && sameName(QString::fromUtf8(*found), key))
            return i;
    }
    return -1;
}

} // namespace

IniFile::IniFile(const QString& path)
    : m_path(path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that is there but cannot be read must not be replaced by one
        // holding only the key we write.
        m_unreadable = file.exists();
        m_readError = file.errorString();
        return;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_unreadable = true;
        m_readError = file.errorString();
        return;
    }
    if (data.isEmpty())
        return;

    m_endsWithLineEnd = data.endsWith('\n');
    m_lines = data.split('\n');
    if (m_endsWithLineEnd)
        m_lines.removeLast(); // the empty piece after the last line end

    // CRLF only when every line end is one; in a mixed file the stray CRs stay
    // in their lines, so every line is still written back as it was read.
    const qsizetype lineEnds = data.count('\n');
    if (data.count("\r\n") == lineEnds) {
        m_lineEnd = "\r\n";
        for (qsizetype i = 0; i < lineEnds; ++i)
            m_lines[i].chop(1);
    }
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const Section found = findSection(m_lines, section);
    if (found.header < 0)
        return defaultValue;
    const qsizetype index = findKey(m_lines, found, key);
    if (index < 0)
        return defaultValue;

    const QByteArray& line = m_lines[index];
    QByteArray value = trimmed(line.mid(line.indexOf('=') + 1));
    // Windows drops one pair of enclosing quotes, which lets a value keep its
    // outer blanks.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    // Non-null even when empty: a key present with no value is not a missing key.
    return QString::fromUtf8(value.isNull() ? QByteArray("") : value);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Each entry is one line; a line break would cut the value and make the
    // rest of it a line of its own.
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw OrvaError(QStringLiteral("Cannot write the settings file %1: the value of %2 "
                                       "contains a line break")
                            .arg(m_path, key));
    if (m_unreadable)
        throw OrvaError(QStringLiteral("Cannot write the settings file %1: it cannot be read (%2)")
                            .arg(m_path, m_readError));

    // Edit a copy so that this object still matches the file when saving fails.
    QList<QByteArray> lines = m_lines;
    const QByteArray newValue = value.toUtf8();
    const Section found = findSection(lines, section);
    const qsizetype index = found.header >= 0 ? findKey(lines, found, key) : -1;
    if (index >= 0) {
        QByteArray& line = lines[index];
        const bool strayCr = line.endsWith('\r');
        line = *keyOf(line) + '=' + newValue;
        if (strayCr)
            line += '\r';
    } else if (found.header >= 0) {
        // After the section's last entry or comment, leaving the blank lines
        // that set it apart from the next section where they are.
        qsizetype at = found.end;
        while (at > found.header + 1 && trimmed(lines[at - 1]).isEmpty())
            --at;
        lines.insert(at, key.toUtf8() + '=' + newValue);
    } else {
        if (!lines.isEmpty() && !trimmed(lines.last()).isEmpty())
            lines.append(QByteArray());
        lines.append('[' + section.toUtf8() + ']');
        lines.append(key.toUtf8() + '=' + newValue);
    }

    QByteArray data = lines.join(m_lineEnd);
    if (m_endsWithLineEnd)
        data += m_lineEnd;

    // Written whole to a temporary file and renamed over the old one, so a
    // crash or a full disk never leaves a half-written settings file.
    AtomicFile::write(m_path, data, QStringLiteral("settings file"));
    m_lines = std::move(lines);
}
