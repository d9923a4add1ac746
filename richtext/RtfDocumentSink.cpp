/*
 * Builds the document from the reader's callbacks through one cursor, inside a single edit block
 * that the constructor opens and documentEnd (or, failing that, the destructor) closes. Text,
 * pictures and islands are inserted where the cursor stands. A paragraph end formats the current
 * block but only marks the next block as pending, so a block is opened only when more content
 * arrives and a final \par leaves no empty paragraph. Pictures are sized from what they declare,
 * decoded within a per-document byte budget and stored as numbered image resources. Paragraphs
 * whose list settings match the previous paragraph's join its QTextList.
 */
#include "richtext/RtfDocumentSink.h"

#include "richtext/RichTextFormat.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <cstring>

namespace {

// Every run gets an explicit size and weight; the face is set only when the reader resolved one,
// so a run in an unknown font takes the document's default. For example, \fs24 (24 half-points)
// gives 12.0 points.
QTextCharFormat toCharFormat(const RtfCharFormat& format)
{
    using namespace RichTextFormat;
    QTextCharFormat result;
    if (!format.face.isEmpty())
        result.setFontFamilies(QStringList{format.face});
    result.setFontPointSize(format.halfPoints / 2.0);
    result.setFontWeight(format.bold ? QFont::Bold : QFont::Normal);
    result.setFontItalic(format.italic);
    result.setFontUnderline(format.underline);
    // Qt draws dotted, dashed, dash-dot, dash-dot-dot and wavy lines; other words such as "uldb"
    // or "ulth" keep Qt's single line. The word is stored in either case, so the writer can give
    // back the exact one.
    if (format.underline && !format.underlineWord.isEmpty()) {
        const QString& word = format.underlineWord;
        if (word == u"uld")
            result.setUnderlineStyle(QTextCharFormat::DotLine);
        else if (word == u"uldash" || word == u"ulldash")
            result.setUnderlineStyle(QTextCharFormat::DashUnderline);
        else if (word == u"uldashd")
            result.setUnderlineStyle(QTextCharFormat::DashDotLine);
        else if (word == u"uldashdd")
            result.setUnderlineStyle(QTextCharFormat::DashDotDotLine);
        else if (word.contains(u"wave"))
            result.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        result.setProperty(UnderlineWord, word);
    }
    result.setFontStrikeOut(format.strikeOut);
    // Qt holds one capitalisation, so \caps wins when both \caps and \scaps are set.
    if (format.caps)
        result.setFontCapitalization(QFont::AllUppercase);
    else if (format.smallCaps)
        result.setFontCapitalization(QFont::SmallCaps);
    if (format.effects != 0)
        result.setProperty(Effects, format.effects);
    // Zero means the run sits on the baseline, so only a real raise or lowering sets anything.
    if (format.raise != 0) {
        // Qt raises by a share of the font's height.
        result.setProperty(Raise, format.raise);
        result.setBaselineOffset(format.raise * 100.0 / qMax(1, format.halfPoints));
    }
    // -1 stands for "no \lang given"; \lang0 is still kept.
    if (format.language >= 0)
        result.setProperty(Language, format.language);
    // An unset colour leaves the foreground alone, which is how the automatic colour is kept apart
    // from black.
    if (format.color)
        result.setForeground(QColor::fromRgb(*format.color));
    if (format.highlight) {
        result.setBackground(QColor::fromRgb(*format.highlight));
        if (!format.highlightWord.isEmpty())
            result.setProperty(HighlightWord, format.highlightWord);
    }
    if (format.verticalAlignment == RtfCharFormat::VerticalAlignment::Superscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (format.verticalAlignment == RtfCharFormat::VerticalAlignment::Subscript)
        result.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (format.charset != 0)
        result.setProperty(FontCharset, format.charset);
    // Only a field's result is a link: the field's RTF before its result is kept for the writer,
    // and a HYPERLINK target, when the instruction had one, makes the run an anchor.
    if (!format.field.isEmpty()) {
        result.setProperty(Field, toProperty(format.field));
        if (!format.link.isEmpty()) {
            result.setAnchor(true);
            result.setAnchorHref(format.link);
        }
    }
    return result;
}

// Positions go from twips to pixels: \tx1440 is 1440 / 15 = 96 pixels. A decimal tab aligns on the
// full stop; bar tabs never reach here.
QTextOption::Tab toTab(const RtfTab& tab)
{
    QTextOption::Tab result;
    result.position = tab.position / RichTextFormat::TwipsPerPixel;
    switch (tab.alignment) {
    case RtfTab::Alignment::Center: result.type = QTextOption::CenterTab; break;
    case RtfTab::Alignment::Right: result.type = QTextOption::RightTab; break;
    case RtfTab::Alignment::Decimal:
        result.type = QTextOption::DelimiterTab;
        result.delimiter = u'.';
        break;
    default: result.type = QTextOption::LeftTab; break;
    }
    return result;
}

// The tab stops as the writer gives them back.
QString tabStopsRtf(const std::vector<RtfTab>& tabs)
{
    // Each stop is written as its alignment word (none for left), its leader, then \tx or \tb with
    // the position, so a right tab with a dot leader at 2880 becomes "\tqr\tldot\tx2880".
    QString rtf;
    for (const RtfTab& tab : tabs) {
        switch (tab.alignment) {
        case RtfTab::Alignment::Center: rtf += QLatin1String("\\tqc"); break;
        case RtfTab::Alignment::Right: rtf += QLatin1String("\\tqr"); break;
        case RtfTab::Alignment::Decimal: rtf += QLatin1String("\\tqdec"); break;
        default: break;
        }
        switch (tab.leader) {
        case RtfTab::Leader::Dot: rtf += QLatin1String("\\tldot"); break;
        case RtfTab::Leader::Hyphen: rtf += QLatin1String("\\tlhyph"); break;
        case RtfTab::Leader::Underline: rtf += QLatin1String("\\tlul"); break;
        case RtfTab::Leader::Thick: rtf += QLatin1String("\\tlth"); break;
        case RtfTab::Leader::Equal: rtf += QLatin1String("\\tleq"); break;
        case RtfTab::Leader::None: break;
        }
        rtf += tab.alignment == RtfTab::Alignment::Bar ? QLatin1String("\\tb") : QLatin1String("\\tx");
        rtf += QString::number(tab.position);
    }
    return rtf;
}

// Indents and spacing go from twips to pixels: \li720 gives a 48-pixel left margin, and a negative
// \fi gives a first line that hangs to the left of the rest.
QTextBlockFormat toBlockFormat(const RtfParagraphFormat& format)
{
    using namespace RichTextFormat;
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
    // The raw values are kept as properties so the writer can give them back; Qt gets the nearest
    // line height. \sl360\slmult1 becomes 150 percent, \sl300 a minimum of 20 pixels, \sl-300
    // exactly 20 pixels.
    if (format.lineSpacing != 0 || format.lineSpacingMultiple) {
        result.setProperty(LineSpacing, format.lineSpacing);
        result.setProperty(LineSpacingMultiple, format.lineSpacingMultiple);
        // \sl240\slmult1 is single spacing; without \slmult, a positive value
        // is the least height of a line, a negative one its exact height.
        if (format.lineSpacingMultiple && format.lineSpacing > 0)
            result.setLineHeight(format.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (format.lineSpacing > 0)
            result.setLineHeight(format.lineSpacing / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
        else if (format.lineSpacing < 0)
            result.setLineHeight(-format.lineSpacing / TwipsPerPixel, QTextBlockFormat::FixedHeight);
    }
    // Qt has no bar tab, so bar stops are left out of the positions Qt draws but stay in the RTF
    // string, together with the leaders Qt ignores.
    if (!format.tabs.empty()) {
        QList<QTextOption::Tab> tabs;
        for (const RtfTab& tab : format.tabs)
            if (tab.alignment != RtfTab::Alignment::Bar)
                tabs << toTab(tab);
        result.setTabPositions(tabs);
        result.setProperty(TabStops, tabStopsRtf(format.tabs));
    }
    // With no direction given the block keeps Qt's default, which takes the direction from the
    // text.
    if (format.direction == RtfParagraphFormat::Direction::RightToLeft)
        result.setLayoutDirection(Qt::RightToLeft);
    else if (format.direction == RtfParagraphFormat::Direction::LeftToRight)
        result.setLayoutDirection(Qt::LeftToRight);
    return result;
}

// The visible part of a list's number text: \'hh and plain characters.
QString listText(const QString& rtf)
{
    // \'hh becomes the character with that code, "\'b7" giving U+00B7. After any other backslash
    // only a following backslash or brace is kept, and bare braces are dropped. The i + 3 < size
    // test makes sure both hex digits are there before they are read.
    QString text;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == u'\\' && i + 3 < rtf.size() && rtf[i + 1] == u'\'') {
            bool ok = false;
            const int byte = rtf.mid(i + 2, 2).toInt(&ok, 16);
            if (ok)
                text += QChar(byte);
            i += 3;
        } else if (rtf[i] == u'\\' && i + 1 < rtf.size()) {
            ++i;
            if (rtf[i] == u'\\' || rtf[i] == u'{' || rtf[i] == u'}')
                text += rtf[i];
        } else if (rtf[i] != u'{' && rtf[i] != u'}') {
            text += rtf[i];
        }
    }
    return text;
}

QTextListFormat toListFormat(const RtfList& list)
{
    using namespace RichTextFormat;
    QTextListFormat result;
    // A bullet list shows a disc and takes no prefix or suffix; numbered lists get their style and
    // the visible part of the text before and after the number.
    if (list.level == RtfList::Level::Bullet) {
        result.setStyle(QTextListFormat::ListDisc);
    } else {
        switch (list.style) {
        case RtfList::Style::Decimal: result.setStyle(QTextListFormat::ListDecimal); break;
        case RtfList::Style::LowerLetter: result.setStyle(QTextListFormat::ListLowerAlpha); break;
        case RtfList::Style::UpperLetter: result.setStyle(QTextListFormat::ListUpperAlpha); break;
        case RtfList::Style::LowerRoman: result.setStyle(QTextListFormat::ListLowerRoman); break;
        case RtfList::Style::UpperRoman: result.setStyle(QTextListFormat::ListUpperRoman); break;
        }
        result.setNumberPrefix(listText(list.textBefore));
        result.setNumberSuffix(listText(list.textAfter));
    }
    // The paragraph's own indents place the number, as in the control.
    result.setIndent(0);
    // Every RtfList field is stored, so the writer can rebuild the \pn group as it was read.
    result.setProperty(ListLevel, int(list.level));
    result.setProperty(ListStyle, int(list.style));
    result.setProperty(ListStart, list.start);
    result.setProperty(ListIndent, list.indent);
    result.setProperty(ListSpacing, list.spacing);
    result.setProperty(ListHanging, list.hanging);
    result.setProperty(ListFace, list.face);
    result.setProperty(ListCharset, list.charset);
    result.setProperty(ListHalfPoints, list.halfPoints);
    result.setProperty(ListTextBefore, list.textBefore);
    result.setProperty(ListTextAfter, list.textAfter);
    return result;
}

// A placeholder is drawn small and scaled by the editor: it costs nothing
// however large the picture claims to be.
QImage placeholder(QSize size)
{
    // The image is no larger than 64 by 64 pixels, light grey with a dashed border; the image
    // format's own width and height make the editor stretch it to the picture's shown size.
    QImage image(size.boundedTo(QSize(64, 64)), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(240, 240, 240));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

} // namespace

// The cursor starts at the document's beginning, and every insertion after this lands inside the
// one edit block.
RtfDocumentSink::RtfDocumentSink(QTextDocument& document)
    : m_document(document)
    , m_cursor(&document)
{
    m_cursor.beginEditBlock();
}

// Covers a reader that stopped before documentEnd, so the edit block is never left open.
RtfDocumentSink::~RtfDocumentSink()
{
    if (!m_ended)
        m_cursor.endEditBlock();
}

// Opens the block that the last paragraph end deferred. Each method that inserts content calls
// this first, so content always follows the last paragraph mark in a block of its own.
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
    QTextCharFormat charFormat = toCharFormat(format);
    // The text itself goes into a property, and the document holds one object character in its
    // place.
    if (format.hidden) {
        // Hidden text is an island: it keeps its place and is written back, unseen.
        charFormat.setObjectType(RichTextFormat::IslandObject);
        charFormat.setProperty(RichTextFormat::HiddenText, run.toString());
        m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), charFormat);
        return;
    }
    m_cursor.insertText(run.toString(), charFormat);
}

// The goal size (\picwgoal, \pichgoal, in twips) wins over \picw and \pich, and \picscalex and
// \picscaley are percentages, zero or less meaning 100. \picwgoal960 gives 64 pixels; a metafile
// with only \picw2540 gives 2540 * 96 / 2540 = 96 pixels; \picscalex50 halves either. qMin(...,
// 1e6) keeps the value within int before rounding, then each side is held to 1..4096.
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
    // Bounded, so that a hostile size cannot make the editor lay out a huge picture.
    return QSize(qBound(1, qRound(qMin(naturalWidth * scaleX, 1e6)), 4096),
                 qBound(1, qRound(qMin(naturalHeight * scaleY, 1e6)), 4096));
}

// PNG and JPEG bytes are read as they are; a DIB is made into a BMP file. Every other kind leaves
// the format empty and gets the placeholder.
QImage RtfDocumentSink::displayImage(const RtfPicture& picture, QSize size)
{
    QByteArray bytes;
    QByteArray format;
    switch (picture.kind) {
    case RtfPicture::Kind::Png:
        bytes = picture.data;
        format = "PNG";
        break;
    case RtfPicture::Kind::Jpeg:
        bytes = picture.data;
        format = "JPEG";
        break;
    case RtfPicture::Kind::Dib: {
        // A device-independent bitmap is a BMP file without its 14-byte file header.
        bytes = "BM";
        // The file header is "BM", the file size, four zero bytes and the offset of the pixels: 14
        // plus the bitmap header's own size, which is its first four bytes. A 40-byte header gives
        // an offset of 54.
        const quint32 fileSize = quint32(14 + picture.data.size());
        bytes.append(reinterpret_cast<const char*>(&fileSize), 4);
        bytes.append(4, '\0');
        quint32 offset = 14;
        if (picture.data.size() >= 4) {
            quint32 headerSize = 0;
            std::memcpy(&headerSize, picture.data.constData(), 4);
            offset += headerSize;
        }
        bytes.append(reinterpret_cast<const char*>(&offset), 4);
        bytes.append(picture.data);
        format = "BMP";
        break;
    }
    default:
        break;
    }
    if (!format.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        // Decoded straight at the size it is shown, never at a size the data claims.
        if (reader.canRead()) {
            // The reader is asked for the shown size so that large pictures are never decoded at
            // full resolution; if it returns another size, the result is scaled afterwards.
            if (reader.size() != size)
                reader.setScaledSize(size);
            QImage image = reader.read();
            if (!image.isNull())
                return image.size() == size
                           ? image
                           : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    // Metafiles and pictures that do not decode keep their place in the text.
    return placeholder(size);
}

// Each decode is charged at four bytes a pixel of the decoded size: a picture bounded to 2048 by
// 2048 costs 16 MiB, so four of them use up the 64 MiB budget and later pictures show as
// placeholders. The format keeps the full shown size, so the editor scales the smaller decoded
// image up to it.
QTextImageFormat RtfDocumentSink::imageFormat(const RtfPicture& picture, const RtfCharFormat& format)
{
    const QSize size = displaySize(picture);
    // Decoded no larger than MaxDecodedSide, and within the document's budget.
    const QSize decoded = size.boundedTo(QSize(MaxDecodedSide, MaxDecodedSide));
    const qint64 cost = qint64(decoded.width()) * decoded.height() * 4;
    QImage image;
    if (m_decodedBytes + cost <= MaxDecodedBytes) {
        m_decodedBytes += cost;
        image = displayImage(picture, decoded);
    } else {
        image = placeholder(decoded);
    }
    // The counter makes every picture's resource name unique within this sink.
    const QString name = QStringLiteral("orva-picture:%1").arg(++m_pictures);
    m_document.addResource(QTextDocument::ImageResource, QUrl(name), image);

    QTextImageFormat result;
    // The run's character format is merged in, so a picture carries the font and styles it stood
    // in.
    result.merge(toCharFormat(format));
    result.setName(name);
    result.setWidth(size.width());
    result.setHeight(size.height());
    // The original bytes and control words go with the picture, so the writer can give it back
    // exactly as it was read.
    result.setProperty(RichTextFormat::PictureData, picture.data);
    result.setProperty(RichTextFormat::PictureControls, picture.controls);
    return result;
}

void RtfDocumentSink::picture(const RtfPicture& picture, const RtfCharFormat& format)
{
    startPendingBlock();
    m_cursor.insertImage(imageFormat(picture, format));
}

// An island that comes with a picture (an embedded object's result) is shown as that picture and
// carries the object's RTF; any other island is one invisible object character carrying its RTF.
void RtfDocumentSink::island(const RtfVerbatim& island, const RtfPicture* shown,
                             const RtfCharFormat& format)
{
    startPendingBlock();
    if (shown) {
        QTextImageFormat image = imageFormat(*shown, format);
        image.setProperty(RichTextFormat::Island, RichTextFormat::toProperty(island));
        m_cursor.insertImage(image);
        return;
    }
    QTextCharFormat charFormat = toCharFormat(format);
    charFormat.setObjectType(RichTextFormat::IslandObject);
    charFormat.setProperty(RichTextFormat::Island, RichTextFormat::toProperty(island));
    m_cursor.insertText(QString(QChar::ObjectReplacementCharacter), charFormat);
}

// A table row kept whole also records the paragraph's text at this moment, so the row is written
// back verbatim only while that text is unchanged. A paragraph outside a list ends the current
// list; one whose RtfList equals the previous paragraph's joins that list, and any other starts a
// new one.
void RtfDocumentSink::setBlockFormat(const RtfParagraphFormat& format)
{
    QTextBlockFormat blockFormat = toBlockFormat(format);
    if (!format.tableRow.isEmpty()) {
        blockFormat.setProperty(RichTextFormat::TableRow, RichTextFormat::toProperty(format.tableRow));
        blockFormat.setProperty(RichTextFormat::TableRowText, m_cursor.block().text());
    }
    m_cursor.setBlockFormat(blockFormat);
    if (format.list.level == RtfList::Level::None) {
        m_list = nullptr;
        return;
    }
    // Consecutive paragraphs numbered alike are one list.
    if (m_list && m_listFormat == format.list) {
        m_list->add(m_cursor.block());
    } else {
        m_list = m_cursor.createList(toListFormat(format.list));
        m_listFormat = format.list;
    }
}

// A block of length 1 holds only its separator, so an empty paragraph, like a table row kept
// whole, keeps the paragraph mark's character format for its height and for the writer. The next
// block is only marked pending.
void RtfDocumentSink::paragraphEnd(const RtfParagraphFormat& format,
                                   const RtfCharFormat& characterFormat)
{
    startPendingBlock();
    setBlockFormat(format);
    if (m_cursor.block().length() == 1 || !format.tableRow.isEmpty())
        m_cursor.setBlockCharFormat(toCharFormat(characterFormat));
    m_blockPending = true;
}

// When the document's last paragraph had no closing \par, its block is still open and takes the
// format in force at the end.
void RtfDocumentSink::documentEnd(const RtfParagraphFormat& format)
{
    // The last \par of a document does not open another paragraph.
    if (!m_blockPending)
        setBlockFormat(format);
    m_cursor.endEditBlock();
    m_ended = true;
}
