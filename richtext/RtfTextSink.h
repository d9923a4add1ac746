#pragma once

#include "richtext/RtfReader.h"

// Collects the plain text of an RTF document, without building a document:
// one line per paragraph and per line break, tabs kept, pictures, islands
// and hidden text left out.
class RtfTextSink : public RtfSink {
public:
    QString text() const { return m_text; }

    void text(QStringView run, const RtfCharFormat& format) override;
    void picture(const RtfPicture& picture, const RtfCharFormat& format) override;
    void island(const RtfVerbatim& island, const RtfPicture* shown,
                const RtfCharFormat& format) override;
    void paragraphEnd(const RtfParagraphFormat& format, const RtfCharFormat& characterFormat) override;
    void documentEnd(const RtfParagraphFormat& format) override;

private:
    QString m_text;
};
