/*
 * Builds a FlipchartData by applying the reader's nodes in file order, each card through
 * cardFromElement. It checks a result against its path through FlipchartKey.
 */
#include "flipchart/FlipchartData.h"

#include "flipchart/FlipchartKey.h"
#include "flipchart/LegacyContent.h"
#include "platform/RegularFile.h"

#include <new>

TCard cardFromElement(const CardElement& element)
{
    TCard card;
    card.Title = element.title;
    card.Content = element.content;
    card.ClipArt = element.clipArt;
    if (!element.isRtf)
        LegacyContent::ConvertLegacyContent(card);
    // SavedContent equal to Content marks the card as unchanged since reading.
    card.SavedContent = card.Content;
    return card;
}

void FlipchartData::apply(const FlipchartNode& node)
{
    if (const auto* card = std::get_if<CardElement>(&node)) {
        Cards.append(cardFromElement(*card));
    } else if (const auto* flipchart = std::get_if<FlipchartElement>(&node)) {
        // Attributes the element leaves out keep what an earlier element set.
        Title = flipchart->title.value_or(Title);
        Password = flipchart->password.value_or(Password);
        Key = flipchart->key.value_or(Key);
    } else if (const auto* appearance = std::get_if<AppearanceElement>(&node)) {
        Appearance.apply(*appearance);
    }
}

FlipchartData FlipchartData::readFile(const QString& path)
{
    try {
        FlipchartData data;
        for (const FlipchartNode& node : FlipchartReader::readFile(path))
            data.apply(node);
        return data;
    } catch (const std::bad_alloc&) {
        // Converting legacy content takes memory too.
        throw FileReadError(path, QStringLiteral("there is not enough memory to read it"));
    }
}

bool FlipchartData::isValidFor(const QString& filePath) const
{
    return !Cards.isEmpty() && Key == FlipchartKey::compute(filePath, Title);
}
