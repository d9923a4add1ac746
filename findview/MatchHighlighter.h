#pragma once

#include <QStringList>

class QTextEdit;

// Shows in a card's text where a query matched.
namespace MatchHighlighter {

// Marks every place where a word of the query (folded, as the index holds
// it) begins a word of the editor's text, and puts the caret at the first
// of them on or after the given line of plain text (the first one of all
// when there is none there), scrolled into view. Nothing is selected, so
// typing in edit mode replaces nothing. Returns how many places are marked.
int highlight(QTextEdit& editor, const QStringList& foldedWords, int line);

} // namespace MatchHighlighter
