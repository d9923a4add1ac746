#pragma once

#include "flipchart/OrvaClasses.h"

#include <QString>

class OrvaDialogs;
class TframCard;

// What a card view needs of the flipchart whose card it shows. The flipchart
// frame provides it; the card view knows nothing else of the frame, so the
// frame depends on the card view and never the other way round.
class CardHost {
public:
    virtual int cardCount() const = 0;
    virtual TCard* cardAt(int index) const = 0;
    // Rewrites the text of a card-list entry.
    virtual void setCardTitle(int index, const QString& title) = 0;
    virtual QString flipchartTitle() const = 0;
    virtual bool isEditMode() const = 0;
    virtual void SetModified(bool value) = 0;
    // The card colour of the whole flipchart: every view of it takes it.
    virtual void SetCardColor(TColor color) = 0;
    // A view wrote a card's text: the other views of that card reload it
    // unless they hold edits of their own.
    virtual void notifyCardTextWritten(TCard* card, TframCard* writer) = 0;
    virtual OrvaDialogs* dialogs() const = 0;
    // Ends with a path separator; the ClipArt directory is in it.
    virtual QString DataDirectory() const = 0;

protected:
    ~CardHost() = default;
};
