#pragma once

#include <QString>

// The key binds a flipchart's title to its file name: the password digest of
// the file name (no directory) lower-cased in ASCII, followed by the title.
// Renaming the file or editing the title elsewhere invalidates the key.
namespace FlipchartKey {

// Lower-cases A to Z only, as the format's key always has.
QString asciiLower(const QString& text);

QString compute(const QString& filePath, const QString& title);

} // namespace FlipchartKey
