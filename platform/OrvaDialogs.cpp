/*
 * Holds the shared, non-virtual parts of the dialogs interface: a caption for each message kind,
 * and the exception report that runCommand falls back on.
 */
#include "platform/OrvaDialogs.h"

#include "platform/OrvaGlobals.h"

QString OrvaDialogs::titleFor(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning:
        return QStringLiteral("Warning");
    case MessageKind::Error:
        return QStringLiteral("Error");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirm");
    case MessageKind::Plain:
        break;
    }
    // Plain, and any value outside the enum, gets the application title.
    return ApplicationTitle;
}

void OrvaDialogs::reportException(const QString& message)
{
    this->message(MessageKind::Plain, QStringLiteral("ORVA Exception: ") + message, MessageButtons::Ok);
}

bool OrvaDialogs::runCommand(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& e) {
        reportException(QString::fromUtf8(e.what()));
    } catch (...) {
        reportException(QStringLiteral("unknown error"));
    }
    // Reached only after an exception was caught and reported.
    return false;
}
