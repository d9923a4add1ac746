#pragma once

#include <QString>
#include <QStringList>

// Why a flipchart would not show: the answer to the commonest question about
// a data directory.
struct FlipchartVerdict {
    QString fileName;
    bool valid = false;
    QString reason; // empty when valid
};

namespace FlipchartCheck {

FlipchartVerdict checkFile(const QString& path);

// One verdict per "*.xml" entry of the directory, in the order the program
// opens them.
QList<FlipchartVerdict> checkDirectory(const QString& directory);

} // namespace FlipchartCheck
