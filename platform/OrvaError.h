#pragma once

#include <QString>
#include <stdexcept>

// The program's errors. The message is what the user reads in the exception
// report, so it names the file or value concerned and what went wrong.
class OrvaError : public std::runtime_error {
public:
    explicit OrvaError(const QString& message);

    QString message() const;
};
