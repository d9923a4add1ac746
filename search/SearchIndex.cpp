/*
 * Answers a query across every indexed flipchart. find folds the query into words, asks each
 * flipchart for its matching cards in key order, and sorts them into cards whose title holds every
 * word and the rest. It then builds up to limit hits, title group first. For each hit it records
 * where the title matches and picks a line of the card text to show.
 */
#include "search/SearchIndex.h"

#include "search/TextFolding.h"

namespace {

// Longer lines are shown as a piece around the match.
constexpr qsizetype LineExcerpt = 160;
// Example: in a 300-character line with the match at 120, the excerpt covers 70 to 230 with an
// ellipsis on both sides. The match then starts at 120 - 70 + 1 = 51 in the excerpt.
constexpr qsizetype ContextBefore = 50;

struct Found {
    int key;
    const IndexedFlipchart* flipchart;
    int card;
};

// The earliest match of any of the words in text.
TextFolding::Match firstMatch(QStringView text, const QStringList& words)
{
    TextFolding::Match best;
    for (const QString& word : words) {
        // A negative start means this word does not begin a word of the text.
        const TextFolding::Match match = TextFolding::findWordStart(text, word);
        if (match.start >= 0 && (best.start < 0 || match.start < best.start))
            best = match;
    }
    return best;
}

void setLine(SearchHit& hit, const QString& text, const QStringList& words)
{
    const QStringList lines = text.split(u'\n');
    int shown = -1;
    TextFolding::Match match;
    // Stops at the first line that holds any word; match keeps that line's result.
    for (int i = 0; i < lines.size() && match.start < 0; ++i) {
        match = firstMatch(lines[i], words);
        if (match.start >= 0)
            shown = i;
    }
    if (shown < 0) {
        // Only the title matched: the first line that says something.
        for (int i = 0; i < lines.size() && shown < 0; ++i)
            if (!lines[i].trimmed().isEmpty())
                shown = i;
    }
    // A card whose text is empty or only blank lines shows no line and keeps lineNumber -1.
    if (shown < 0)
        return;
    hit.lineNumber = shown;
    QString line = lines[shown];
    qsizetype start = match.start;
    if (line.size() > LineExcerpt) {
        // With no match in the line, the excerpt is taken from its beginning.
        const qsizetype from = start < 0 ? 0 : qMax<qsizetype>(0, start - ContextBefore);
        const qsizetype to = qMin(line.size(), from + LineExcerpt);
        QString excerpt = line.mid(from, to - from);
        if (from > 0) {
            excerpt.prepend(u'…');
            if (start >= 0)
                start = start - from + 1;
        }
        if (to < line.size())
            excerpt.append(u'…');
        line = excerpt;
    }
    hit.line = line;
    hit.lineMatchStart = start;
    hit.lineMatchLength = start >= 0 ? match.length : 0;
}

} // namespace

void SearchIndex::setFlipchart(int key, std::shared_ptr<const IndexedFlipchart> flipchart)
{
    m_flipcharts[key] = std::move(flipchart);
}

void SearchIndex::removeFlipchart(int key)
{
    m_flipcharts.erase(key);
}

QList<SearchHit> SearchIndex::find(QStringView query, int limit, int* total) const
{
    const QStringList words = TextFolding::queryWords(query);
    QList<QByteArray> utf8;
    for (const QString& word : words)
        utf8 << word.toUtf8();
    std::vector<Found> inTitle;
    std::vector<Found> inText;
    // An empty query finds nothing, and total is 0.
    if (!words.isEmpty())
        for (const auto& [key, flipchart] : m_flipcharts)
            for (const IndexedFlipchart::CardMatch& match : flipchart->match(utf8))
                (match.allInTitle ? inTitle : inText).push_back({key, flipchart.get(), match.card});
    if (total)
        *total = int(inTitle.size() + inText.size());

    QList<SearchHit> hits;
    auto add = [&](const Found& found, bool allInTitle) {
        // The limit caps only the hits that are built; total above has already counted every
        // match.
        if (hits.size() >= limit)
            return;
        SearchHit hit;
        hit.flipchart = found.key;
        hit.flipchartTitle = found.flipchart->title();
        hit.card = found.card;
        hit.cardTitle = found.flipchart->cardTitle(found.card);
        hit.inTitle = allInTitle;
        const TextFolding::Match title = firstMatch(hit.cardTitle, words);
        hit.titleMatchStart = title.start;
        hit.titleMatchLength = title.length;
        setLine(hit, found.flipchart->cardText(found.card), words);
        hits.append(hit);
    };
    for (const Found& found : inTitle)
        add(found, true);
    for (const Found& found : inText)
        add(found, false);
    return hits;
}
