#pragma once

#include <QString>
#include <memory>

class QTextDocument;
class TCard;

// Early flipcharts kept card text in a small HTML-like markup (<p>, <b>, <i>,
// <u>, an <img src="..."> for the clip art, &amp; and &quot;). Reading such a
// flipchart turns the text into RTF with the same quirks the old conversion
// had, so that a card looks the same as it always did.
namespace LegacyContent {

enum class Style { Bold, Italic, Underline };

// Converts the card's content to RTF. The card is marked changed when the
// markup said more than its text (a background, a picture, tags, entities or
// surrounding blanks); a picture's name goes to the card's clip art.
void ConvertLegacyContent(TCard& card);

// The document the markup becomes, before it is written as RTF. Sets the
// card's Changed and ClipArt as ConvertLegacyContent does, comparing against
// the markup rather than the card's content.
std::unique_ptr<QTextDocument> toDocument(const QString& markup, TCard& card);

// Gives the text between each opening tag and the closing tag after it the
// style, and removes the tags. Searches ignore letter case; an opening tag
// without a closing one is removed unstyled, a lone closing tag stays.
void ApplyStyleTags(QTextDocument& document, const QString& openTag, const QString& closeTag,
                    Style style);

} // namespace LegacyContent
