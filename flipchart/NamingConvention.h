#pragma once

#include <QString>

// The "+" naming convention of edit-marker mode: "Safety+Fire drill.xml" is to
// become "Safety.xml", titled "Fire drill".
namespace NamingConvention {

struct Rename {
    bool applies = false; // the name has a "+"
    QString fileName;     // the new name, empty when the file must keep its own
    QString title;        // the new title, empty when the title stays
    QString problem;      // why the file keeps its name, for the user
};

Rename forFileName(const QString& fileName);

// Whether a flipchart stored under this name is listed again at the next
// start: "*.xml" in any letter case, not hidden. The program never writes a
// flipchart under any other name, or it would vanish from the tabs.
bool isListedName(const QString& fileName);

} // namespace NamingConvention
