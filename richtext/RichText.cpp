#include "richtext/RichText.h"

#include "richtext/RtfDocumentSink.h"
#include "richtext/RtfTextSink.h"
#include "richtext/RtfWriter.h"

#include <QTextDocument>

namespace {

QString normalisedLineEnds(QString text)
{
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
