// Card text is RTF from other machines: any bytes must read without a crash,
// a hang or unbounded memory. What we write must read back and write again
// to the same text, or a card would change each time it is saved.

#include "platform/Windows1252.h"
#include "richtext/RichText.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfTextSink.h"

#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString rtf =
        Windows1252::decode(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    RtfTextSink text;
    RtfReader::read(rtf, text);

    QTextDocument document;
    RichText::load(document, rtf);
    const QString written = RichText::toRtf(document);

    QTextDocument again;
    RichText::load(again, written);
    if (RichText::toRtf(again) != written)
        std::abort();
    return 0;
}
