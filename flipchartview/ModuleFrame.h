#pragma once

#include "cardview/CardHost.h"
#include "flipchart/FlipchartAppearance.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartReader.h"
#include "flipchart/OrvaClasses.h"
#include "platform/FileIdentity.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class OrvaDialogs;
class QListWidget;
class QMenu;
class TframCard;

namespace Ui {
class TframModule;
}

// How a save ended. A save that fails throws instead.
enum class SaveOutcome {
    Saved,
    NotSaved,       // the user chose not to save now: nothing changed
    TookDiskVersion // the user chose the file on disk over the changes here
};

// One flipchart on one tab: its card list, its docked card view and its
// state. Reads the flipchart file into the card list and writes it back.
class TframModule : public QWidget, public CardHost {
    Q_OBJECT

public:
    explicit TframModule(QWidget* parent = nullptr);
    ~TframModule() override;

    QString FileName;
    bool Modified = false; // changed through SetModified only
    QString PendingFileName;
    QString Title;
    QString Key;
    bool LoadedValid = false;
    QString Password;
    QString EnteredPasswordDigest;
    bool EditMode = false;
    // Why the last ReadFlipchart found nothing to read, for the user.
    QString ReadError;
    // What went wrong while loading without costing the flipchart its tab
    // (a repair that could not be saved), reported once after loading.
    QStringList LoadProblems;

    QListWidget* lstCards();
    // The docked card view, made when it is first needed: most tabs of a big
    // data directory are never opened.
    TframCard* framCardDocked();

    // The appearance as the file states it; the controls show it.
    const FlipchartAppearance& appearance() const { return m_appearance; }
    bool FontIsDefault() const { return m_appearance.fontIsDefault; }
    bool BackgroundIsDefault() const { return m_appearance.backgroundIsDefault; }
    bool CardColorIsDefault() const { return m_appearance.cardColorIsDefault(); }
    TColor CardColor() const { return m_appearance.cardColor; }

    // Takes the path, reads the file, saves at once when reading changed it
    // (edit-marker mode), selects the first card without showing it.
    void LoadFlipchart(const QString& fileName);
    // (Re)reads FileName; false when it cannot be read or parsed, and then
    // nothing changes (ReadError says why). The views let go of the old cards.
    bool ReadFlipchart();
    // Removes the card at index: its views let go of it, its floating window
    // closes, and the card is freed.
    void removeCard(int index);
    // Whether a save may go ahead: a flipchart without a card is never shown
    // again, so the user is asked first. True when there are cards.
    bool ConfirmSave();
    // Renames the file when a rename is pending, then writes the whole
    // flipchart. Throws OrvaError when either fails; nothing is lost then.
    // The file is looked at first (SaveCheck): another machine's changes
    // since it was read are merged in, conflicts settled by the user, and
    // then the frame shows what was written. A change made while writing
    // starts the look again.
    SaveOutcome SaveFlipchart();
    // What a save would write: the flipchart as the frame holds it.
    FlipchartData flipchartData() const;
    // Shows data instead of what the frame shows, keeping every card that
    // data still has (by the merge's matching rule) with its floating window
    // and its selection; cards data no longer has close their windows.
    void showFlipchart(const FlipchartData& data);
    // Takes another machine's save of the file in, as showFlipchart does.
    // False when the file is gone or no longer a flipchart (ReadError says
    // why); the frame is then unchanged.
    bool ReloadFromDisk();
    // Whether the file differs from what was last read or saved here.
    bool changedOnDisk() const;

    void SetModified(bool value) override;
    void SetFontIsDefault(bool value);
    void SetBackgroundIsDefault(bool value);
    void SetCardColor(TColor color) override;
    TColor GetCardColor() const;
    void RepaintCardList();
    QString ComputeKey() const;
    void RefreshKey();
    bool KeyIsValid() const;
    void ReadNode(const FlipchartNode& node);
    void WriteCard(FlipchartData& flipchart, const TCard& card) const;

    void setListFont(const ListFont& font);
    void setListColor(TColor color);

    int cardCount() const override;
    TCard* cardAt(int index) const override;
    void setCardTitle(int index, const QString& title) override;
    QString flipchartTitle() const override { return Title; }
    bool isEditMode() const override { return EditMode; }
    // Selects a card without raising lstCardsClick.
    void selectCardQuietly(int index);

    // The card list's popup menu, the main window's.
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }

    // What the card views need of the main window: its dialogs and the data
    // directory (the ClipArt directory is in it).
    void setEnvironment(OrvaDialogs* dialogs, const QString& dataDirectory);
    OrvaDialogs* dialogs() const override { return m_dialogs; }
    QString DataDirectory() const override { return m_dataDirectory; }

    // Every view of this flipchart: the docked one, if made, and those of
    // the cards' floating windows.
    QList<TframCard*> cardViews() const;
    void notifyCardTextWritten(TCard* card, TframCard* writer) override;

    // Raised whenever the user changes the selection of the card list (also
    // when called directly): the selected card is to be shown docked.
    void lstCardsClick();
    void lstCardsDblClick();

signals:
    void cardClicked();
    void cardDoubleClicked();
    // The title or the cards changed from outside (a merge, a reload).
    void flipchartReplaced();
    // The user chose the file on disk, which is gone or unreadable: the
    // flipchart is to leave the program.
    void fileWithdrawn();
    // Every change to the cards passes SetModified, and so do reading and
    // saving: what keeps the search index current listens here.
    void contentChanged();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ensureUi();
    void applyNamingConvention();
    void showListAppearance();

    std::unique_ptr<Ui::TframModule> ui;
    FlipchartAppearance m_appearance;
    QMenu* m_popupMenu = nullptr;
    TframCard* m_framCardDocked = nullptr;
    // The cards while the list is not made yet, and the row to select then.
    std::vector<std::unique_ptr<TCard>> m_pendingCards;
    int m_pendingRow = -1;
    OrvaDialogs* m_dialogs = nullptr;
    QString m_dataDirectory;
    // The file as last read or saved, and what it held: the base of a merge.
    FileIdentity m_fileIdentity;
    FlipchartData m_base;
};
