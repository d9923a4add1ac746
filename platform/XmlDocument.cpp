#include "platform/XmlDocument.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>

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

struct Fault {
    qsizetype offset = -1; // -1: none
    const char* reason = nullptr;
};

// Whether a code point is a character XML 1.0 allows (its Char production).
bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first byte that is not valid UTF-8 or starts a character XML 1.0 does
// not allow anywhere in a document (NUL and most control characters).
Fault firstBadCharacter(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Most of a flipchart is printable ASCII: skip it eight bytes at a
        // time, stopping at any byte with its top bit set or below a blank.
        while (i + 8 <= n) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            constexpr std::uint64_t high = 0x8080808080808080ULL;
            constexpr std::uint64_t blanks = 0x2020202020202020ULL;
            if ((word & high) || ((word - blanks) & ~word & high))
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            if (!isXmlChar(c))
                return {i, "a character that XML does not allow"};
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
            return {i, "not valid UTF-8 text"};
        }
        if (i + length > n)
            return {i, "not valid UTF-8 text"};
        for (int k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return {i, "not valid UTF-8 text"};
            codePoint = (codePoint << 6) | (s[i + k] & 0x3F);
        }
        static const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10FFFF
            || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return {i, "not valid UTF-8 text"};
        if (!isXmlChar(codePoint))
            return {i, "a character that XML does not allow"};
        i += length;
    }
    return {};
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
    case Encoding::Utf8:
        return detected.bomLength ? body.toByteArray() : bytes;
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

// Parsing is given a budget for the tree: a file of nothing but tiny
// elements or attributes would otherwise take some sixteen times its size.
// Real flipcharts need less than their size; four times it leaves room for a
// flipchart of thousands of empty cards.
struct TreeBudget {
    std::size_t remaining;
    bool exceeded = false;
};
thread_local TreeBudget* activeBudget = nullptr;

void* allocateWithinBudget(std::size_t size)
{
    if (TreeBudget* budget = activeBudget) {
        if (size > budget->remaining) {
            budget->exceeded = true;
            return nullptr;
        }
        budget->remaining -= size;
    }
    return std::malloc(size);
}

void installBudgetedAllocation()
{
    static const bool installed = [] {
        pugi::set_memory_management_functions(allocateWithinBudget, std::free);
        return true;
    }();
    Q_UNUSED(installed);
}

class BudgetScope {
public:
    explicit BudgetScope(TreeBudget& budget) { activeBudget = &budget; }
    ~BudgetScope() { activeBudget = nullptr; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;
};

qsizetype appendUtf8(char* out, std::uint32_t c)
{
    if (c < 0x80) {
        out[0] = char(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | (c >> 6));
        out[1] = char(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | (c >> 12));
        out[1] = char(0x80 | ((c >> 6) & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (c >> 18));
    out[1] = char(0x80 | ((c >> 12) & 0x3F));
    out[2] = char(0x80 | ((c >> 6) & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return 4;
}

// The character a reference at text[0] == '&' stands for, and its length;
// a fault (with its offset in text) when it is not a well-formed reference
// to a character XML allows or to one of the five predefined entities.
struct Reference {
    std::uint32_t character = 0;
    qsizetype length = 0;
    const char* fault = nullptr;
};

Reference readReference(const char* text)
{
    Reference ref;
    if (text[1] == '#') {
        const bool hex = text[2] == 'x';
        qsizetype i = hex ? 3 : 2;
        std::uint64_t value = 0;
        const qsizetype digitsStart = i;
        for (;; ++i) {
            const char c = text[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                break;
            value = value * (hex ? 16 : 10) + std::uint64_t(digit);
            if (value > 0x10FFFF)
                value = 0x110000; // out of range however many digits follow
        }
        if (i == digitsStart || text[i] != ';') {
            ref.fault = "a character reference that is not well-formed";
            return ref;
        }
        if (!isXmlChar(std::uint32_t(value))) {
            ref.fault = "a character reference to a character that XML does not allow";
            return ref;
        }
        ref.character = std::uint32_t(value);
        ref.length = i + 1;
        return ref;
    }
    static const struct {
        const char* name;
        char character;
    } predefined[] = {{"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& entity : predefined) {
        const std::size_t length = std::strlen(entity.name);
        if (std::strncmp(text + 1, entity.name, length) == 0) {
            ref.character = std::uint32_t(uchar(entity.character));
            ref.length = qsizetype(length) + 1;
            return ref;
        }
    }
    ref.fault = "an entity reference other than the five XML predefines, or a lone \"&\"";
    return ref;
}

// Replaces the references in one attribute value or text, in place: the
// text a reference stands for is never longer than the reference. Returns
// a fault and its offset within the text, or no fault.
Fault decodeReferences(char* text, bool isAttribute)
{
    // Between references the text moves down unchanged in runs found by the
    // library's scan, rather than a byte at a time: card text has a
    // reference at every line end.
    const char* const stops = isAttribute ? "&<" : "&";
    char* in = text + std::strcspn(text, stops);
    char* out = in;
    while (*in) {
        if (*in == '<')
            return {in - text, "a \"<\" inside an attribute value"};
        const Reference ref = readReference(in);
        if (ref.fault)
            return {in - text, ref.fault};
        in += ref.length;
        out += appendUtf8(out, ref.character);
        const std::size_t run = std::strcspn(in, stops);
        std::memmove(out, in, run);
        in += run;
        out += run;
    }
    *out = '\0';
    return {};
}

} // namespace

XmlDocument::XmlDocument(QByteArray bytes)
    : m_utf8(toUtf8(bytes))
{
    bytes = QByteArray(); // a caller that handed its bytes over gets them freed early
    // pugixml rewrites the buffer while it parses in place; keep the text as
    // it was for placing an error.
    const QByteArray pristine = m_utf8;
    auto fail = [&](const QString& reason, std::ptrdiff_t offset) {
        const auto [line, column] = lineAndColumn(pristine, offset);
        throw XmlParseError(reason, line, column);
    };
    if (const Fault fault = firstBadCharacter(pristine); fault.reason)
        fail(QString::fromLatin1(fault.reason), fault.offset);

    // As a fragment, so that text outside the document element is kept for the
    // check below instead of being dropped silently. References are decoded
    // below, where each is checked; pugixml would let through what XML forbids.
    const unsigned options = (pugi::parse_default & ~pugi::parse_escapes) | pugi::parse_fragment;
    installBudgetedAllocation();
    TreeBudget budget{std::min<std::size_t>(std::size_t(m_utf8.size()) * 4 + (1u << 20),
                                            std::size_t(128) << 20)};
    pugi::xml_parse_result result;
    {
        const BudgetScope scope(budget);
        result = m_document.load_buffer_inplace(m_utf8.data(), size_t(m_utf8.size()), options,
                                                pugi::encoding_utf8);
    }
    if (budget.exceeded)
        throw XmlParseError(QStringLiteral("it has too many elements or attributes for its size"),
                            0, 0);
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

    checkAndDecode(pristine);
}

void XmlDocument::checkAndDecode(const QByteArray& pristine)
{
    char* const base = m_utf8.data();
    const char* const end = base + m_utf8.size();
    auto fail = [&](const QString& reason, const char* at) {
        const auto [line, column] = lineAndColumn(pristine, at - base);
        throw XmlParseError(reason, line, column);
    };
    // Values of an in-place parse lie in our buffer; an empty one may not.
    auto decode = [&](const char* value, bool isAttribute, const char* owner) {
        if (!*value)
            return;
        if (value < base || value >= end)
            fail(QStringLiteral("text that cannot be checked"), owner);
        char* text = const_cast<char*>(value);
        if (const Fault fault = decodeReferences(text, isAttribute); fault.reason)
            fail(QString::fromLatin1(fault.reason), text + fault.offset);
    };

    // Every node, without recursion: a deeply nested file must not exhaust the stack.
    std::unordered_set<std::string_view> names;
    pugi::xml_node node = m_document.first_child();
    while (node) {
        if (node.type() == pugi::node_element) {
            const char* position = base + node.offset_debug();
            // Few attributes are compared directly, many through a set.
            int count = 0;
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
                ++count;
            if (count > 8)
                names.clear();
            for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
                bool duplicate = false;
                if (count > 8) {
                    duplicate = !names.insert(std::string_view(a.name())).second;
                } else {
                    for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute())
                        duplicate = duplicate || std::strcmp(a.name(), b.name()) == 0;
                }
                if (duplicate)
                    fail(QStringLiteral("the attribute \"%1\" appears twice")
                             .arg(QString::fromUtf8(a.name())),
                         position);
                decode(a.value(), true, position);
            }
        } else if (node.type() == pugi::node_pcdata) {
            decode(node.value(), false, base + node.offset_debug());
        }
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling())
            node = node.parent();
        if (node)
            node = node.next_sibling();
    }
}
