#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The Windows-1252 code page, the one the flipchart format's digests were made
// in. Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, which the code page leaves
// undefined, map to U+0081 and so on, as Windows maps them.
namespace Windows1252 {

// The bytes of the text, or nothing when some character has no byte in the code page.
std::optional<QByteArray> encode(QStringView text);

QString decode(QByteArrayView bytes);

} // namespace Windows1252
