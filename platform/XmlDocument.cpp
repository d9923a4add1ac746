#include "platform/XmlDocument.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <cstring>

XmlParseError::XmlParseError(const QString& reason, int line, int column)
    : OrvaError(line > 0 ? QStringLiteral("not well-formed XML at line %1, column %2: %3")
                               .arg(line)
                               .arg(column)
                               .arg(reason)
                         : reason)
    , m_reason(reason)
    , m_line(line)
    , m_column(column)
{
}

namespace {

enum class Encoding { Utf8, Utf16LE, Utf16BE, SingleByte };

struct Detected {
    Encoding encoding;
    qsizetype bomLength;
};

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> prefix)
{
    if (bytes.size() < qsizetype(prefix.size()))
        return false;
    return std::equal(prefix.begin(), prefix.end(), bytes.constData(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// The value of encoding="..." in an XML declaration at the very start, lower-cased.
QByteArray declaredEncoding(const QByteArray& bytes)
{
    if (!bytes.startsWith("<?xml"))
        return {};
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArray declaration = bytes.left(end);
    qsizetype pos = declaration.indexOf("encoding");
    if (pos < 0)
        return {};
    pos += 8;
    auto skipBlanks = [&] {
        while (pos < declaration.size() && QChar::isSpace(uchar(declaration[pos])))
            ++pos;
    };
    skipBlanks();
    if (pos >= declaration.size() || declaration[pos] != '=')
        return {};
    ++pos;
    skipBlanks();
    if (pos >= declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\''))
        return {};
    const char quote = declaration[pos++];
    const qsizetype close = declaration.indexOf(quote, pos);
    if (close < 0)
        return {};
    return declaration.mid(pos, close - pos).trimmed().toLower();
}

Detected detectEncoding(const QByteArray& bytes)
{
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return {Encoding::Utf8, 3};
    if (startsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}) || startsWith(bytes, {0x00, 0x00, 0xFE, 0xFF})
        || startsWith(bytes, {0x00, 0x00, 0x00, '<'}) || startsWith(bytes, {'<', 0x00, 0x00, 0x00}))
        throw XmlParseError(QStringLiteral("UTF-32 text is not supported"), 0, 0);
    if (startsWith(bytes, {0xFF, 0xFE}))
        return {Encoding::Utf16LE, 2};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return {Encoding::Utf16BE, 2};
    if (startsWith(bytes, {'<', 0x00}))
        return {Encoding::Utf16LE, 0};
    if (startsWith(bytes, {0x00, '<'}))
        return {Encoding::Utf16BE, 0};

    const QByteArray declared = declaredEncoding(bytes);
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8")
        return {Encoding::Utf8, 0};
    // Windows software writes ISO-8859-1 and means windows-1252; ASCII is a subset of both.
    static const char* const singleByte[] = {"windows-1252", "cp1252",  "iso-8859-1", "iso8859-1",
                                             "iso_8859-1",   "latin1",  "l1",         "us-ascii",
                                             "ascii"};
    for (const char* name : singleByte)
        if (declared == name)
            return {Encoding::SingleByte, 0};
    throw XmlParseError(
        QStringLiteral("the encoding \"%1\" is not supported").arg(QString::fromLatin1(declared)),
        0, 0);
}

// Offset of the first byte that does not belong to valid UTF-8, or -1.
qsizetype invalidUtf8Offset(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Most of a flipchart is ASCII: skip it eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        std::uint32_t codePoint;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return i;
        }
        if (i + length > n)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
            codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
        }
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return i;
        i += length;
    }
    return -1;
}

// 1-based line and column (in characters) of a byte offset in UTF-8 text.
std::pair<int, int> lineAndColumn(const QByteArray& utf8, qsizetype offset)
{
    offset = qBound<qsizetype>(0, offset, utf8.size());
    int line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < offset; ++i) {
        if (utf8[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    int column = 1;
    for (qsizetype i = lineStart; i < offset; ++i)
        if ((uchar(utf8[i]) & 0xC0) != 0x80)
            ++column;
    return {line, column};
}

QByteArray toUtf8(const QByteArray& bytes)
{
    const Detected detected = detectEncoding(bytes);
    const QByteArrayView body = QByteArrayView(bytes).sliced(detected.bomLength);
    switch (detected.encoding) {
    case Encoding::Utf8: {
        QByteArray utf8 = detected.bomLength ? body.toByteArray() : bytes;
        const qsizetype bad = invalidUtf8Offset(utf8);
        if (bad >= 0) {
            const auto [line, column] = lineAndColumn(utf8, bad);
            throw XmlParseError(QStringLiteral("not valid UTF-8 text"), line, column);
        }
        return utf8;
    }
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
        QStringDecoder decoder(detected.encoding == Encoding::Utf16LE ? QStringConverter::Utf16LE
                                                                      : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(body);
        if (decoder.hasError() || body.size() % 2 != 0)
            throw XmlParseError(QStringLiteral("not valid UTF-16 text"), 0, 0);
        return text.toUtf8();
    }
    case Encoding::SingleByte:
        return Windows1252::decode(bytes).toUtf8();
    }
    return bytes;
}

} // namespace

XmlDocument::XmlDocument(QByteArray bytes)
    : m_utf8(toUtf8(bytes))
{
    // pugixml rewrites the buffer while it parses in place; keep the text as
    // it was for placing an error.
    const QByteArray pristine = m_utf8;
    // As a fragment, so that text outside the document element is kept for the
    // check below instead of being dropped silently.
    const unsigned options = pugi::parse_default | pugi::parse_fragment;
    const pugi::xml_parse_result result = m_document.load_buffer_inplace(
        m_utf8.data(), size_t(m_utf8.size()), options, pugi::encoding_utf8);
    auto fail = [&](const QString& reason, std::ptrdiff_t offset) {
        const auto [line, column] = lineAndColumn(pristine, offset);
        throw XmlParseError(reason, line, column);
    };
    if (!result)
        fail(QString::fromUtf8(result.description()), result.offset);

    // An XML document has exactly one element at its top and no text beside it.
    int elements = 0;
    for (pugi::xml_node node : m_document.children()) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            fail(QStringLiteral("text outside the document element"), node.offset_debug());
        // An element's offset is that of its name; point at its "<".
        if (node.type() == pugi::node_element && ++elements > 1)
            fail(QStringLiteral("more than one document element"), node.offset_debug() - 1);
    }
    if (elements == 0)
        fail(QStringLiteral("no document element"), pristine.size());
}
