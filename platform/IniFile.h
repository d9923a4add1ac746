#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// An INI file read and written the way the Windows profile API does it:
// section and key names compare without regard to case, values are taken
// verbatim (a backslash is just a character), and writing one key changes
// only that key's line, keeping every other line (comments, unknown lines,
// order, line endings) as it was.
class IniFile {
public:
    // Reads the file at once. A missing or unreadable file reads as empty;
    // an unreadable one is never written.
    explicit IniFile(const QString& path);

    QString path() const { return m_path; }

    // The value, or defaultValue when the section or key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;

    // Sets the key and saves the file atomically, creating the file and the
    // section when missing. Throws OrvaError when the file cannot be written;
    // the file on disk is then unchanged.
    void writeString(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
    QList<QByteArray> m_lines; // without their line ends
    QByteArray m_lineEnd = "\n";
    bool m_endsWithLineEnd = true;
    bool m_unreadable = false;
    QString m_readError;
};
