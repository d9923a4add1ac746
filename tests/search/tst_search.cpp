// Finding cards: what matches (case, accents, RTF and legacy markup, scripts
// beyond Windows-1252), which line is shown with which part marked, and the
// order of the hits.

#include "flipchart/FlipchartData.h"
#include "search/SearchIndex.h"
#include "search/TextFolding.h"

#include <QTest>

namespace {

// A flipchart of one card whose content is RTF, plain text or legacy
// markup, converted the way reading a file converts it.
std::shared_ptr<const IndexedFlipchart> oneCard(const QString& title, const QString& content, bool legacy)
{
    // The last element field is the negation of legacy, so the content is read either as RTF or as
    // legacy markup; the index receives only the converted title and content.
    const TCard card = cardFromElement(CardElement{title, content, QString(), !legacy});
    return std::make_shared<const IndexedFlipchart>(QStringLiteral("Flipchart"),
                                                    QList<IndexedFlipchart::CardSource>{{card.Title, card.Content}});
}

std::shared_ptr<const IndexedFlipchart> flipchart(const QString& title, const QStringList& cardTitlesAndTexts)
{
    // Entries alternate title and text; a trailing unpaired entry is ignored because the loop
    // needs i + 1 in range.
    QList<IndexedFlipchart::CardSource> cards;
    for (qsizetype i = 0; i + 1 < cardTitlesAndTexts.size(); i += 2)
        cards.append({cardTitlesAndTexts[i], cardTitlesAndTexts[i + 1]});
    return std::make_shared<const IndexedFlipchart>(title, cards);
}

QString marked(const SearchHit& hit)
{
    // Empty when the hit marks nothing in its line, as for hits found through the title alone.
    return hit.lineMatchStart < 0 ? QString() : hit.line.mid(hit.lineMatchStart, hit.lineMatchLength);
}

} // namespace

class tst_Search : public QObject {
    Q_OBJECT

private slots:
    void matching_data();
    void matching();
    void ranking();
    void longLinesAreShortenedAroundTheMatch();
    void replacingAFlipchartReplacesItsCards();
    void foldingKeepsPositions_data();
    void foldingKeepsPositions();
};

void tst_Search::matching_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("legacy");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("inTitle");
    QTest::addColumn<QString>("line");   // the line shown
    QTest::addColumn<QString>("marked"); // the part of it marked

    // A minimal RTF document: R places a body after \f0, so the header, font table and control
    // words surround the searched text.
    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 %1\\par\n}");
    auto R = [&](const char* body) { return rtf.arg(QString::fromUtf8(body)); };

    // Braces and \b around valve are markup, so the line shows plain text and the query matches
    // regardless of case.
    QTest::newRow("case ignored") << "VALVE" << "Check" << R("Turn the {\\b valve} slowly") << false
                                  << true << false << "Turn the valve slowly" << "valve";
    // \'e9 and \'ea decode to é and ê, and the unaccented query cafe still matches café.
    QTest::newRow("accent in the text") << "cafe" << "Break" << R("Le caf\\'e9 est pr\\'eat") << false
                                        << true << false << "Le café est prêt" << "café";
    QTest::newRow("accent in the query") << "CAFÉ" << "Break" << "Coffee at the cafe" << false
                                         << true << false << "Coffee at the cafe" << "cafe";
    // Groups split the word in the source, yet it is one word in the text; \par ends the shown
    // line before Then leave.
    QTest::newRow("formatting splits the word")
        << "extinguisher" << "Fire" << R("Use the ex{\\b ting}{\\i uish}er\\par Then leave") << false << true
        << false << "Use the extinguisher" << "extinguisher";
    // Names in the font table and control words are never searchable text.
    QTest::newRow("RTF source is not text") << "fonttbl" << "Fire" << R("Use the extinguisher") << false
                                            << false << false << "" << "";
    QTest::newRow("RTF control word is not text") << "ansicpg" << "Fire" << R("x") << false << false
                                                  << false << "" << "";
    // Tags are removed and &amp; becomes &; both query words must be present, and the first one,
    // hands, is marked.
    QTest::newRow("legacy markup converted")
        << "hands dry" << "Kitchen" << "<p>Wash your <b>hands</b> &amp; dry them</p>" << true << true << false
        << "Wash your hands & dry them" << "hands";
    QTest::newRow("legacy tag is not text") << "amp" << "Kitchen" << "<p>Salt &amp; pepper</p>" << true
                                            << false << false << "" << "";
    QTest::newRow("Greek without accents") << "καλημερα" << "Greeting" << R("\\u922?\\u945?\\u955?\\u951?\\u956?\\u941?\\u961?\\u945? world")
                                           << false << true << false << "Καλημέρα world" << "Καλημέρα";
    QTest::newRow("Cyrillic, upper case query") << "ВЫХОД" << "Двери" << "Пожарный выход слева" << false
                                                << true << false << "Пожарный выход слева" << "выход";
    // Unspaced Japanese text still allows a match in the middle of the sentence.
    QTest::newRow("Japanese inside a sentence") << "使い" << "Manual" << "消火器の使い方" << false << true
                                                << false << "消火器の使い方" << "使い";
    // Mathematical bold letters outside the BMP fold to plain abc, and the mark covers their
    // surrogate pairs.
    QTest::newRow("beyond the BMP") << "abc" << "Maths" << "Bold 𝐀𝐁𝐂 letters" << false << true << false
                                    << "Bold 𝐀𝐁𝐂 letters" << "𝐀𝐁𝐂";
    // ß folds to ss, but strasse starts in the middle of Hauptstraße, so there is no hit; the next
    // row finds it at a word start.
    QTest::newRow("sharp s") << "strasse" << "Address" << "Hauptstraße 5" << false << false << false << ""
                             << "";
    QTest::newRow("sharp s at a word start") << "strasse" << "Address" << "Straße 5" << false << true
                                             << false << "Straße 5" << "Straße";
    // The fi ligature folds to two letters, so fire matches, and the mark covers the single
    // ligature character.
    QTest::newRow("ligature") << "fire" << "Safety" << "In case of ﬁre" << false << true << false
                              << "In case of ﬁre" << "ﬁre";
    // A combining grave after e is ignored for matching but kept inside the marked part.
    QTest::newRow("decomposed accent") << "creme" << "Food" << "Cre\u0300me brulee" << false << true << false
                                       << "Cre\u0300me brulee" << "Cre\u0300me";
    // Queries match word prefixes, so rul finds rules; text inside a word does not match, as the
    // next row shows.
    QTest::newRow("prefix of a word") << "rul" << "House" << "Read the rules" << false << true << false
                                      << "Read the rules" << "rul";
    QTest::newRow("middle of a word") << "ule" << "House" << "Read the rules" << false << false << false
                                      << "" << "";
    // The hyphen splits the query into e and mail, and only the first word, e, is marked.
    QTest::newRow("punctuation is a space") << "e-mail" << "Contact" << "Send an e-mail now" << false
                                            << true << false << "Send an e-mail now" << "e";
    // Every query word must occur somewhere in the card; fire in the title is not enough without
    // stairs.
    QTest::newRow("every word needed") << "fire stairs" << "Fire drill" << "Leave by the lift" << false
                                       << false << false << "" << "";
    // Words may be split between title and text; the shown line is the text line holding stairs,
    // not the first line.
    QTest::newRow("words in title and text") << "fire stairs" << "Fire drill" << "Intro\nLeave by the stairs"
                                             << false << true << false << "Leave by the stairs" << "stairs";
    // When the title holds every word, the hit is in the title and the shown line is the text's
    // first line with nothing marked.
    QTest::newRow("all words in the title") << "drill fire" << "Fire drill" << "Leave calmly" << false << true
                                            << true << "Leave calmly" << "";
    // An empty text still gives a title hit, with an empty line.
    QTest::newRow("title match, text without") << "drill" << "Fire drill" << "" << false << true << true
                                               << "" << "";
    // A query of only spaces and punctuation has no words and finds nothing.
    QTest::newRow("blank query") << "  - " << "Fire" << "Anything" << false << false << false << "" << "";
}

void tst_Search::matching()
{
    QFETCH(QString, query);
    QFETCH(QString, title);
    QFETCH(QString, content);
    QFETCH(bool, legacy);
    QFETCH(bool, found);
    QFETCH(bool, inTitle);
    QFETCH(QString, line);
    QFETCH(QString, marked);

    SearchIndex index;
    index.setFlipchart(0, oneCard(title, content, legacy));
    int total = -1;
    // total receives the count of all hits regardless of the limit; with a single card it equals
    // the number of hits.
    const QList<SearchHit> hits = index.find(query, SearchIndex::DefaultLimit, &total);
    QCOMPARE(hits.size(), found ? 1 : 0);
    QCOMPARE(total, hits.size());
    if (!found)
        return;
    QCOMPARE(hits[0].cardTitle, title);
    QCOMPARE(hits[0].inTitle, inTitle);
    QCOMPARE(hits[0].line, line);
    QCOMPARE(::marked(hits[0]), marked);
    // A title hit must also say where in the title the match lies.
    if (inTitle)
        QVERIFY(hits[0].titleMatchStart >= 0);
}

void tst_Search::ranking()
{
    SearchIndex index;
    // Keys order the flipcharts, whatever order they are put in.
    index.setFlipchart(2, flipchart(QStringLiteral("Second"), {QStringLiteral("Lunch"), QStringLiteral("Pump the water"),
                                                               QStringLiteral("Pump room"), QStringLiteral("Keys")}));
    index.setFlipchart(1, flipchart(QStringLiteral("First"), {QStringLiteral("Start"), QStringLiteral("Check the pump"),
                                                              QStringLiteral("Other"), QStringLiteral("Nothing"),
                                                              QStringLiteral("Pumps"), QStringLiteral("Oil")}));
    int total = 0;
    // Cards are numbered from 0 in each flipchart: Pumps is First's card 2 and Pump room is
    // Second's card 1, and pump matches Pumps as a prefix.
    QList<SearchHit> hits = index.find(u"pump", SearchIndex::DefaultLimit, &total);
    QList<QPair<int, int>> order;
    for (const SearchHit& hit : hits)
        order.append({hit.flipchart, hit.card});
    // Title hits first (First's card 3, then Second's card 2), then text hits.
    const QList<QPair<int, int>> expected{{1, 2}, {2, 1}, {1, 0}, {2, 0}};
    // Within each group, flipchart key 1 comes before key 2.
    QCOMPARE(order, expected);
    QCOMPARE(hits[0].flipchartTitle, QStringLiteral("First"));

    // The limit keeps the best, the total counts all.
    hits = index.find(u"pump", 3, &total);
    // Limit 3 drops the last text hit, Second's card 0, so the last one kept is First's card 0
    // while total still reports 4.
    QCOMPARE(hits.size(), 3);
    QCOMPARE(total, 4);
    QCOMPARE(hits.last().card, 0);
    QCOMPARE(hits.last().flipchart, 1);
}

void tst_Search::longLinesAreShortenedAroundTheMatch()
{
    // 500 characters before the needle and 500 after force the shown line to be cut on both sides.
    const QString before = QStringLiteral("word ").repeated(100);
    const QString after = QStringLiteral(" more").repeated(100);
    SearchIndex index;
    index.setFlipchart(0, flipchart(QStringLiteral("F"), {QStringLiteral("Card"), before + QStringLiteral("Needle") + after}));
    const QList<SearchHit> hits = index.find(u"needle");
    QCOMPARE(hits.size(), 1);
    // The shortened line keeps the match, shows ellipses where it was cut, and lineMatchStart must
    // index into the shortened line.
    QVERIFY(hits[0].line.size() < 200);
    QVERIFY(hits[0].line.startsWith(u'…'));
    QVERIFY(hits[0].line.endsWith(u'…'));
    QCOMPARE(marked(hits[0]), QStringLiteral("Needle"));
}

void tst_Search::replacingAFlipchartReplacesItsCards()
{
    SearchIndex index;
    // Two flipcharts with the same text give two hits; setting key 0 again replaces its cards
    // rather than adding to them.
    index.setFlipchart(0, flipchart(QStringLiteral("F"), {QStringLiteral("A"), QStringLiteral("old text")}));
    index.setFlipchart(1, flipchart(QStringLiteral("G"), {QStringLiteral("B"), QStringLiteral("old text")}));
    QCOMPARE(index.find(u"old").size(), 2);
    index.setFlipchart(0, flipchart(QStringLiteral("F"), {QStringLiteral("A"), QStringLiteral("new text")}));
    QCOMPARE(index.find(u"old").size(), 1);
    QCOMPARE(index.find(u"new").size(), 1);
    // Removing key 1 drops its cards and leaves a single flipchart.
    index.removeFlipchart(1);
    QCOMPARE(index.find(u"old").size(), 0);
    QCOMPARE(index.flipchartCount(), 1);
}

void tst_Search::foldingKeepsPositions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("marked");

    QTest::newRow("plain") << "a Valve" << "valve" << "Valve";
    // ß folds to two letters, yet the returned position maps back to valve in the original text.
    QTest::newRow("after an expansion") << "ß valve" << "valve" << "valve";
    // The combining acute after cafe belongs to the word, so the match extends over it.
    QTest::newRow("mark after the word stays with it") << "cafe\u0301 au lait" << "cafe" << "cafe\u0301";
    // Two surrogate pairs match two folded letters, and the length covers four UTF-16 units.
    QTest::newRow("surrogate pair") << "x 𝐀𝐁 y" << "ab" << "𝐀𝐁";
    // A match found only inside a word gives a negative start, compared here as an empty string.
    QTest::newRow("not at a word start") << "pump" << "ump" << "";
}

void tst_Search::foldingKeepsPositions()
{
    QFETCH(QString, text);
    QFETCH(QString, query);
    QFETCH(QString, marked);
    // Only the query is folded; the text is passed unfolded, so start and length index the
    // original string.
    const TextFolding::Match match = TextFolding::findWordStart(text, TextFolding::fold(query));
    QCOMPARE(match.start < 0 ? QString() : text.mid(match.start, match.length), marked);
}

QTEST_GUILESS_MAIN(tst_Search)
#include "tst_search.moc"
