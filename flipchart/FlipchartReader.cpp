/*
 * Turns a flipchart XML document into a flat list of element records, in document order. The bytes
 * are parsed into an XmlDocument, either given directly or read from a regular file along with its
 * identity. collectNodes then walks every element below the document element twice. The first pass
 * counts the card, flipchart and appearance elements and prices them against a budget tied to the
 * document's size; the second builds their records into a vector reserved for that count.
 * readFileWithIdentity turns memory and other standard-library failures into a FileReadError
 * naming the file, and lets an OrvaError pass through as it is.
 */
#include "flipchart/FlipchartReader.h"

#include "platform/RegularFile.h"
#include "platform/XmlDocument.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// A missing attribute gives nullopt, so an element that leaves a setting out can be told apart
// from one that sets it to an empty string.
std::optional<QString> attribute(const pugi::xml_node& node, const char* name)
{
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr)
        return std::nullopt;
    return QString::fromUtf8(attr.value());
}

QString attributeOr(const pugi::xml_node& node, const char* name, const QString& fallback)
{
    const pugi::xml_attribute attr = node.attribute(name);
    return attr ? QString::fromUtf8(attr.value()) : fallback;
}

// Elements of any other name add nothing. Missing card attributes fall back to fixed values, while
// flipchart and appearance attributes stay optional. For "format", the fallback differs from
// "rtf", so a card without it reads as legacy content.
void collect(const pugi::xml_node& node, std::vector<FlipchartNode>& nodes)
{
    const char* name = node.name();
    if (std::strcmp(name, "card") == 0) {
        nodes.emplace_back(CardElement{
            attributeOr(node, "title", FlipchartReader::UnknownCardTitle),
            attributeOr(node, "content", QString()),
            attributeOr(node, "clipart", QString()),
            std::strcmp(node.attribute("format").as_string("\x01"), "rtf") == 0,
        });
    } else if (std::strcmp(name, "flipchart") == 0) {
        nodes.emplace_back(FlipchartElement{attribute(node, "title"), attribute(node, "password"),
                                            attribute(node, "key")});
    } else if (std::strcmp(name, "appearance") == 0) {
        nodes.emplace_back(AppearanceElement{
            attribute(node, "card_color"),
            attribute(node, "background_color"),
            attribute(node, "font_name"),
            attribute(node, "font_size"),
            attribute(node, "font_color"),
            attribute(node, "font_style_bold"),
            attribute(node, "font_style_italic"),
            attribute(node, "font_style_underline"),
            attribute(node, "font_style_strikeout"),
        });
    }
}

// Calls visit for every element below root, depth first in document order,
// without recursion: a deeply nested file must not exhaust the stack.
template <typename Visit>
void forEachElementBelow(const pugi::xml_node& root, Visit visit)
{
    pugi::xml_node node = root.first_child();
    while (node) {
        if (node.type() == pugi::node_element)
            visit(node);
        // Goes down to the first child when there is one; otherwise climbs until some ancestor has
        // a next sibling.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        // Climbing stops at root, so root's own siblings are never visited. A root without
        // children leaves node null from the start, and nothing is visited.
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == root)
                return;
        }
        node = node.next_sibling();
    }
}

bool isRead(const char* name)
{
    return std::strcmp(name, "card") == 0 || std::strcmp(name, "flipchart") == 0
        || std::strcmp(name, "appearance") == 0;
}

// What the elements will take once read, told before anything is made: an
// element costs a fixed record whatever its size in the file, so a file of
// tiny elements would take many times its size. The bound leaves room for a
// flipchart of thousands of empty cards.
void checkElementBudget(const pugi::xml_node& root, qsizetype documentSize, std::size_t& count)
{
    // The budget is six times the document size plus 1 MiB, capped at 128 MiB. For example, a
    // 10,000-byte file gets 60,000 + 1,048,576 = 1,108,576 bytes.
    const std::size_t budget = std::min<std::size_t>(std::size_t(documentSize) * 6 + (1u << 20),
                                                     std::size_t(128) << 20);
    std::size_t needed = 0;
    forEachElementBelow(root, [&](const pugi::xml_node& node) {
        if (!isRead(node.name()))
            return;
        ++count;
        needed += sizeof(FlipchartNode);
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            needed += 2 * std::strlen(a.value()) + 32; // UTF-16 and its header
    });
    // Each element costs one FlipchartNode plus its attributes. A card with three empty attributes
    // costs sizeof(FlipchartNode) + 96.
    if (needed > budget)
        throw XmlParseError(QStringLiteral("it has more cards and settings than a file of its "
                                           "size can hold (%1 elements)")
                                .arg(count),
                            0, 0);
}

std::vector<FlipchartNode> collectNodes(const XmlDocument& document)
{
    const pugi::xml_node root = document.documentElement();
    std::size_t count = 0;
    // Runs before reserve, so a count too large for the document never reaches the allocation.
    checkElementBudget(root, document.size(), count);
    std::vector<FlipchartNode> nodes;
    nodes.reserve(count);
    forEachElementBelow(root, [&](const pugi::xml_node& node) { collect(node, nodes); });
    return nodes;
}

} // namespace

std::vector<FlipchartNode> FlipchartReader::readBytes(const QByteArray& bytes)
{
    // Parse errors leave unchanged; no file name is known here.
    return collectNodes(XmlDocument(bytes));
}

FlipchartFileContents FlipchartReader::readFileWithIdentity(const QString& path)
{
    try {
        RegularFile::Contents file = RegularFile::readWithIdentity(path, MaxFileSize);
        FlipchartFileContents contents;
        contents.identity = file.identity;
        // Handed over, so that the raw bytes are freed once parsed.
        contents.nodes = collectNodes(XmlDocument(std::move(file.bytes)));
        return contents;
    } catch (const OrvaError&) {
        throw;
    } catch (const std::bad_alloc&) {
        // Must come before the std::exception handler, which would otherwise take bad_alloc with
        // the library's message.
        throw FileReadError(path, QStringLiteral("there is not enough memory to read it"));
    } catch (const std::exception& e) {
        throw FileReadError(path, QString::fromLocal8Bit(e.what()));
    }
}

std::vector<FlipchartNode> FlipchartReader::readFile(const QString& path)
{
    // Same read and checks; the identity is dropped.
    return readFileWithIdentity(path).nodes;
}
