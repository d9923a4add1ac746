// The three-way merge of a flipchart: one row per kind of change on each
// side, conflicts and their choices, the settings, and the matching rule.

#include "flipchart/FlipchartMerge.h"

#include <QTest>

namespace {

// Cards written as words: "B" is card B with the text "text of B", "B:new"
// card B with the text "new"; "_" in a text stands for a space.
QList<TCard> cardsOf(const QString& words)
{
    QList<TCard> list;
    for (const QString& word : words.split(u' ', Qt::SkipEmptyParts)) {
        TCard& card = list.emplace_back();
        card.Title = word.section(u':', 0, 0);
        card.Content = word.contains(u':') ? word.section(u':', 1).replace(u'_', u' ') : QStringLiteral("text of ") + card.Title;
        card.SavedContent = card.Content;
    }
    return list;
}

QString words(const QList<TCard>& list)
{
    QStringList out;
    for (const TCard& card : list)
        out << (card.Content == QStringLiteral("text of ") + card.Title ? card.Title
                                                                        : card.Title + u':' + QString(card.Content).replace(u' ', u'_'));
    return out.join(u' ');
}

// Builds a chart whose Key is derived from its title. The settings test relies on this to check
// that the merged Key always goes with the winning title.
FlipchartData flipchart(const QString& cardWords, const QString& title = QStringLiteral("Chart"))
{
    FlipchartData data;
    data.Title = title;
    data.Key = QStringLiteral("key of ") + title;
    data.Cards = cardsOf(cardWords);
    return data;
}

} // namespace

// Registered as a metatype so that MergeChoice can be a QTest column and be read back with QFETCH
// in conflictChoices.
Q_DECLARE_METATYPE(MergeChoice)

class tst_FlipchartMerge : public QObject {
    Q_OBJECT

private slots:
    void cards_data();
    void cards();
    void conflictChoices_data();
    void conflictChoices();
    void settings_data();
    void settings();
    void matchingRule_data();
    void matchingRule();
    void longFlipchartsMatchWithoutATable();
};

void tst_FlipchartMerge::cards_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("merged"); // conflicts keep both, mine first
    QTest::addColumn<int>("conflicts");

    QTest::newRow("nothing changed") << "A B C" << "A B C" << "A B C" << "A B C" << 0;
    QTest::newRow("theirs edit text") << "A B C" << "A B:t C" << "A B C" << "A B:t C" << 0;
    QTest::newRow("mine edit text") << "A B C" << "A B C" << "A B:m C" << "A B:m C" << 0;
    QTest::newRow("theirs retitle") << "A B C" << "A X:text_of_B C" << "A B C" << "A X:text_of_B C" << 0;
    QTest::newRow("each edits another card") << "A B C" << "A:t B C" << "A B C:m" << "A:t B C:m" << 0;
    QTest::newRow("both edit alike") << "A B C" << "A B:x C" << "A B:x C" << "A B:x C" << 0;
    // Theirs rewrites B so that it is card X with its own default text, while mine edits B. The
    // matching rule still pairs X with B by place, so both sides changed the same card. The result
    // is one conflict, with mine's B:m placed before theirs' X.
    QTest::newRow("theirs rewrite, mine edit the card") << "A B C" << "A X C" << "A B:m C" << "A B:m X C" << 1;
    QTest::newRow("both edit differently") << "A B C" << "A B:t C" << "A B:m C" << "A B:m B:t C" << 1;
    QTest::newRow("theirs delete") << "A B C" << "A C" << "A B C" << "A C" << 0;
    QTest::newRow("mine delete") << "A B C" << "A B C" << "A C" << "A C" << 0;
    QTest::newRow("both delete") << "A B C" << "A C" << "A C" << "A C" << 0;
    QTest::newRow("theirs delete, mine edit") << "A B C" << "A C" << "A B:m C" << "A B:m C" << 1;
    QTest::newRow("mine delete, theirs edit") << "A B C" << "A B:t C" << "A C" << "A B:t C" << 1;
    QTest::newRow("theirs add at end, mine in the middle") << "A B" << "A B T" << "A M B" << "A M B T" << 0;
    // When both sides insert at the same place, theirs' new card comes before mine's. The mirrored
    // check only compares sizes, because this order flips when the sides are swapped.
    QTest::newRow("both add at the front") << "A B" << "T A B" << "M A B" << "T M A B" << 0;
    QTest::newRow("both add the same card") << "A B" << "A N B" << "A N B" << "A N B" << 0;
    // Theirs' insertion survives even though the card it followed was deleted by mine. It keeps
    // its place between A and C.
    QTest::newRow("theirs add after a card mine deleted") << "A B C" << "A B T C" << "A C" << "A T C" << 0;
    QTest::newRow("theirs move, mine edit another") << "A B C" << "C A B" << "A B:m C" << "C A B:m" << 0;
    // The edit travels with the moved card to its new place, so a move on one side and an edit on
    // the other never conflict.
    QTest::newRow("theirs move, mine edit it") << "A B C" << "C A B" << "A B C:m" << "C:m A B" << 0;
    QTest::newRow("mine move, theirs edit it") << "A B C" << "A:t B C" << "B C A" << "B C A:t" << 0;
    QTest::newRow("mine move, theirs delete it") << "A B C" << "B C" << "B C A" << "B C" << 0;
    QTest::newRow("both move alike") << "A B C" << "C A B" << "C A B" << "C A B" << 0;
    QTest::newRow("mine into an empty flipchart") << "" << "" << "N" << "N" << 0;
    // Theirs deleted both cards. Mine edited A, which gives a conflict, and the unchanged B stays
    // deleted. The conflict yields only A:m, because theirs has no version of A to add.
    QTest::newRow("theirs empty it, mine edit") << "A B" << "" << "A:m B" << "A:m" << 1;
    // Two conflicts arise: A, which both sides edited, and D, which theirs deleted and mine
    // edited. B and C each changed on one side only, so B:m and C:t merge cleanly.
    QTest::newRow("conflicts among clean changes") << "A B C D" << "A:t B C:t" << "A:m B:m C D:m"
                                                   << "A:m A:t B:m C:t D:m" << 2;
}

void tst_FlipchartMerge::cards()
{
    QFETCH(QString, base);
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(QString, merged);
    QFETCH(int, conflicts);

    // The constructor takes base, theirs and mine in that order. Calling result() with no choices
    // gives the merged cards that the merged column shows.
    const FlipchartMerge merge(flipchart(base), flipchart(theirs), flipchart(mine));
    QCOMPARE(words(merge.result().Cards), merged);
    QCOMPARE(int(merge.conflicts().size()), conflicts);
    for (const MergeConflict& conflict : merge.conflicts()) {
        QCOMPARE(conflict.kind, MergeConflict::Kind::Card);
        // Card conflicts in these rows come only from a base card that changed on both sides. A
        // card both sides added is never a conflict, so every conflict has a base version.
        QVERIFY(conflict.base.has_value());
    }
    // The same changes the other way round differ only in the order of
    // cards both added and of the two versions of a conflict.
    const FlipchartMerge mirrored(flipchart(base), flipchart(mine), flipchart(theirs));
    QCOMPARE(int(mirrored.conflicts().size()), conflicts);
    QCOMPARE(mirrored.result().Cards.size(), merge.result().Cards.size());
}

void tst_FlipchartMerge::conflictChoices_data()
{
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("mine");
    QTest::addColumn<MergeChoice>("choice");
    QTest::addColumn<QString>("merged");

    // Each row starts from base "A B C" and has exactly one conflict, on card B.
    QTest::newRow("edited both, keep mine") << "A B:t C" << "A B:m C" << MergeChoice::KeepMine << "A B:m C";
    QTest::newRow("edited both, keep theirs") << "A B:t C" << "A B:m C" << MergeChoice::KeepTheirs << "A B:t C";
    QTest::newRow("edited both, keep both") << "A B:t C" << "A B:m C" << MergeChoice::KeepBoth << "A B:m B:t C";
    QTest::newRow("they deleted, keep mine") << "A C" << "A B:m C" << MergeChoice::KeepMine << "A B:m C";
    QTest::newRow("they deleted, keep theirs") << "A C" << "A B:m C" << MergeChoice::KeepTheirs << "A C";
    // Keeping mine after mine deleted the card means B stays deleted.
    QTest::newRow("I deleted, keep mine") << "A B:t C" << "A C" << MergeChoice::KeepMine << "A C";
    // Keeping both when one side deleted the card leaves just the version that still exists.
    QTest::newRow("I deleted, keep both") << "A B:t C" << "A C" << MergeChoice::KeepBoth << "A B:t C";
}

void tst_FlipchartMerge::conflictChoices()
{
    QFETCH(QString, theirs);
    QFETCH(QString, mine);
    QFETCH(MergeChoice, choice);
    QFETCH(QString, merged);

    const FlipchartMerge merge(flipchart(QStringLiteral("A B C")), flipchart(theirs), flipchart(mine));
    QCOMPARE(int(merge.conflicts().size()), 1);
    const MergeConflict& conflict = merge.conflicts().front();
    // Apart from B, no card title in these rows contains the letter B. So a side holds a version
    // in the conflict exactly when its words still name B.
    QCOMPARE(conflict.mine.has_value(), mine.contains(u'B'));
    QCOMPARE(conflict.theirs.has_value(), theirs.contains(u'B'));
    // One choice is given for the single conflict.
    const FlipchartData result = merge.result({choice});
    QCOMPARE(words(result.Cards), merged);
    for (const TCard& card : result.Cards)
        QCOMPARE(card.SavedContent, card.Content); // as written
}

void tst_FlipchartMerge::settings_data()
{
    QTest::addColumn<QString>("theirsTitle");
    QTest::addColumn<QString>("mineTitle");
    QTest::addColumn<QString>("theirsPassword");
    QTest::addColumn<QString>("minePassword");
    QTest::addColumn<int>("theirsCardColor");
    QTest::addColumn<int>("mineCardColor");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("cardColor");
    // The conflicts column lists the kinds of the settings conflicts, comma-joined in the order
    // conflicts() returns them. An empty string means no conflict.
    QTest::addColumn<QString>("conflicts");

    const int white = OrvaColors::clWhite;
    QTest::newRow("unchanged") << "Chart" << "Chart" << "" << "" << white << white << "Chart" << "" << white << "";
    QTest::newRow("theirs retitle") << "Theirs" << "Chart" << "" << "" << white << white << "Theirs" << "" << white << "";
    QTest::newRow("mine retitle") << "Chart" << "Mine" << "" << "" << white << white << "Mine" << "" << white << "";
    // Both sides changed the title, so mine's title is kept and a Title conflict is reported.
    QTest::newRow("both retitle") << "Theirs" << "Mine" << "" << "" << white << white << "Mine" << "" << white << "Title";
    // Changes to different settings merge without conflict, each side's change being kept.
    QTest::newRow("theirs set a password, mine retitle")
        << "Chart" << "Mine" << "pw" << "" << white << white << "Mine" << "pw" << white << "";
    QTest::newRow("both set passwords")
        << "Chart" << "Chart" << "pw1" << "pw2" << white << white << "Chart" << "pw2" << white << "Password";
    QTest::newRow("theirs card colour") << "Chart" << "Chart" << "" << "" << 255 << white << "Chart" << "" << 255 << "";
    QTest::newRow("both card colours")
        << "Chart" << "Chart" << "" << "" << 255 << 65280 << "Chart" << "" << 65280 << "CardColor";
}

void tst_FlipchartMerge::settings()
{
    QFETCH(QString, theirsTitle);
    QFETCH(QString, mineTitle);
    QFETCH(QString, theirsPassword);
    QFETCH(QString, minePassword);
    QFETCH(int, theirsCardColor);
    QFETCH(int, mineCardColor);
    QFETCH(QString, title);
    QFETCH(QString, password);
    QFETCH(int, cardColor);
    QFETCH(QString, conflicts);

    FlipchartData theirs = flipchart(QStringLiteral("A"), theirsTitle);
    theirs.Password = theirsPassword;
    theirs.Appearance.cardColor = theirsCardColor;
    FlipchartData mine = flipchart(QStringLiteral("A"), mineTitle);
    mine.Password = minePassword;
    mine.Appearance.cardColor = mineCardColor;
    const FlipchartMerge merge(flipchart(QStringLiteral("A")), theirs, mine);

    // Names are read by int(conflict.kind), so this array's order must follow the order of
    // MergeConflict::Kind, with Card at 0 through CardColor at 5.
    static const char* const kinds[] = {"Card", "Title", "Password", "ListColor", "ListFont", "CardColor"};
    QStringList found;
    for (const MergeConflict& conflict : merge.conflicts())
        found << QLatin1String(kinds[int(conflict.kind)]);
    QCOMPARE(found.join(u','), conflicts);

    // Conflicts without a choice keep mine; the key goes with its title.
    const FlipchartData merged = merge.result();
    QCOMPARE(merged.Title, title);
    QCOMPARE(merged.Key, QStringLiteral("key of ") + title);
    QCOMPARE(merged.Password, password);
    QCOMPARE(int(merged.Appearance.cardColor), cardColor);
    QCOMPARE(merged.Cards.size(), 1);
    if (!merge.conflicts().empty()) {
        // Every row has at most one conflict, so a single KeepTheirs covers it. This brings back
        // theirs' title with its key, password and card colour.
        const FlipchartData theirsChosen = merge.result({MergeChoice::KeepTheirs});
        QCOMPARE(theirsChosen.Title, theirsTitle);
        QCOMPARE(theirsChosen.Key, QStringLiteral("key of ") + theirsTitle);
        QCOMPARE(theirsChosen.Password, theirsPassword);
        QCOMPARE(int(theirsChosen.Appearance.cardColor), theirsCardColor);
    }
}

void tst_FlipchartMerge::matchingRule_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // Each entry is the index of a from-card in to, or "-" when no match is found. For example, "0
    // 2 3" means B and C skip the inserted N at index 1.
    QTest::addColumn<QString>("match"); // per card of from, its place in to or -

    QTest::newRow("identical") << "A B C" << "A B C" << "0 1 2";
    QTest::newRow("one inserted") << "A B C" << "A N B C" << "0 2 3";
    QTest::newRow("text edited") << "A B C" << "A B:x C" << "0 1 2";
    QTest::newRow("retitled") << "A B C" << "A X:text_of_B C" << "0 1 2";
    QTest::newRow("edited beyond recognition, by place") << "A B C" << "A X:y C" << "0 1 2";
    // C, edited to C:x, keeps its title and is matched to index 1. B, which held that place, goes
    // unmatched.
    QTest::newRow("title wins over place") << "A B C D" << "A C:x D" << "0 - 1 2";
    // Matches keep the order of both lists, so after B takes index 0, A cannot take an index that
    // lies before it. Only one of the two swapped cards can be matched.
    QTest::newRow("swapped: one stays, one is gone") << "A B" << "B A" << "- 0";
    // Equal titles pair up in order, which leaves the third A without a partner.
    QTest::newRow("duplicates in order") << "A A A" << "A A" << "0 1 -";
}

void tst_FlipchartMerge::matchingRule()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, match);

    QStringList found;
    // matchCards returns one entry per card of from, and a negative value means unmatched.
    for (int index : FlipchartMerge::matchCards(cardsOf(from), cardsOf(to)))
        found << (index < 0 ? QStringLiteral("-") : QString::number(index));
    QCOMPARE(found.join(u' '), match);
}

// Thousands of cards rearranged past the table's size are still matched in
// order, each card to its own.
void tst_FlipchartMerge::longFlipchartsMatchWithoutATable()
{
    QStringList from, to;
    for (int i = 0; i < 3000; ++i)
        from << QStringLiteral("C%1").arg(i);
    // Every other card moves to the end: no common run at either end.
    for (int i = 1; i < 3000; i += 2)
        to << from[i];
    // to now holds C1, C3, …, C2999 followed by C0, C2, …, C2998.
    for (int i = 0; i < 3000; i += 2)
        to << from[i];
    const std::vector<int> match = FlipchartMerge::matchCards(cardsOf(from.join(u' ')), cardsOf(to.join(u' ')));
    int last = -1, matched = 0;
    for (int i = 0; i < 3000; ++i) {
        if (match[i] < 0)
            continue;
        // Matched indexes must rise strictly, and each matched card must have the same title in
        // to.
        QVERIFY(match[i] > last);
        QCOMPARE(to[match[i]], from[i]);
        last = match[i];
        ++matched;
    }
    // No order-keeping match can exceed 1500 here. Taking the odd cards up to some point and the
    // even ones after it never gives more than 1500, so this demands a best possible match.
    QVERIFY(matched >= 1500);
}

// Runs the tests without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_FlipchartMerge)
#include "tst_flipchartmerge.moc"
