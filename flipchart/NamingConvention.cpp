/*
 * Turns a file name with a "+" into a new name (the part before the first "+" plus the extension)
 * and a title (the rest), refusing a new name that would no longer be listed.
 */
#include "flipchart/NamingConvention.h"

#include "platform/TextRules.h"

NamingConvention::Rename NamingConvention::forFileName(const QString& fileName)
{
    Rename rename;
    const qsizetype plus = fileName.indexOf(u'+');
    if (plus < 0)
        return rename;
    rename.applies = true;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The extension counts only when the last dot comes after the "+": "A.b+c" gives extension "",
    // title "c", new name "A.b".
    const QString extension = dot > plus ? fileName.mid(dot) : QString();
    const QString title = dot > plus ? fileName.mid(plus + 1, dot - plus - 1) : fileName.mid(plus + 1);
    // If trimmedControls leaves nothing, title stays empty and the flipchart keeps its title.
    if (!trimmedControls(title).isEmpty())
        rename.title = title;

    const QString renamed = fileName.left(plus) + extension;
    if (isListedName(renamed)) {
        rename.fileName = renamed;
    } else {
        rename.problem = QStringLiteral("%1 keeps its name: renamed after the \"+\" convention it "
                                        "would be \"%2\", a name no flipchart is read from.")
                             .arg(fileName, renamed);
    }
    return rename;
}

bool NamingConvention::isListedName(const QString& fileName)
{
    static const QString extension = QStringLiteral(".xml");
    // A name of only ".xml" fails both the length and the leading-dot test.
    return fileName.size() > extension.size() && !fileName.startsWith(u'.')
           && fileName.endsWith(extension, Qt::CaseInsensitive) && !fileName.contains(u'/');
}
