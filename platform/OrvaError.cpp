/*
 * The message is stored as UTF-8 and decoded back by message().
 */
#include "platform/OrvaError.h"

OrvaError::OrvaError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString OrvaError::message() const
{
    return QString::fromUtf8(what());
}
