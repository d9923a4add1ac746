#pragma once

#include <QString>

class QTextDocument;

// Writes card text as RTF in the shape the Windows rich-edit control itself
// writes, so that machines running that control read it back unchanged. The
// document follows the conventions in RichTextFormat.h.
namespace RtfWriter {

// The document as RTF in the form the Windows rich-edit control writes and reads.
QString write(const QTextDocument& document);

} // namespace RtfWriter
