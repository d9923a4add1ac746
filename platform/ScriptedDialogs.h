#pragma once

#include "platform/OrvaDialogs.h"

#include <QList>
#include <QQueue>

// Dialogs for tests: records every message and answers from queues, so no
// test ever blocks on a modal window. A message without a queued answer gets
// the safe one (Ok when it is the only button, else Cancel, or No without
// Cancel); an open-file request without one is cancelled.
class ScriptedDialogs : public OrvaDialogs {
public:
    struct Message {
        MessageKind kind;
        QString title;
        QString text;
        MessageButtons buttons;
    };

    QList<Message> messages;
    QList<OpenFileRequest> openFileRequests;
    QQueue<MessageAnswer> answers;
    QQueue<std::optional<QString>> openFileAnswers;
    QList<QColor> colorRequests;
    QQueue<std::optional<QColor>> colorAnswers;
    QList<FontChoice> fontRequests;
    QQueue<std::optional<FontChoice>> fontAnswers;
    QList<std::vector<VersionConflict>> versionRequests;
    // Unanswered, the versions are not chosen (Cancel): nothing is written.
    QQueue<std::optional<std::vector<VersionConflict::Choice>>> versionAnswers;

    MessageAnswer message(MessageKind kind, const QString& text, MessageButtons buttons) override;
    std::optional<QString> openFile(const OpenFileRequest& request) override;
    std::optional<QColor> chooseColor(const QColor& initial) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<std::vector<VersionConflict::Choice>>
    chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts) override;
};
