#include "richtext/RtfDocumentSink.h"

#include "richtext/RichTextFormat.h"

#include <QImage>
#include <cstring>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

QTextCharFormat toCharFormat(const RtfCharFormat& format)
{
    QTextCharFormat result;
    if (!format.face.isEmpty())
        result.setFontFamilies(QStringList{format.face});
    result.setFontPointSize(format.halfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    result.setFontStrikeOut(format.strikeOut);
    if (format.color)
        result.setForeground(QColor::fromRgb(*format.color));
    if (format.highlight)
        result.setBackground(QColor::fromRgb(*format.highlight));
    if (format.verticalAlignment == RtfCharFormat::VerticalAlignment::Superscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (format.verticalAlignment == RtfCharFormat::VerticalAlignment::Subscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (format.charset != 0)
        result.setProperty(RichTextFormat::FontCharset, format.charset);
    return result;
}

QTextBlockFormat toBlockFormat(const RtfParagraphFormat& format)
{
    using RichTextFormat::TwipsPerPixel;
    QTextBlockFormat result;
    switch (format.alignment) {
    case RtfParagraphFormat::Alignment::Left:
        result.setAlignment(Qt::AlignLeft);
        break;
    case RtfParagraphFormat::Alignment::Center:
        result.setAlignment(Qt::AlignHCenter);
        break;
    case RtfParagraphFormat::Alignment::Right:
        result.setAlignment(Qt::AlignRight);
        break;
    case RtfParagraphFormat::Alignment::Justify:
        result.setAlignment(Qt::AlignJustify);
        break;
    }
    result.setLeftMargin(format.leftIndent / TwipsPerPixel);
    result.setRightMargin(format.rightIndent / TwipsPerPixel);
    result.setTextIndent(format.firstLineIndent / TwipsPerPixel);
    result.setTopMargin(format.spaceBefore / TwipsPerPixel);
    result.setBottomMargin(format.spaceAfter / TwipsPerPixel);
    return result;
}

} // namespace

RtfDocumentSink::RtfDocumentSink(QTextDocument& document)
    : m_document(document)
    , m_cursor(&document)
{
}

void RtfDocumentSink::startPendingBlock()
{
    if (m_blockPending) {
        m_cursor.insertBlock();
        m_blockPending = false;
    }
}

void RtfDocumentSink::text(QStringView run, const RtfCharFormat& format)
{
    startPendingBlock();
    m_cursor.insertText(run.toString(), toCharFormat(format));
}

QSize RtfDocumentSink::displaySize(const RtfPicture& picture)
{
    using RichTextFormat::TwipsPerPixel;
    const bool metafile =
        picture.kind == RtfPicture::Kind::Emf || picture.kind == RtfPicture::Kind::Wmf;
    // \picw and \pich are pixels for bitmaps and hundredths of a millimetre for metafiles.
    const double naturalWidth = picture.goalWidth > 0 ? picture.goalWidth / TwipsPerPixel
                                : metafile         ? picture.width * 96.0 / 2540.0
                                                   : picture.width;
    const double naturalHeight = picture.goalHeight > 0 ? picture.goalHeight / TwipsPerPixel
                                 : metafile          ? picture.height * 96.0 / 2540.0
                                                     : picture.height;
    const double scaleX = picture.scaleX > 0 ? picture.scaleX / 100.0 : 1.0;
    const double scaleY = picture.scaleY > 0 ? picture.scaleY / 100.0 : 1.0;
    // Bounded, so that a hostile size cannot make the editor allocate a huge image.
    return QSize(qBound(1, qRound(naturalWidth * scaleX), 4096),
                 qBound(1, qRound(naturalHeight * scaleY), 4096));
}

QImage RtfDocumentSink::displayImage(const RtfPicture& picture, QSize size)
{
    QImage image;
    switch (picture.kind) {
    case RtfPicture::Kind::Png:
        image.loadFromData(picture.data, "PNG");
        break;
    case RtfPicture::Kind::Jpeg:
        image.loadFromData(picture.data, "JPEG");
        break;
    case RtfPicture::Kind::Dib: {
        // A device-independent bitmap is a BMP file without its 14-byte file header.
        QByteArray bmp("BM");
        const quint32 fileSize = quint32(14 + picture.data.size());
        bmp.append(reinterpret_cast<const char*>(&fileSize), 4);
        bmp.append(4, '\0');
        quint32 offset = 14;
        if (picture.data.size() >= 4) {
            quint32 headerSize = 0;
            std::memcpy(&headerSize, picture.data.constData(), 4);
            offset += headerSize;
        }
        bmp.append(reinterpret_cast<const char*>(&offset), 4);
        bmp.append(picture.data);
        image.loadFromData(bmp, "BMP");
        break;
    }
    default:
        break;
    }
    if (!image.isNull())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    // Metafiles and pictures that do not decode keep their place in the text.
    QImage placeholder(size, QImage::Format_ARGB32_Premultiplied);
    placeholder.fill(QColor(240, 240, 240));
    QPainter painter(&placeholder);
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    painter.drawRect(placeholder.rect().adjusted(0, 0, -1, -1));
    return placeholder;
}

void RtfDocumentSink::picture(const RtfPicture& picture, const RtfCharFormat& format)
{
    startPendingBlock();
    const QSize size = displaySize(picture);
    const QString name = QStringLiteral("orva-picture:%1").arg(++m_pictures);
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), displayImage(picture, size));

    QTextImageFormat image;
    image.merge(toCharFormat(format));
    image.setName(name);
    image.setWidth(size.width());
    image.setHeight(size.height());
    image.setProperty(RichTextFormat::PictureData, picture.data);
    image.setProperty(RichTextFormat::PictureControls, picture.controls);
    m_cursor.insertImage(image);
}

void RtfDocumentSink::paragraphEnd(const RtfParagraphFormat& format,
                                   const RtfCharFormat& characterFormat)
{
    startPendingBlock();
    m_cursor.setBlockFormat(toBlockFormat(format));
    if (m_cursor.block().length() == 1)
        m_cursor.setBlockCharFormat(toCharFormat(characterFormat));
    m_blockPending = true;
}

void RtfDocumentSink::documentEnd(const RtfParagraphFormat& format)
{
    // The last \par of a document does not open another paragraph.
    if (!m_blockPending)
        m_cursor.setBlockFormat(toBlockFormat(format));
}
