/*
 * Computes a flipchart's key by passing the ASCII-lower-cased file name, followed by the title, to
 * PasswordDigest.
 */
#include "flipchart/FlipchartKey.h"

#include "passwords/Passwords.h"

#include <QFileInfo>

QString FlipchartKey::asciiLower(const QString& text)
{
    QString lower = text;
    // Letters outside A to Z keep their case.
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return lower;
}

QString FlipchartKey::compute(const QString& filePath, const QString& title)
{
    return PasswordDigest(asciiLower(QFileInfo(filePath).fileName()) + title);
}
