#pragma once

#include "flipchart/OrvaClasses.h"

#include <QListWidgetItem>
#include <memory>

// An entry of a flipchart's card list: the card's title as its text, the card
// itself attached. The entry owns its card, so removing the entry frees it.
class CardListItem : public QListWidgetItem {
public:
    explicit CardListItem(std::unique_ptr<TCard> card)
        : QListWidgetItem(card->Title)
        , m_card(std::move(card))
    {
    }

    TCard* card() const { return m_card.get(); }

private:
    std::unique_ptr<TCard> m_card;
};
