#pragma once

#include "richtext/RtfReader.h"

#include <QTextCursor>

class QTextDocument;
class QTextList;

// Builds a QTextDocument from what the RTF reader reports, in the conventions
// of RichTextFormat.h: every run gets its face, size and styles explicitly,
// every picture keeps its original bytes for the writer, and what the editor
// does not render becomes an island. The whole document is built inside one
// edit block, so that Qt lays it out once rather than once per run.
class RtfDocumentSink : public RtfSink {
public:
    // Pictures are decoded no larger than this on either side (the editor
    // scales them to their shown size), and a document decodes at most this
    // many bytes of pictures; the ones after that show as a placeholder.
    static constexpr int MaxDecodedSide = 2048;
    static constexpr qint64 MaxDecodedBytes = 64 * 1024 * 1024;

    explicit RtfDocumentSink(QTextDocument& document);
    ~RtfDocumentSink() override;

    void text(QStringView run, const RtfCharFormat& format) override;
    void picture(const RtfPicture& picture, const RtfCharFormat& format) override;
    void island(const RtfVerbatim& island, const RtfPicture* shown,
                const RtfCharFormat& format) override;
    void paragraphEnd(const RtfParagraphFormat& format, const RtfCharFormat& characterFormat) override;
    void documentEnd(const RtfParagraphFormat& format) override;

    // What a picture looks like in the editor: decoded when Qt can read it,
    // else a placeholder, at most size. The size is in pixels at 96 dpi.
    static QImage displayImage(const RtfPicture& picture, QSize size);
    // The size a picture is shown at, from what it declares, bounded.
    static QSize displaySize(const RtfPicture& picture);

private:
    void startPendingBlock();
    QTextImageFormat imageFormat(const RtfPicture& picture, const RtfCharFormat& format);
    void setBlockFormat(const RtfParagraphFormat& format);

    QTextDocument& m_document;
    QTextCursor m_cursor;
    bool m_blockPending = false;
    bool m_ended = false;
    int m_pictures = 0;
    qint64 m_decodedBytes = 0;
    QTextList* m_list = nullptr;
    RtfList m_listFormat;
};
