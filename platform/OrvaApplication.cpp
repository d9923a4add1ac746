/*
 * Once a handler is set, notify hands any exception from event delivery to it and reports that
 * event as unhandled.
 */
#include "platform/OrvaApplication.h"

#include <exception>

OrvaApplication::OrvaApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool OrvaApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_handler)
        return QApplication::notify(receiver, event);
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        m_handler(QString::fromUtf8(e.what()));
    } catch (...) {
        m_handler(QStringLiteral("unknown error"));
    }
    return false;
}
