/*
 * Each override records its arguments in the matching public list, then takes the next answer from
 * the matching queue. A test therefore queues answers in the order the calls will come and
 * inspects the lists afterwards.
 */
#include "platform/ScriptedDialogs.h"

MessageAnswer ScriptedDialogs::message(MessageKind kind, const QString& text,
                                       MessageButtons buttons)
{
    // Recorded before any answer is taken, so even a message answered from the queue appears in
    // messages, with the title titleFor gives its kind.
    messages.append({kind, titleFor(kind), text, buttons});
    if (!answers.isEmpty())
        return answers.dequeue();
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

std::optional<QString> ScriptedDialogs::openFile(const OpenFileRequest& request)
{
    openFileRequests.append(request);
    // An empty queue gives nullopt, the same as a queued nullopt.
    return openFileAnswers.isEmpty() ? std::nullopt : openFileAnswers.dequeue();
}

std::optional<QColor> ScriptedDialogs::chooseColor(const QColor& initial)
{
    colorRequests.append(initial);
    return colorAnswers.isEmpty() ? std::nullopt : colorAnswers.dequeue();
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontChoice& initial)
{
    fontRequests.append(initial);
    return fontAnswers.isEmpty() ? std::nullopt : fontAnswers.dequeue();
}

std::optional<std::vector<VersionConflict::Choice>>
ScriptedDialogs::chooseVersions(const QString& /*text*/, const std::vector<VersionConflict>& conflicts)
{
    // Only the conflicts are recorded; the text is not.
    versionRequests.append(conflicts);
    return versionAnswers.isEmpty() ? std::nullopt : versionAnswers.dequeue();
}
