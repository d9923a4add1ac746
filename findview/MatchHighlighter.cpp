/*
 * Walks the editor's blocks and splits each at line separators, so that lines are counted as plain
 * text counts them. In each line it asks TextFolding for every word start of every folded word.
 * Each match becomes an extra selection in one shared format. The earliest match on or after the
 * requested line becomes the caret; when there is none, the earliest match of all does.
 */
#include "findview/MatchHighlighter.h"

#include "search/TextFolding.h"

#include <QTextBlock>
#include <QTextEdit>

int MatchHighlighter::highlight(QTextEdit& editor, const QStringList& foldedWords, int line)
{
    QTextCharFormat marked;
    marked.setBackground(QColor(255, 213, 79));
    marked.setForeground(Qt::black);

    QList<QTextEdit::ExtraSelection> selections;
    int caret = -1;
    int firstMatch = -1;
    int lineNumber = 0;
    for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next()) {
        // Plain text starts a line at every paragraph and every line break.
        const QStringList lines = block.text().split(QChar::LineSeparator);
        qsizetype offset = 0;
        for (const QString& text : lines) {
            for (const QString& word : foldedWords) {
                for (TextFolding::Match match = TextFolding::findWordStart(text, word); match.start >= 0;
                     match = TextFolding::findWordStart(text, word, match.start + match.length)) {
                    const int position = block.position() + int(offset + match.start);
                    QTextCursor cursor(editor.document());
                    cursor.setPosition(position);
                    cursor.setPosition(position + int(match.length), QTextCursor::KeepAnchor);
                    selections.append({cursor, marked});
                    // Words are searched one after another, so positions do not arrive in order;
                    // the smallest is kept.
                    if (firstMatch < 0 || position < firstMatch)
                        firstMatch = position;
                    if (lineNumber >= line && (caret < 0 || position < caret))
                        caret = position;
                }
            }
            offset += text.size() + 1;
            ++lineNumber;
        }
    }
    editor.setExtraSelections(selections);
    if (caret < 0)
        caret = firstMatch;
    if (caret >= 0) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(caret);
        editor.setTextCursor(cursor);
        editor.ensureCursorVisible();
    }
    return int(selections.size());
}
