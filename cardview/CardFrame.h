#pragma once

#include "cardview/CardHost.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QTextCharFormat;
class QTextEdit;
class QWidget;

namespace Ui {
class TframCard;
}

// The view of one card: its title bar, its rich text and its picture. It
// holds no card of its own: it shows a card of its host flipchart's card
// list and writes what the user changes back into that card. The docked
// view addresses its card by position; a floating view follows the card
// whose window it sits in, wherever that card moves in the list.
class TframCard : public QWidget {
    Q_OBJECT

public:
    explicit TframCard(QWidget* parent = nullptr);
    ~TframCard() override;

    int CardIndex = -1;
    bool Floating = false;
    CardHost* Host = nullptr; // set by the creator before anything else

    // Binds the view to the card at Index of its flipchart's card list and shows it.
    void DisplayCard(int Index, bool Floating);
    void SetEditMode(bool Editable);
    // Writes pending text edits into the card.
    void CommitTextIfModified();
    // Writes a title typed in the open title editor into the card.
    void CommitTitleIfEditing();
    // Both of the above: nothing typed here is lost to what follows.
    void CommitPendingEdits();
    // Lets go of the card: it is about to be freed (deleted, or replaced by a
    // re-read). The view shows nothing until it is given a card again.
    void unbind();
    void ShowTitleEditor(bool Show);
    // The card colour, in which the whole view is painted.
    void setCardColor(TColor color);
    TColor cardColor() const { return m_cardColor; }

    // The card this view shows, or none (not shown yet, or gone).
    TCard* card() const;
    // Reloads the text after another view wrote the same card, unless this
    // view has edits of its own.
    void cardTextChanged(TCard* changed);

    QLabel* lblTitle() const;
    QTextEdit* redtCard() const;
    QWidget* pnlClipart() const;
    QWidget* pnlEditTitle() const;
    QMenu* pmnuCard() const { return m_pmnuCard; }
    QAction* menuItem(const QString& name) const;

    // Menu handlers, public so that the flipchart frame and tests reach them
    // as a click would.
    void lblTitleDblClick();
    void mnuRenameCardClick();
    void mnuBoldClick();
    void mnuItalicClick();
    void mnuUnderlineClick();
    void mnuSizeClick(QObject* Sender);
    void mnuFontNameClick(QObject* Sender);
    void mnuTextColourClick();
    void mnuCardColourClick();
    void mnuCutClick();
    void mnuCopyClick();
    void mnuPasteClick();
    void mnuResetTextClick();
    void mnuInsertImageClick();
    void mnuRemoveImageClick();
    void pmnuCardPopup();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu();
    // Runs a command a user action started; its errors are reported.
    void runCommand(const std::function<void()>& command);
    void ShowTitle();
    void LoadCardText();
    void WriteTextToCard(bool Quiet);
    void showPicture();
    QSize pictureSize() const;
    void EndTitleEdit();
    void ApplyTitle();
    enum class Style { Bold, Italic, Underline };
    void toggleStyle(Style style);
    // Applies the format to the selection, or to the whole text keeping the caret.
    void applyToSelectionOrAll(const QTextCharFormat& format);
    QString clipArtDirectory() const;
    QString clipArtPath(const QString& fileName) const;
    // Shows the picture file, reporting a picture that could be drawn only in part.
    void loadPicture(const QString& path);

    std::unique_ptr<Ui::TframCard> ui;
    QMenu* m_pmnuCard = nullptr;
    TCard* m_card = nullptr;
    TColor m_cardColor = OrvaColors::clWhite;
};
