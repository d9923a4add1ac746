#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Why a flipchart would not show: the answer to the commonest question about
// a data directory.
struct FlipchartVerdict {
    QString fileName;
    bool valid = false;
    QString reason; // empty when valid
};

namespace FlipchartCheck {

// Reads only a regular file (links resolved) no larger than a flipchart may
// be: a named pipe, a device or a file that is too large gets a verdict of
// its own and never stops the check.
FlipchartVerdict checkFile(const QString& path);

// One verdict per "*.xml" entry of the directory, in the order the program
// opens them.
QList<FlipchartVerdict> checkDirectory(const QString& directory);

// The same, each verdict handed on as soon as it is made.
void checkDirectory(const QString& directory,
                    const std::function<void(const FlipchartVerdict&)>& report);

} // namespace FlipchartCheck
