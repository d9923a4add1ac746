#pragma once

#include "flipchart/OrvaClasses.h"

#include <QWidget>
#include <memory>

class TframModule;
class QLabel;
class QTextEdit;

namespace Ui {
class TframCard;
}

// The view of one card: its title bar and its rich text. It holds no card of
// its own: it shows the card at CardIndex in its flipchart frame's card list
// and writes what changes back into that card.
class TframCard : public QWidget {
    Q_OBJECT

public:
    explicit TframCard(QWidget* parent = nullptr);
    ~TframCard() override;

    int CardIndex = -1;
    bool Floating = false;
    TframModule* Module = nullptr; // set by the creator before anything else

    // Binds the view to the card at Index of its flipchart's card list and shows it.
    void DisplayCard(int Index, bool Floating);
    void SetEditMode(bool Editable);
    // The card colour, in which the whole view is painted.
    void setCardColor(TColor color);

    QLabel* lblTitle() const;
    QTextEdit* redtCard() const;

private:
    TCard* card() const;
    void ShowTitle();
    void LoadCardText();
    // The editor's text into the card as RTF. Quiet: the flipchart does not
    // count as modified (the card merely takes the editor's own rendering).
    void WriteTextToCard(bool Quiet);

    std::unique_ptr<Ui::TframCard> ui;
};
