#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Message boxes and common dialogs, behind one interface so that windows get
// it handed in: the program uses Qt's dialogs, tests a scripted stand-in that
// records every message and answers from a queue.

enum class MessageKind {
    Warning,      // captioned "Warning"
    Error,        // captioned "Error"
    Confirmation, // captioned "Confirm", question-mark icon
    Plain         // captioned with the application title, no icon
};

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

enum class MessageAnswer { Ok, Cancel, Yes, No };

struct OpenFileRequest {
    QString title;
    QString initialDirectory;
    QString fileName;         // the file-name field's initial text
    QString filter;           // "Description|pattern;pattern|Description|pattern"
    QString defaultExtension; // appended to a typed name without extension
    // When given, the dialog previews the selected file with what this
    // returns for it (a null image: nothing to show).
    std::function<QImage(const QString& path)> preview;
};

// A font with the colour its text is drawn in.
struct FontChoice {
    QFont font;
    QColor color;
};

// One thing two versions of a document hold differently, for the user to
// settle: what it is, and each version as text ("mine" is this machine's).
struct VersionConflict {
    QString heading;
    QString mine;
    QString theirs;
    bool canKeepBoth = false; // both versions can stand side by side
    // The choice offered first: the one that loses nothing.
    enum class Choice { Mine, Theirs, Both } preferred = Choice::Mine;
};

class OrvaDialogs {
public:
    virtual ~OrvaDialogs() = default;

    // Closing a box without pressing a button answers Cancel (or No where
    // there is no Cancel, or Ok where Ok is the only button).
    virtual MessageAnswer message(MessageKind kind, const QString& text,
                                  MessageButtons buttons) = 0;

    // The chosen file's absolute path, or nothing when the user cancelled.
    virtual std::optional<QString> openFile(const OpenFileRequest& request) = 0;

    // The colour chosen, starting from initial, or nothing when the user cancelled.
    virtual std::optional<QColor> chooseColor(const QColor& initial) = 0;

    // The font and colour chosen, starting from initial, or nothing when the
    // user cancelled.
    virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;

    // One choice per conflict, or nothing when the user cancelled. text says
    // what happened and what the choices mean.
    virtual std::optional<std::vector<VersionConflict::Choice>>
    chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts) = 0;

    // The program's report of an error: "ORVA Exception: " and the message in
    // a plain box with an OK button.
    void reportException(const QString& message);

    // Runs a command that a user action started. An error it raises is
    // reported as above and the command ends there, so no exception ever
    // crosses a signal connection, an event handler or a destructor. False
    // when the command failed.
    bool runCommand(const std::function<void()>& command);

    static QString titleFor(MessageKind kind);
};
