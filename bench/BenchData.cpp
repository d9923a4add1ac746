/*
 * Builds flipcharts for the benchmarks in memory: flipchart() fills a FlipchartData with a title,
 * a key from FlipchartKey::compute and the requested number of cards, each holding cardContent's
 * RTF for its number.
 */
#include "bench/BenchData.h"

#include "flipchart/FlipchartKey.h"

QString BenchData::cardContent(int cardNumber)
{
    // The card number replaces %1 in the heading, so cards differ only there; it is not checked,
    // so 0 or a negative number appears as written.
    return QStringLiteral(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 MS "
               "Sans Serif;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;"
               "\\red0\\green0\\blue128;}\r\n\\viewkind4\\uc1\\pard\\cf1\\b\\f1\\fs28 Step %1: check "
               "the valve\\cf0\\b0\\f0\\fs20\\par\r\n\\par\r\nTurn the handle clockwise until it "
               "stops, then read the gauge. If the needle is in the \\cf2\\i red zone\\cf0\\i0 , "
               "open the relief valve and call the supervisor.\\par\r\n\\pard\\li360 - wear "
               "gloves\\par\r\n- keep the door open\\par\r\n}\r\n")
        .arg(cardNumber);
}

FlipchartData BenchData::flipchart(const QString& fileName, const QString& title, int cards)
{
    FlipchartData data;
    data.Title = title;
    // The key is computed from both fileName and title, so changing either gives a different key.
    data.Key = FlipchartKey::compute(fileName, title);
    data.Appearance.cardColor = 12648447;
    // Cards are numbered from 1; a count of zero or less leaves Cards empty.
    for (int i = 1; i <= cards; ++i) {
        TCard& card = data.Cards.emplace_back();
        card.Title = QStringLiteral("Card %1").arg(i);
        card.Content = cardContent(i);
        card.SavedContent = card.Content;
    }
    return data;
}
