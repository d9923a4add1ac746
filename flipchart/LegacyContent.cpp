#include "flipchart/LegacyContent.h"

#include "flipchart/OrvaClasses.h"
#include "platform/TextRules.h"
#include "richtext/RtfWriter.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

// The steps below keep the old conversion's quirks on purpose: "contains"
// tests match letter case exactly while the replacements ignore it, so an
// upper-case tag goes only when a lower-case one sits beside it. Cards were
// written and checked against that behaviour.

namespace {

const QString& legacyFace()
{
    static const QString face = QStringLiteral("MS Sans Serif");
    return face;
}

constexpr int kLegacyPointSize = 10;

// Every replacement shortens the text, so these loops end.
void replaceWhileContained(QString& text, const QString& pattern, const QString& with)
{
    while (text.contains(pattern))
        text.replace(pattern, with, Qt::CaseInsensitive);
}

void removeBackground(QString& text, TCard& card)
{
    const QString opening = QStringLiteral("<p background=\"");
    const qsizetype at = text.indexOf(opening);
    if (at < 0)
        return;
    card.Changed = true;
    const QString rest = text.mid(at + opening.size());
    const qsizetype end = rest.indexOf(QStringLiteral("\">"));
    const QString value = end < 0 ? QString() : rest.left(end);
    text.replace(opening + value + QStringLiteral("\">"), QStringLiteral("<p>"),
                 Qt::CaseInsensitive);
}

// Only the first picture tag is read; the card has one clip art.
void takeImage(QString& text, TCard& card)
{
    const QString opening = QStringLiteral("<img ");
    const qsizetype at = text.indexOf(opening);
    if (at < 0)
        return;
    const QString rest = text.mid(at + opening.size());
    const qsizetype end = rest.indexOf(QStringLiteral("\">"));
    const QString value = end < 0 ? QString() : rest.left(end + 1); // with the closing quote
    text.replace(opening + value + u'>', QString(), Qt::CaseInsensitive);

    const QString source = QStringLiteral("src=\"");
    const qsizetype sourceAt = value.indexOf(source);
    if (sourceAt >= 0) {
        const qsizetype nameAt = sourceAt + source.size();
        const qsizetype quote = value.indexOf(u'"', nameAt);
        card.ClipArt = value.mid(nameAt, quote < 0 ? -1 : quote - nameAt);
    }
    card.Changed = true;
}


// Plain text into the document: CR, LF and CR LF each start a paragraph.
void loadPlainText(QTextDocument& document, const QString& text)
{
    QTextCharFormat format;
    format.setFontFamilies({legacyFace()});
    QTextCursor cursor(&document);
    cursor.setBlockCharFormat(format);

    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool atEnd = i == text.size();
        const QChar c = atEnd ? QChar() : text.at(i);
        if (!atEnd && c != u'\r' && c != u'\n')
            continue;
        if (lineStart > 0)
            cursor.insertBlock(QTextBlockFormat(), format);
        cursor.insertText(text.mid(lineStart, i - lineStart), format);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        lineStart = i + 1;
    }
}

} // namespace

namespace LegacyContent {

std::unique_ptr<QTextDocument> toDocument(const QString& markup, TCard& card)
{
    QString text = markup;
    removeBackground(text, card);
    takeImage(text, card);

    const QString lf = QStringLiteral("\n");
    const QString space = QStringLiteral(" ");
    const QString paragraph = QStringLiteral("<p>");
    replaceWhileContained(text, lf + space, lf);
    replaceWhileContained(text, space + lf, lf);
    replaceWhileContained(text, lf, space);
    replaceWhileContained(text, paragraph + space, paragraph);
    replaceWhileContained(text, space + paragraph, paragraph);

    replaceWhileContained(text, QStringLiteral("&amp;"), QStringLiteral("&"));
    replaceWhileContained(text, QStringLiteral("&quot;"), QStringLiteral("\""));

    replaceWhileContained(text, paragraph, QString());
    replaceWhileContained(text, QStringLiteral("</p>"), QStringLiteral("\n\n"));

    // A closing </p> would otherwise leave an empty paragraph at the end.
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);

    text = trimmedControls(text).toString();
    if (markup != text)
        card.Changed = true;

    auto document = std::make_unique<QTextDocument>();
    // An empty card still writes its font; give it the face and size of the text.
    document->setDefaultFont(QFont(legacyFace(), kLegacyPointSize));
    loadPlainText(*document, text);

    ApplyStyleTags(*document, QStringLiteral("<b>"), QStringLiteral("</b>"), Style::Bold);
    ApplyStyleTags(*document, QStringLiteral("<i>"), QStringLiteral("</i>"), Style::Italic);
    ApplyStyleTags(*document, QStringLiteral("<u>"), QStringLiteral("</u>"), Style::Underline);

    QTextCharFormat size;
    size.setFontPointSize(kLegacyPointSize);
    QTextCursor all(document.get());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(size);
    return document;
}

void ConvertLegacyContent(TCard& card)
{
    const std::unique_ptr<QTextDocument> document = toDocument(card.Content, card);
    card.Content = RtfWriter::write(*document);
}

void ApplyStyleTags(QTextDocument& document, const QString& openTag, const QString& closeTag,
                    Style style)
{
    QTextCharFormat styled;
    switch (style) {
    case Style::Bold: styled.setFontWeight(QFont::Bold); break;
    case Style::Italic: styled.setFontItalic(true); break;
    case Style::Underline: styled.setFontUnderline(true); break;
    }

    // Default find flags: letter case is ignored.
    QTextCursor opening = document.find(openTag, 0);
    while (!opening.isNull()) {
        QTextCursor closing = document.find(closeTag, opening.selectionStart());
        if (!closing.isNull()) {
            // The opening tag is styled too; it goes a moment later anyway.
            QTextCursor range(&document);
            range.setPosition(opening.selectionStart());
            range.setPosition(closing.selectionStart(), QTextCursor::KeepAnchor);
            range.mergeCharFormat(styled);
            closing.removeSelectedText();
        }
        opening.removeSelectedText();
        // The old conversion looked again from the second character on, so a
        // tag left at the very start stays as text.
        opening = document.find(openTag, 1);
    }
}

} // namespace LegacyContent
