#include "flipchart/FlipchartWriter.h"

#include "platform/AtomicFile.h"

#include <pugixml.hpp>

namespace {

void setAttribute(pugi::xml_node& node, const char* name, const QString& value)
{
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

void setAttribute(pugi::xml_node& node, const char* name, qint32 value)
{
    node.append_attribute(name).set_value(QByteArray::number(value).constData());
}

void setStyle(pugi::xml_node& node, const char* name, bool on)
{
    if (on)
        node.append_attribute(name).set_value("YES");
}

class ByteArrayWriter : public pugi::xml_writer {
public:
    QByteArray bytes;
    void write(const void* data, size_t size) override
    {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
    }
};

} // namespace

QByteArray FlipchartWriter::toBytes(const FlipchartData& flipchart, const QString& appName)
{
    pugi::xml_document document;
    pugi::xml_node efc = document.append_child("efc");
    setAttribute(efc, "app", appName);

    pugi::xml_node header = efc.append_child("flipchart");
    setAttribute(header, "title", flipchart.Title);
    if (!flipchart.Password.isEmpty())
        setAttribute(header, "password", flipchart.Password);
    setAttribute(header, "key", flipchart.Key);

    const FlipchartAppearance& look = flipchart.Appearance;
    if (!look.backgroundIsDefault || !look.fontIsDefault || !look.cardColorIsDefault()) {
        pugi::xml_node appearance = efc.append_child("appearance");
        if (!look.backgroundIsDefault)
            setAttribute(appearance, "background_color", look.listColor);
        if (!look.fontIsDefault) {
            const ListFont& font = look.listFont;
            setAttribute(appearance, "font_color", font.color);
            setAttribute(appearance, "font_name", font.name);
            setAttribute(appearance, "font_size", font.size);
            setStyle(appearance, "font_style_bold", font.bold);
            setStyle(appearance, "font_style_italic", font.italic);
            setStyle(appearance, "font_style_underline", font.underline);
            setStyle(appearance, "font_style_strikeout", font.strikeOut);
        }
        if (!look.cardColorIsDefault())
            setAttribute(appearance, "card_color", look.cardColor);
    }

    for (const TCard& card : flipchart.Cards) {
        pugi::xml_node element = header.append_child("card");
        setAttribute(element, "title", card.Title);
        setAttribute(element, "content", card.Content);
        setAttribute(element, "clipart", card.ClipArt);
        element.append_attribute("format").set_value("rtf");
    }

    ByteArrayWriter writer;
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

void FlipchartWriter::save(const QString& path, const FlipchartData& flipchart,
                           const QString& appName)
{
    AtomicFile::write(path, toBytes(flipchart, appName), QStringLiteral("flipchart file"));
}
