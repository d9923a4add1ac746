#include "flipchart/FlipchartReader.h"

#include "platform/XmlDocument.h"

#include <QFile>
#include <cstring>

namespace {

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

void collect(const pugi::xml_node& node, std::vector<FlipchartNode>& nodes)
{
    if (node.type() != pugi::node_element)
        return;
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

} // namespace

std::vector<FlipchartNode> FlipchartReader::readBytes(const QByteArray& bytes)
{
    const XmlDocument document(bytes);
    std::vector<FlipchartNode> nodes;
    const pugi::xml_node root = document.documentElement();
    if (!root.first_child())
        return nodes;

    // Depth first, in document order, without recursion: a deeply nested file
    // must not exhaust the stack.
    pugi::xml_node node = root.first_child();
    while (node) {
        collect(node, nodes);
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            if (node == root)
                return nodes;
        }
        node = node.next_sibling();
    }
    return nodes;
}

std::vector<FlipchartNode> FlipchartReader::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OrvaError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
    file.close();
    return readBytes(bytes);
}
