#pragma once

#include <QApplication>
#include <functional>

// The application object. An exception that escapes an event handler is
// caught here and handed to the installed handler, which reports it; the
// interrupted operation is abandoned and the program goes on with the next
// event. Without a handler the exception is not caught.
class OrvaApplication : public QApplication {
    Q_OBJECT

public:
    using ExceptionHandler = std::function<void(const QString& message)>;

    OrvaApplication(int& argc, char** argv);

    void setExceptionHandler(ExceptionHandler handler) { m_handler = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ExceptionHandler m_handler;
};
