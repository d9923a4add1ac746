// Flipchart files come from shared directories: any bytes must be rejected
// or read, never crash, hang or read out of bounds. What is read must also
// write out and read back the same.

#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartWriter.h"
#include "platform/XmlDocument.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    FlipchartData flipchart;
    try {
        for (const FlipchartNode& node : FlipchartReader::readBytes(bytes))
            flipchart.apply(node);
    } catch (const XmlParseError&) {
        return 0;
    }
    const QByteArray written = FlipchartWriter::toBytes(flipchart, QStringLiteral("OrvaVuzode"));
    FlipchartData again;
    for (const FlipchartNode& node : FlipchartReader::readBytes(written))
        again.apply(node);
    if (FlipchartWriter::toBytes(again, QStringLiteral("OrvaVuzode")) != written)
        std::abort();
    return 0;
}
