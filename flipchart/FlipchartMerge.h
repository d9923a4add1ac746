#pragma once

#include "flipchart/FlipchartData.h"

#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Something both sides changed, each in its own way: the user settles it.
struct MergeConflict {
    enum class Kind { Card, Title, Password, ListColor, ListFont, CardColor };
    Kind kind = Kind::Card;
    // Card conflicts: the card as it was read, and each side's version of
    // it; no version where that side deleted the card.
    std::optional<TCard> base;
    std::optional<TCard> mine;
    std::optional<TCard> theirs;
    // Setting conflicts: each side's value, as the user reads it.
    QString mineValue;
    QString theirsValue;
};

enum class MergeChoice {
    KeepMine,
    KeepTheirs,
    // Both versions of a card, mine first and theirs right after it; for a
    // setting, which can hold one value only, the same as KeepMine.
    KeepBoth
};

// Three-way merge of one flipchart: the version both sides started from
// (base), the one another machine saved since (theirs) and ours (mine).
//
// Cards carry no identifier, so they are matched by the rule of
// matchCards(); a card changed on one side only takes that side's version,
// a card deleted on one side and unchanged on the other is deleted, a card
// moved on one side goes where that side put it, and added cards stay after
// the card they followed on their side (theirs before mine where both added
// at the same place; a card both added alike is kept once). The title (with
// its key), the password and each appearance setting (list colour, list
// font, card colour) merge the same way. A card changed on both sides
// differently, or deleted on one and changed on the other, and a setting
// changed on both sides differently, are conflicts.
class FlipchartMerge {
public:
    FlipchartMerge(const FlipchartData& base, const FlipchartData& theirs, const FlipchartData& mine);

    const std::vector<MergeConflict>& conflicts() const { return m_conflicts; }

    // The merged flipchart, conflict i settled by choices[i]; conflicts
    // without a choice keep both, which loses nothing.
    FlipchartData result(const std::vector<MergeChoice>& choices = {}) const;

    // The matching rule. For each card of from, the index of the same card in
    // to, or -1 when to has none. The matching keeps order (a card matched
    // later in from is matched later in to) and is made in rounds, each
    // round only between the cards left unmatched between two matches of
    // the rounds before:
    //   1. identical cards (title, text and picture), the longest run in order;
    //   2. cards of the same title;
    //   3. cards of the same text and picture;
    //   4. the cards still left, by position.
    // So an edited card is still the same card whether its title or its text
    // changed, and a card edited beyond recognition where it stood counts as
    // changed rather than deleted and added.
    static std::vector<int> matchCards(const QList<TCard>& from, const QList<TCard>& to);

    static bool sameCard(const TCard& a, const TCard& b);

private:
    // One place of the merged card list: a card, or conflict number conflict.
    struct Slot {
        std::optional<TCard> card;
        int conflict = -1;
    };

    void mergeSettings(const FlipchartData& base, const FlipchartData& theirs, const FlipchartData& mine);
    void mergeCards(const QList<TCard>& base, const QList<TCard>& theirs, const QList<TCard>& mine);

    FlipchartData m_merged; // settings without conflict; no cards
    FlipchartData m_mine;   // settings only, for conflicts
    FlipchartData m_theirs;
    std::vector<Slot> m_slots;
    std::vector<MergeConflict> m_conflicts;
};
