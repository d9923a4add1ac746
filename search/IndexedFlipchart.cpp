/*
 * Builds one searchable copy of a flipchart and answers which cards hold every word of a query.
 * The constructor decodes each card to plain text and appends its folded title and text, each
 * followed by a line break, to one byte buffer, recording where each card's title, text and end
 * fall. match scans the whole buffer for the first word with scanAll, then checks each later word
 * with scanCard only in cards that held every earlier word. Each card keeps two bit masks, one bit
 * per word: one for a hit anywhere and one for a hit in the title.
 */
#include "search/IndexedFlipchart.h"

#include "richtext/RichText.h"
#include "search/TextFolding.h"

#include <cstring>

namespace {

bool startsWordAt(const QByteArray& folded, qsizetype at)
{
    // Offset 0 is the first card's title, so it begins a word.
    if (at == 0)
        return true;
    // The line breaks placed after each title and text make the first byte of every title and text
    // count as a word start.
    const char before = folded[at - 1];
    return before == ' ' || before == '\n';
}

// Words of scripts written without spaces may match at any character.
bool matchesAnywhere(const QByteArray& word)
{
    // Four bytes are enough for the first UTF-8 code point of the word.
    const QList<uint> codePoints = QString::fromUtf8(word.left(4)).toUcs4();
    return !codePoints.isEmpty() && TextFolding::isWordlessScript(codePoints.first());
}

const char* find(const char* from, const char* end, const QByteArray& word)
{
    // Skips the search when fewer bytes remain than the word holds.
    if (end - from < word.size())
        return nullptr;
    return static_cast<const char*>(memmem(from, size_t(end - from), word.constData(), size_t(word.size())));
}

} // namespace

IndexedFlipchart::IndexedFlipchart(const QString& title, const QList<CardSource>& cards)
    : m_title(title)
{
    m_cardTitles.reserve(cards.size());
    m_cardTexts.reserve(cards.size());
    m_spans.reserve(size_t(cards.size()));
    for (const CardSource& card : cards) {
        QString text;
        // A card whose RTF cannot be read is still found by its title.
        try {
            // On failure text stays empty, so only the title is indexed.
            text = RichText::toPlainText(card.content);
        } catch (const std::exception&) {
        }
        Span span;
        span.titleBegin = m_folded.size();
        m_folded += TextFolding::foldToUtf8(card.title);
        m_folded += '\n';
        span.textBegin = m_folded.size();
        m_folded += TextFolding::foldToUtf8(text);
        m_folded += '\n';
        span.end = m_folded.size();
        m_spans.push_back(span);
        m_cardTitles << card.title;
        m_cardTexts << text;
    }
}

void IndexedFlipchart::scanAll(const QByteArray& word, bool anywhere, int bit, std::vector<quint64>& titleMasks,
                               std::vector<quint64>& anyMasks) const
{
    const char* base = m_folded.constData();
    const char* end = base + m_folded.size();
    size_t card = 0;
    // The loop restarts from the jump at the end of the body, so there is at most one hit per
    // card.
    for (const char* hit = find(base, end, word); hit; hit = find(hit + 1, end, word)) {
        const qsizetype at = hit - base;
        if (!anywhere && !startsWordAt(m_folded, at))
            continue;
        // Hits come in buffer order, so the card index only moves forward across the scan.
        while (m_spans[card].end <= at)
            ++card;
        anyMasks[card] |= quint64(1) << bit;
        if (at < m_spans[card].textBegin)
            titleMasks[card] |= quint64(1) << bit;
        // The title comes first, so the first hit tells all there is to
        // know of this card: on to the next one.
        hit = base + m_spans[card].end - 1;
    }
}

void IndexedFlipchart::scanCard(int card, const QByteArray& word, bool anywhere, int bit,
                                std::vector<quint64>& titleMasks, std::vector<quint64>& anyMasks) const
{
    const char* base = m_folded.constData();
    const Span& span = m_spans[size_t(card)];
    const char* end = base + span.end;
    // The search runs from the title to the card's end, so a title hit, if any, is found before a
    // text hit.
    for (const char* hit = find(base + span.titleBegin, end, word); hit; hit = find(hit + 1, end, word)) {
        const qsizetype at = hit - base;
        if (!anywhere && !startsWordAt(m_folded, at))
            continue;
        anyMasks[size_t(card)] |= quint64(1) << bit;
        if (at < span.textBegin)
            titleMasks[size_t(card)] |= quint64(1) << bit;
        return;
    }
}

QList<IndexedFlipchart::CardMatch> IndexedFlipchart::match(const QList<QByteArray>& words) const
{
    QList<CardMatch> matches;
    // Words past the 64th are ignored because each mask has 64 bits.
    const int count = int(qMin<qsizetype>(words.size(), 64));
    if (count == 0 || m_spans.empty())
        return matches;
    // Shifting a 64-bit value by 64 is undefined, so 64 words get every bit set directly; for 3
    // words all is 0b111.
    const quint64 all = count == 64 ? ~quint64(0) : (quint64(1) << count) - 1;
    std::vector<quint64> titleMasks(m_spans.size());
    std::vector<quint64> anyMasks(m_spans.size());
    // The first word scans everything; the others only the cards that are
    // still in the running.
    scanAll(words[0], matchesAnywhere(words[0]), 0, titleMasks, anyMasks);
    for (int w = 1; w < count; ++w) {
        // A card is still a candidate only if every earlier word matched; for w = 2 that needs
        // anyMasks == 0b11.
        const quint64 before = (quint64(1) << w) - 1;
        const bool anywhere = matchesAnywhere(words[w]);
        for (size_t card = 0; card < m_spans.size(); ++card)
            if (anyMasks[card] == before)
                scanCard(int(card), words[w], anywhere, w, titleMasks, anyMasks);
    }
    for (size_t card = 0; card < m_spans.size(); ++card)
        if (anyMasks[card] == all)
            matches.append({int(card), titleMasks[card] == all});
    return matches;
}
