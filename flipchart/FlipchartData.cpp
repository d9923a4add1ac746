#include "flipchart/FlipchartData.h"

#include "flipchart/FlipchartKey.h"
#include "flipchart/LegacyContent.h"

void FlipchartData::apply(const FlipchartNode& node)
{
    if (const auto* card = std::get_if<CardElement>(&node)) {
        TCard& added = Cards.emplace_back();
        added.Title = card->title;
        added.Content = card->content;
        added.ClipArt = card->clipArt;
        if (!card->isRtf)
            LegacyContent::ConvertLegacyContent(added);
        added.SavedContent = added.Content;
    } else if (const auto* flipchart = std::get_if<FlipchartElement>(&node)) {
        Title = flipchart->title.value_or(Title);
        Password = flipchart->password.value_or(Password);
        Key = flipchart->key.value_or(Key);
    } else if (const auto* appearance = std::get_if<AppearanceElement>(&node)) {
        Appearance.apply(*appearance);
    }
}

FlipchartData FlipchartData::readFile(const QString& path)
{
    FlipchartData data;
    for (const FlipchartNode& node : FlipchartReader::readFile(path))
        data.apply(node);
    return data;
}

bool FlipchartData::isValidFor(const QString& filePath) const
{
    return !Cards.isEmpty() && Key == FlipchartKey::compute(filePath, Title);
}
