/*
 * Builds a flipchart's XML document with pugixml and hands the bytes to AtomicFile. toBytes writes
 * an efc root with the app name, then the flipchart header. It adds an appearance element only
 * when some setting differs from its default, then a card element under the header for each card.
 * Every text value first goes through withoutForbiddenCharacters. Each save form rebuilds the
 * bytes from the flipchart; the forms differ only in the identity passed on and in the AtomicFile
 * write they call.
 */
#include "flipchart/FlipchartWriter.h"

#include "platform/AtomicFile.h"

#include <pugixml.hpp>

namespace {

// Below 0x20, only TAB, LF and CR pass. From 0x20 on, everything up to 0xFFFD passes, so 0xFFFE
// and 0xFFFF fail. Surrogates pass here and are judged by pairing in forbidden.
bool isXmlChar(char16_t c)
{
    return c >= 0x20 ? c < 0xFFFE : (c == 0x9 || c == 0xA || c == 0xD);
}

// XML 1.0 has no way to write NUL, most control characters, U+FFFE, U+FFFF
// or half a surrogate pair, not even as a character reference; the reader
// refuses them. They carry no visible text, so they are left out rather than
// keeping the whole flipchart from being saved.
QString withoutForbiddenCharacters(const QString& text)
{
    // A surrogate stays only beside its partner: a high one followed by a low one keeps both,
    // while a high one at the end or before a letter goes.
    const auto forbidden = [&](qsizetype i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c))
            return !(i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode()));
        if (QChar::isLowSurrogate(c))
            return !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
        return !isXmlChar(c);
    };
    // Finding the first forbidden character first lets text without any return as it is, with no
    // copy built.
    qsizetype first = 0;
    while (first < text.size() && !forbidden(first))
        ++first;
    if (first == text.size())
        return text;
    // For "a", U+0001, "b": first is 1, kept starts as "a", and the loop appends only "b", giving
    // "ab".
    QString kept = text.left(first);
    kept.reserve(text.size());
    for (qsizetype i = first; i < text.size(); ++i)
        if (!forbidden(i))
            kept += text[i];
    return kept;
}

void setAttribute(pugi::xml_node& node, const char* name, const QString& value)
{
    node.append_attribute(name).set_value(withoutForbiddenCharacters(value).toUtf8().constData());
}

void setAttribute(pugi::xml_node& node, const char* name, qint32 value)
{
    // Written as decimal text, so a size of 12 becomes "12".
    node.append_attribute(name).set_value(QByteArray::number(value).constData());
}

void setStyle(pugi::xml_node& node, const char* name, bool on)
{
    // A style that is off writes no attribute at all.
    if (on)
        node.append_attribute(name).set_value("YES");
}

class ByteArrayWriter : public pugi::xml_writer {
public:
    QByteArray bytes;
    // pugixml may call write several times for one document; each call appends, so bytes ends up
    // holding all of it.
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
    // An empty password leaves the attribute out, while title and key are always written, even
    // when empty.
    if (!flipchart.Password.isEmpty())
        setAttribute(header, "password", flipchart.Password);
    setAttribute(header, "key", flipchart.Key);

    const FlipchartAppearance& look = flipchart.Appearance;
    // When every setting is at its default, no appearance element is written at all.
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
        // Cards are children of the flipchart header, not of efc; the reader collects them at any
        // depth.
        pugi::xml_node element = header.append_child("card");
        setAttribute(element, "title", card.Title);
        setAttribute(element, "content", card.Content);
        setAttribute(element, "clipart", card.ClipArt);
        // Always "rtf", so every card written reads back with isRtf set.
        element.append_attribute("format").set_value("rtf");
    }

    ByteArrayWriter writer;
    // format_raw leaves out indentation and line breaks between elements.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return writer.bytes;
}

void FlipchartWriter::save(const QString& path, const FlipchartData& flipchart,
                           const QString& appName)
{
    // Without what the file was when read, a link is never written through.
    save(path, flipchart, appName, FileIdentity());
}

FileIdentity FlipchartWriter::save(const QString& path, const FlipchartData& flipchart,
                                   const QString& appName, const FileIdentity& expected)
{
    // The expected identity is passed on unchanged, and AtomicFile returns the one to use next.
    return AtomicFile::write(path, toBytes(flipchart, appName), QStringLiteral("flipchart file"),
                             expected);
}

FileIdentity FlipchartWriter::saveIfUnchanged(const QString& path, const FlipchartData& flipchart,
                                              const QString& appName, const FileIdentity& expected)
{
    // Uses writeIfUnchanged, which also checks the file just before replacing it.
    return AtomicFile::writeIfUnchanged(path, toBytes(flipchart, appName), QStringLiteral("flipchart file"),
                                        expected);
}
