/*
 * Turns card content, stored either as RTF or as plain text, into a QTextDocument or plain text,
 * and a document back into RTF. It chooses the path with RtfReader::isRtf and normalises line ends
 * in plain text.
 */
#include "richtext/RichText.h"

#include <QTextBlock>

#include "richtext/RtfDocumentSink.h"
#include "richtext/RtfTextSink.h"
#include "richtext/RtfWriter.h"

#include <QTextDocument>

namespace {

QString normalisedLineEnds(QString text)
{
    // CRLF is replaced first, so each pair becomes one newline rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QFont RichText::defaultCardFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(16);
    return font;
}

void RichText::load(QTextDocument& document, const QString& content)
{
    // Undo is off while loading, so the load is not recorded as an undoable edit; the earlier
    // setting is restored afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    if (RtfReader::isRtf(content)) {
        document.clear();
        RtfDocumentSink sink(document);
        RtfReader::read(content, sink);
    } else {
        document.setPlainText(normalisedLineEnds(content));
    }
    document.setUndoRedoEnabled(undo);
}

// Finds the longest run of non-space characters. A block no longer than the current longest is
// skipped, since it cannot hold a longer run. A run over 2000, such as 2001 letters with no space,
// returns WrapAnywhere at once.
QTextOption::WrapMode RichText::wrapModeFor(const QTextDocument& document)
{
    constexpr qsizetype LongWord = 2000;
    qsizetype longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.size() <= longest)
            continue;
        qsizetype run = 0;
        for (const QChar c : text) {
            run = c.isSpace() ? 0 : run + 1;
            longest = qMax(longest, run);
        }
        if (longest > LongWord)
            return QTextOption::WrapAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

QString RichText::toPlainText(const QString& content)
{
    if (!RtfReader::isRtf(content))
        return normalisedLineEnds(content);
    RtfTextSink sink;
    RtfReader::read(content, sink);
    return sink.text();
}

QString RichText::toRtf(const QTextDocument& document)
{
    return RtfWriter::write(document);
}
