#pragma once

#include "richtext/RtfReader.h"

#include <QTextCursor>

class QTextDocument;

// Builds a QTextDocument from what the RTF reader reports, in the conventions
// of RichTextFormat.h: every run gets its face, size and styles explicitly, and
// every picture keeps its original bytes for the writer.
class RtfDocumentSink : public RtfSink {
public:
    explicit RtfDocumentSink(QTextDocument& document);

    void text(QStringView run, const RtfCharFormat& format) override;
    void picture(const RtfPicture& picture, const RtfCharFormat& format) override;
    void paragraphEnd(const RtfParagraphFormat& format, const RtfCharFormat& characterFormat) override;
    void documentEnd(const RtfParagraphFormat& format) override;

    // What a picture looks like in the editor: decoded when Qt can read it,
    // else a placeholder of its size. The size is in pixels at 96 dpi.
    static QImage displayImage(const RtfPicture& picture, QSize size);
    static QSize displaySize(const RtfPicture& picture);

private:
    void startPendingBlock();

    QTextDocument& m_document;
    QTextCursor m_cursor;
    bool m_blockPending = false;
    int m_pictures = 0;
};
