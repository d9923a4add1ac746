#pragma once

#include <QStringView>

// The text without the characters up to U+0020 (blanks and every control
// character) at either end: the trimming that passwords, keys and titles
// have always had, wider than whitespace trimming. A view: no copy is made.
QStringView trimmedControls(QStringView text);
