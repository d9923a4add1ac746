#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// The small note kept beside a flipchart while it is in edit mode here,
// ".Safety.xml.editing" beside "Safety.xml", saying who edits it where
// since when, so that another machine can say so before its user starts
// editing too. It is hidden and matches no "*.xml" listing, so no reader of
// flipcharts ever takes it for one. The program rewrites it every minute
// while editing; a note left by a program that ended without removing it
// (a crash, a power cut) expires: at once on the machine that wrote it,
// once its process is gone, and elsewhere when it was not rewritten for
// ExpiryMinutes.
struct EditNote {
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime since; // UTC
    QDateTime touched; // when the note was last written (the file's time)

    static constexpr int RefreshSeconds = 60;
    static constexpr int ExpiryMinutes = 10;

    // The note of this process, starting now.
    static EditNote ours();
    static QString pathFor(const QString& flipchartPath);
    // Whether a file name is an edit note's.
    static bool isNoteName(const QString& fileName);

    // The note beside the flipchart, if there is a readable one.
    static std::optional<EditNote> readFor(const QString& flipchartPath);
    static std::optional<EditNote> readNote(const QString& notePath);
    // Writes (or rewrites) the note; never through a link planted in its
    // place. Throws OrvaError when it cannot be written.
    void writeFor(const QString& flipchartPath) const;
    // Removes the note beside the flipchart when it is this process's.
    static void removeOursFor(const QString& flipchartPath);

    bool isOurs() const;
    // Still standing for a program at work: not expired, and on this machine
    // its process still running.
    bool isFresh(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;

    // "Being edited by user on host since time", for the user.
    QString warning() const;
};
