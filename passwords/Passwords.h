#pragma once

#include "passwords/SHA1.h"

#include <QByteArray>
#include <QString>

// The bytes a text is hashed as: Windows-1252 when every character has a byte
// there (every existing file and password was made that way), else UTF-8.
QByteArray passwordBytes(QStringView text);

Sha1::Digest Sha1OfString(QByteArrayView bytes);

// Empty for an empty text; otherwise the 28-character digest of the text
// trimmed of characters up to U+0020 at both ends.
QString PasswordDigest(const QString& text);
