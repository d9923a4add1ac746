#pragma once

#include <QFont>
#include <QString>
#include <QTextOption>

class QTextDocument;

// Card text in and out of the editor's document. Card content is RTF as the
// Windows rich-edit control writes it; content that is not RTF is plain text.
namespace RichText {

// The card editor's default font, which plain-text content takes:
// "MS Sans Serif" (or the platform's substitute), 16 pixels high.
QFont defaultCardFont();

// Replaces what the document holds with the content: RTF when it is RTF (read
// as far as it goes when broken), else plain text in the document's default
// font, where every CR, LF or CR LF starts a paragraph.
void load(QTextDocument& document, const QString& content);

// How a card holding this document wraps its lines. Qt looks for a word
// boundary across the whole of a word before it breaks it anywhere, which
// grows with the square of the word's length: a card with a word longer than
// any language has (2,000 characters) breaks its lines anywhere, every other
// card at word boundaries.
QTextOption::WrapMode wrapModeFor(const QTextDocument& document);

// The content's text without building a document.
QString toPlainText(const QString& content);

// The document as RTF, in the form the Windows rich-edit control writes.
QString toRtf(const QTextDocument& document);

} // namespace RichText
