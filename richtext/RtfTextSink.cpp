/*
 * Appends each visible run to one string, turning line separators into newlines, and ends each
 * paragraph with a newline; pictures, islands and the document end add nothing.
 */
#include "richtext/RtfTextSink.h"

#include <algorithm>

void RtfTextSink::text(QStringView run, const RtfCharFormat& format)
{
    if (format.hidden)
        return;
    const qsizetype start = m_text.size();
    m_text.append(run);
    // Runs without a line separator skip the rescan; otherwise only the part appended from start
    // is rewritten.
    if (std::find(run.begin(), run.end(), QChar::LineSeparator) == run.end())
        return;
    QChar* const text = m_text.data();
    for (qsizetype i = start; i < m_text.size(); ++i)
        if (text[i] == QChar::LineSeparator)
            text[i] = u'\n';
}

void RtfTextSink::picture(const RtfPicture&, const RtfCharFormat&) {}

void RtfTextSink::island(const RtfVerbatim&, const RtfPicture*, const RtfCharFormat&) {}

void RtfTextSink::paragraphEnd(const RtfParagraphFormat&, const RtfCharFormat&)
{
    m_text.append(u'\n');
}

void RtfTextSink::documentEnd(const RtfParagraphFormat&) {}
