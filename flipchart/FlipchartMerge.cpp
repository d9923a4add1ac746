/*
 * Merges three versions of a flipchart (base as last read, theirs from the file, mine here) into
 * one. Each setting takes the side that changed it, and a conflict is recorded when both sides
 * changed it differently. matchCards pairs base cards with a side's cards in rounds of longest
 * common runs, from the strictest likeness to the loosest. SideCards adds cards moved unchanged,
 * and mergeCards walks the base order, emitting each card's outcome and the cards inserted after
 * it as slots. result applies the user's choice for each conflict to those settings and slots.
 */
#include "flipchart/FlipchartMerge.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace {

using Pair = std::pair<int, int>;

// How one round of the matching rule tells two cards alike.
struct Likeness {
    // hash must agree with same: alike cards must hash equally, because the greedy path compares
    // only cards that share a hash.
    size_t (*hash)(const TCard&);
    bool (*same)(const TCard&, const TCard&);
};

const Likeness Identical{
    [](const TCard& c) { return size_t(qHashMulti(0, c.Title, c.Content, c.ClipArt)); },
    [](const TCard& a, const TCard& b) { return FlipchartMerge::sameCard(a, b); }};
const Likeness SameTitle{
    [](const TCard& c) { return size_t(qHash(c.Title)); },
    [](const TCard& a, const TCard& b) { return a.Title == b.Title; }};
const Likeness SameText{
    [](const TCard& c) { return size_t(qHashMulti(0, c.Content, c.ClipArt)); },
    [](const TCard& a, const TCard& b) { return a.Content == b.Content && a.ClipArt == b.ClipArt; }};
// Identical cards are matched first, then cards in the gaps between them by title, then by text.
const Likeness* const Rounds[] = {&Identical, &SameTitle, &SameText};

// Beyond this many cells the exact longest run would cost more memory than
// a flipchart is worth; a greedy run in order takes its place.
constexpr qint64 MaxTableCells = 4'000'000;

// Pairs of alike cards of from[a, b) and to[c, d), in order, as many as
// there can be. Runs of alike cards at either end, by far the commonest case
// (a few cards edited in a long flipchart), are taken before the table.
std::vector<Pair> longestRun(const QList<TCard>& from, int a, int b, const QList<TCard>& to, int c, int d,
                             const Likeness& like)
{
    std::vector<Pair> pairs;
    // Once the common ends are taken off, only the middle goes into the table. When cards 5 and 6
    // of 100 are edited on both sides, the identical round builds a 2-by-2 table instead of a
    // 100-by-100 one.
    while (a < b && c < d && like.same(from[a], to[c]))
        pairs.emplace_back(a++, c++);
    // tail is gathered from the end backwards and appended reversed, so the pairs come out in
    // increasing order.
    std::vector<Pair> tail;
    while (a < b && c < d && like.same(from[b - 1], to[d - 1]))
        tail.emplace_back(--b, --d);

    const qint64 n = b - a;
    const qint64 m = d - c;
    if (n > 0 && m > 0) {
        // The table is used for a middle of up to 1999 by 1999 cards.
        if ((n + 1) * (m + 1) <= MaxTableCells) {
            // run[i][j]: the longest run of from[a+i, b) and to[c+j, d).
            std::vector<int> run((n + 1) * (m + 1), 0);
            auto at = [&](qint64 i, qint64 j) -> int& { return run[i * (m + 1) + j]; };
            // Filled from the bottom right, because each cell needs the cells below it and to its
            // right; row n and column m stay 0.
            for (qint64 i = n - 1; i >= 0; --i)
                for (qint64 j = m - 1; j >= 0; --j)
                    at(i, j) = like.same(from[a + i], to[c + j]) ? at(i + 1, j + 1) + 1
                                                                 : std::max(at(i + 1, j), at(i, j + 1));
            qint64 i = 0, j = 0;
            // Walks the table from the top left. It takes a pair wherever the cards are alike, and
            // otherwise steps the side that keeps the longer run; a tie steps from.
            while (i < n && j < m) {
                if (like.same(from[a + i], to[c + j])) {
                    pairs.emplace_back(int(a + i), int(c + j));
                    ++i;
                    ++j;
                } else if (at(i + 1, j) >= at(i, j + 1)) {
                    ++i;
                } else {
                    ++j;
                }
            }
        } else {
            // Greedy run: each from card, in order, pairs with the earliest alike to card after
            // the last one paired, looked up among the to cards that share its hash. A from card
            // with none is skipped. This can pair fewer cards than the table would.
            QMultiHash<size_t, int> places;
            for (int j = d - 1; j >= c; --j)
                places.insert(like.hash(to[j]), j);
            int next = c;
            for (int i = a; i < b && next < d; ++i) {
                int found = d;
                // Every entry under the hash is checked, because an equal hash does not make cards
                // alike.
                for (auto it = places.constFind(like.hash(from[i])); it != places.cend() && it.key() == like.hash(from[i]); ++it)
                    if (it.value() >= next && it.value() < found && like.same(from[i], to[it.value()]))
                        found = it.value();
                if (found < d) {
                    pairs.emplace_back(i, found);
                    next = found + 1;
                }
            }
        }
    }
    pairs.insert(pairs.end(), tail.rbegin(), tail.rend());
    return pairs;
}

void matchRound(const QList<TCard>& from, int a, int b, const QList<TCard>& to, int c, int d, int round,
                std::vector<int>& match)
{
    // An empty range on either side leaves its cards unmatched (-1).
    if (a >= b || c >= d)
        return;
    // After the last round, the cards left between matched pairs are paired off by position. With
    // from[3,5) and to[3,6), card 3 goes to 3 and card 4 to 4, and to card 5 stays unmatched.
    if (round == int(std::size(Rounds))) {
        for (int k = 0; a + k < b && c + k < d; ++k)
            match[a + k] = c + k;
        return;
    }
    // Each pair found in this round splits the ranges, and the gap before it goes to the next,
    // looser round. So a match never crosses one made by a stricter round.
    for (const Pair& pair : longestRun(from, a, b, to, c, d, *Rounds[round])) {
        matchRound(from, a, pair.first, to, c, pair.second, round + 1, match);
        match[pair.first] = pair.second;
        a = pair.first + 1;
        c = pair.second + 1;
    }
    // The gap after the last pair.
    matchRound(from, a, b, to, c, d, round + 1, match);
}

// Which side a three-way setting takes: mine (also when both agree), theirs,
// or neither (a conflict).
enum class Side { Mine, Theirs, Conflict };

// Theirs equal to base covers the case where nobody changed anything. Base "A", theirs "B", mine
// "A" takes theirs; base "A" with both sides "B" takes mine.
template <typename T>
Side pick(const T& base, const T& theirs, const T& mine)
{
    if (theirs == mine || theirs == base)
        return Side::Mine;
    if (mine == base)
        return Side::Theirs;
    return Side::Conflict;
}

QString describeColor(bool isDefault, TColor color)
{
    return isDefault ? QStringLiteral("default") : QStringLiteral("colour %1").arg(color);
}

QString describeFont(bool isDefault, const ListFont& font)
{
    if (isDefault)
        return QStringLiteral("default");
    QString text = QStringLiteral("%1, %2 pt, colour %3").arg(font.name).arg(font.size).arg(font.color);
    for (auto [on, name] : {std::pair{font.bold, "bold"}, {font.italic, "italic"},
                            {font.underline, "underline"}, {font.strikeOut, "strike-out"}})
        if (on)
            text += QStringLiteral(", ") + QLatin1String(name);
    return text;
}

// Where a card of one side stands against the cards as read.
struct SideCards {
    // A reference, so a SideCards must not outlive the list it was built from.
    const QList<TCard>& cards;
    std::vector<int> fromBase; // per base card: its place here, -1 when gone from there
    std::vector<int> movedTo;  // per base card: where it was moved to unchanged, or -1
    std::vector<int> baseOf;   // per card here: the base card it is in place of, or -1
    std::vector<int> movedFrom; // per card here: the base card moved here, or -1

    SideCards(const QList<TCard>& base, const QList<TCard>& side)
        : cards(side)
        , fromBase(FlipchartMerge::matchCards(base, side))
        , movedTo(base.size(), -1)
        , baseOf(side.size(), -1)
        , movedFrom(side.size(), -1)
    {
        // fromBase is indexed by base card, and baseOf inverts it.
        for (int i = 0; i < int(fromBase.size()); ++i)
            if (fromBase[i] >= 0)
                baseOf[fromBase[i]] = i;
        // A card gone from its place that turns up unchanged elsewhere was moved.
        for (int i = 0; i < int(fromBase.size()); ++i) {
            if (fromBase[i] >= 0)
                continue;
            // Only side cards that are unmatched and not yet claimed by another move qualify. Each
            // base card takes the first of them, so two identical removed cards claim two
            // different side cards.
            for (int j = 0; j < int(side.size()); ++j)
                if (baseOf[j] < 0 && movedFrom[j] < 0 && FlipchartMerge::sameCard(base[i], side[j])) {
                    movedTo[i] = j;
                    movedFrom[j] = i;
                    break;
                }
        }
    }

    std::optional<TCard> version(int baseIndex) const
    {
        // The card in the base card's place, else the card it moved to; none means this side
        // deleted it.
        const int at = fromBase[baseIndex] >= 0 ? fromBase[baseIndex] : movedTo[baseIndex];
        return at >= 0 ? std::optional<TCard>(cards[at]) : std::nullopt;
    }

    // The cards added here (and those moved here), grouped by the base card
    // they follow; group 0 comes before the first base card.
    std::vector<std::vector<int>> insertions(int baseCount) const
    {
        std::vector<std::vector<int>> groups(baseCount + 1);
        // after holds the last base card passed, and an unmatched card (a moved one too) joins the
        // group after it. The side order "X, b0, Y" puts X in group 0 and Y in group 1.
        int after = -1;
        for (int j = 0; j < int(cards.size()); ++j) {
            if (baseOf[j] >= 0)
                after = baseOf[j];
            else
                groups[after + 1].push_back(j);
        }
        return groups;
    }
};

bool sameVersion(const std::optional<TCard>& a, const std::optional<TCard>& b)
{
    return a.has_value() == b.has_value() && (!a || FlipchartMerge::sameCard(*a, *b));
}

} // namespace

bool FlipchartMerge::sameCard(const TCard& a, const TCard& b)
{
    return a.Title == b.Title && a.Content == b.Content && a.ClipArt == b.ClipArt;
}

std::vector<int> FlipchartMerge::matchCards(const QList<TCard>& from, const QList<TCard>& to)
{
    std::vector<int> match(from.size(), -1);
    matchRound(from, 0, int(from.size()), to, 0, int(to.size()), 0, match);
    return match;
}

// Setting conflicts are recorded before card conflicts, so they come first in the conflict list.
FlipchartMerge::FlipchartMerge(const FlipchartData& base, const FlipchartData& theirs, const FlipchartData& mine)
{
    mergeSettings(base, theirs, mine);
    mergeCards(base.Cards, theirs.Cards, mine.Cards);
}

void FlipchartMerge::mergeSettings(const FlipchartData& base, const FlipchartData& theirs, const FlipchartData& mine)
{
    // The side copies keep only settings; their cards live on in the slots and conflicts.
    m_mine = mine;
    m_mine.Cards.clear();
    m_theirs = theirs;
    m_theirs.Cards.clear();
    // The merged settings start as mine, so Side::Mine needs no action below.
    m_merged = m_mine;

    auto conflict = [this](MergeConflict::Kind kind, const QString& mineValue, const QString& theirsValue) {
        MergeConflict found;
        found.kind = kind;
        found.mineValue = mineValue;
        found.theirsValue = theirsValue;
        m_conflicts.push_back(found);
    };

    // The key belongs to the title it was made for.
    switch (pick(base.Title, theirs.Title, mine.Title)) {
    case Side::Mine:
        break;
    case Side::Theirs:
        m_merged.Title = theirs.Title;
        m_merged.Key = theirs.Key;
        break;
    case Side::Conflict:
        conflict(MergeConflict::Kind::Title, mine.Title, theirs.Title);
        break;
    }

    switch (pick(base.Password, theirs.Password, mine.Password)) {
    case Side::Mine:
        break;
    case Side::Theirs:
        m_merged.Password = theirs.Password;
        break;
    case Side::Conflict:
        // Password digests are not shown; each side is described only by whether it has a
        // password.
        conflict(MergeConflict::Kind::Password,
                 mine.Password.isEmpty() ? QStringLiteral("no password") : QStringLiteral("the password set here"),
                 theirs.Password.isEmpty() ? QStringLiteral("no password")
                                           : QStringLiteral("the password set on the other machine"));
        break;
    }

    const FlipchartAppearance& b = base.Appearance;
    const FlipchartAppearance& t = theirs.Appearance;
    const FlipchartAppearance& m = mine.Appearance;
    FlipchartAppearance& merged = m_merged.Appearance;
    // The default flag is compared along with the colour, so a default background and one set to
    // the same colour count as different.
    switch (pick(std::pair(b.backgroundIsDefault, b.listColor), std::pair(t.backgroundIsDefault, t.listColor),
                 std::pair(m.backgroundIsDefault, m.listColor))) {
    case Side::Mine:
        break;
    case Side::Theirs:
        merged.backgroundIsDefault = t.backgroundIsDefault;
        merged.listColor = t.listColor;
        break;
    case Side::Conflict:
        conflict(MergeConflict::Kind::ListColor, describeColor(m.backgroundIsDefault, m.listColor),
                 describeColor(t.backgroundIsDefault, t.listColor));
        break;
    }
    switch (pick(std::pair(b.fontIsDefault, b.listFont), std::pair(t.fontIsDefault, t.listFont),
                 std::pair(m.fontIsDefault, m.listFont))) {
    case Side::Mine:
        break;
    case Side::Theirs:
        merged.fontIsDefault = t.fontIsDefault;
        merged.listFont = t.listFont;
        break;
    case Side::Conflict:
        conflict(MergeConflict::Kind::ListFont, describeFont(m.fontIsDefault, m.listFont),
                 describeFont(t.fontIsDefault, t.listFont));
        break;
    }
    // The card colour has no default flag; white stands for the default when it is described.
    switch (pick(b.cardColor, t.cardColor, m.cardColor)) {
    case Side::Mine:
        break;
    case Side::Theirs:
        merged.cardColor = t.cardColor;
        break;
    case Side::Conflict:
        conflict(MergeConflict::Kind::CardColor, describeColor(m.cardColorIsDefault(), m.cardColor),
                 describeColor(t.cardColorIsDefault(), t.cardColor));
        break;
    }
}

void FlipchartMerge::mergeCards(const QList<TCard>& base, const QList<TCard>& theirs, const QList<TCard>& mine)
{
    const SideCards their(base, theirs);
    const SideCards my(base, mine);
    const int count = int(base.size());

    // Each base card's outcome, and where it goes: in its own place, or where
    // the side that moved it put it (mine first where both did).
    enum class Place { Own, Mine, Theirs };
    // A moved card is emitted where its mover put it, and only there; it stays in its own place
    // only when neither side moved it.
    auto placeOf = [&](int i) {
        if (my.movedTo[i] >= 0)
            return Place::Mine;
        if (their.movedTo[i] >= 0)
            return Place::Theirs;
        return Place::Own;
    };
    auto outcome = [&](int i) {
        const std::optional<TCard> theirVersion = their.version(i);
        const std::optional<TCard> myVersion = my.version(i);
        // A card moved unchanged counts as not changed, because version returns the moved copy.
        const bool theyChanged = !sameVersion(theirVersion, base[i]);
        const bool iChanged = !sameVersion(myVersion, base[i]);
        // Only they changed it: their version, or nothing when they deleted it.
        if (!iChanged && theyChanged) {
            if (theirVersion)
                m_slots.push_back({theirVersion, -1});
        } else if (!theyChanged || sameVersion(myVersion, theirVersion)) {
            if (myVersion)
                m_slots.push_back({myVersion, -1});
        } else {
            MergeConflict found;
            found.kind = MergeConflict::Kind::Card;
            found.base = base[i];
            found.mine = myVersion;
            found.theirs = theirVersion;
            m_slots.push_back({std::nullopt, int(m_conflicts.size())});
            m_conflicts.push_back(found);
        }
    };

    // Both sides' insertions are grouped by the base card they follow, so each group is emitted
    // right after that card's slot.
    const auto theirInsertions = their.insertions(count);
    const auto myInsertions = my.insertions(count);
    auto insertAfter = [&](int group) {
        std::vector<TCard> theirAdded;
        for (int j : theirInsertions[group]) {
            if (const int moved = their.movedFrom[j]; moved >= 0) {
                if (placeOf(moved) == Place::Theirs)
                    outcome(moved);
            } else {
                m_slots.push_back({theirs[j], -1});
                theirAdded.push_back(theirs[j]);
            }
        }
        for (int j : myInsertions[group]) {
            if (const int moved = my.movedFrom[j]; moved >= 0) {
                outcome(moved);
                continue;
            }
            // The same new card, added at the same place by both sides, appears once; each card
            // they added stands in for at most one of mine.
            const auto twin = std::find_if(theirAdded.begin(), theirAdded.end(),
                                           [&](const TCard& card) { return sameCard(card, mine[j]); });
            if (twin != theirAdded.end())
                theirAdded.erase(twin); // both added it: once is enough
            else
                m_slots.push_back({mine[j], -1});
        }
    };

    insertAfter(0);
    for (int i = 0; i < count; ++i) {
        if (placeOf(i) == Place::Own)
            outcome(i);
        insertAfter(i + 1);
    }
}

FlipchartData FlipchartMerge::result(const std::vector<MergeChoice>& choices) const
{
    // A conflict without a choice keeps both versions.
    auto choiceFor = [&](size_t conflict) {
        return conflict < choices.size() ? choices[conflict] : MergeChoice::KeepBoth;
    };
    FlipchartData merged = m_merged;
    for (size_t k = 0; k < m_conflicts.size(); ++k) {
        // For a setting, KeepBoth has nothing to keep twice and acts like KeepMine.
        if (choiceFor(k) != MergeChoice::KeepTheirs)
            continue; // the merged settings start as mine
        switch (m_conflicts[k].kind) {
        // A card conflict is settled in its slot below.
        case MergeConflict::Kind::Card:
            break;
        case MergeConflict::Kind::Title:
            merged.Title = m_theirs.Title;
            merged.Key = m_theirs.Key;
            break;
        case MergeConflict::Kind::Password:
            merged.Password = m_theirs.Password;
            break;
        case MergeConflict::Kind::ListColor:
            merged.Appearance.backgroundIsDefault = m_theirs.Appearance.backgroundIsDefault;
            merged.Appearance.listColor = m_theirs.Appearance.listColor;
            break;
        case MergeConflict::Kind::ListFont:
            merged.Appearance.fontIsDefault = m_theirs.Appearance.fontIsDefault;
            merged.Appearance.listFont = m_theirs.Appearance.listFont;
            break;
        case MergeConflict::Kind::CardColor:
            merged.Appearance.cardColor = m_theirs.Appearance.cardColor;
            break;
        }
    }
    for (const Slot& slot : m_slots) {
        if (slot.card) {
            merged.Cards.append(*slot.card);
            continue;
        }
        const MergeConflict& conflict = m_conflicts[slot.conflict];
        const MergeChoice choice = choiceFor(slot.conflict);
        // KeepBoth appends mine, then theirs. A side that deleted the card adds nothing, so
        // choosing the deleting side drops the card.
        if (choice != MergeChoice::KeepTheirs && conflict.mine)
            merged.Cards.append(*conflict.mine);
        if (choice != MergeChoice::KeepMine && conflict.theirs)
            merged.Cards.append(*conflict.theirs);
    }
    // Every merged card is reset as if freshly read: its saved content matches, it has no window
    // and no pending change.
    for (TCard& card : merged.Cards) {
        card.SavedContent = card.Content;
        card.FloatingWindow = nullptr;
        card.Changed = false;
    }
    return merged;
}
