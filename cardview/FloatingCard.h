#pragma once

#include <QWidget>
#include <memory>

class TframCard;

namespace Ui {
class TFrmFloatingCard;
}

// A card in a window of its own, made on the first double-click on the card
// and reused afterwards. Closing it only hides it.
class TFrmFloatingCard : public QWidget {
    Q_OBJECT

public:
    explicit TFrmFloatingCard(QWidget* parent = nullptr);
    ~TFrmFloatingCard() override;

    TframCard* framCard1() const;

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QRect onScreen(QRect wanted) const;

    std::unique_ptr<Ui::TFrmFloatingCard> ui;
    QRect m_placement; // its frame where the user left it when it was closed
};
