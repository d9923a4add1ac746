#pragma once

#include "app/Configuration.h"
#include "flipchart/FlipchartAppearance.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class CardFinder;
class CardPrinting;
class OrvaDialogs;
class OrvaApplication;
class QAction;
class QCloseEvent;
class QMenu;
class ScalableTabWidget;
class TFrmAbout;
class TFrmChangePW;
class TFrmEnterPassword;
class TFrmFloatingCard;
class TframModule;
class LiveFlipcharts;

namespace Ui {
class TFrmOrvaMain;
}

// The main window: one tab per valid flipchart of the data directory. It is
// created first and its closing ends the program.
class TFrmOrvaMain : public QWidget {
    Q_OBJECT

public:
    // programFilePath is the running executable; OrvaConfiguration finds the
    // INI file, the marker file and the default data directory from it.
    // application, when given, gets the exception report installed.
    TFrmOrvaMain(OrvaDialogs& dialogs, const QString& programFilePath,
                 OrvaApplication* application = nullptr, QWidget* parent = nullptr);
    ~TFrmOrvaMain() override;

    // False when the configuration was refused: the window must not be shown
    // and the program ends.
    bool configurationAccepted() const { return m_configurationAccepted; }

    const QString& AppDirectory() const { return m_configuration.AppDirectory; }
    const QString& RunMode() const { return m_configuration.RunMode; }
    const QString& DataDirectory() const { return m_configuration.DataDirectory; }
    bool FlipchartsLoaded() const { return m_flipchartsLoaded; }

    bool ReadConfiguration() { return m_configuration.ReadConfiguration(); }
    bool SelectDataDirectory() { return m_configuration.SelectDataDirectory(); }
    void RememberDataDirectory() { m_configuration.RememberDataDirectory(); }

    // The exception report: "ORVA Exception: " and the message, in a plain box.
    void HandleException(const QString& message);

    // True once the program was told to end (no valid flipchart): the
    // caller's message loop must not start or must stop.
    bool programEnded() const { return m_programEnded; }

    // The card-list font and colour that a flipchart frame has before it
    // reads its file; "Reset to Default" goes back to them.
    ListFont DefaultListFont;
    TColor DefaultListColor = OrvaColors::clGray;

    // The flipchart frame of the active tab, or none.
    TframModule* CurrentModule() const;
    // The flipchart frame of the tab at index, or none.
    TframModule* moduleAt(int index) const;
    // The tab of a flipchart frame, or -1.
    int tabIndexOf(const TframModule* module) const;
    // Takes a flipchart out of the program: its tab, its menu entry and its
    // card windows go.
    void RemoveFlipchartTab(int index);
    // Shows the flipchart's title on its tab and menu entry, with note after
    // it on the tab (say, that the file changed on disk).
    void RefreshTabCaption(int index, const QString& note = QString());
    // Shows the selected card of the current flipchart, docked or floating.
    void ShowCard(bool Floating);

    // The three long-lived windows the commands open.
    void setWindows(TFrmAbout* about, TFrmEnterPassword* enterPassword, TFrmChangePW* changePassword);

    // The popup menu's item of that name, for tests.
    QAction* menuItem(const QString& name) const;

    void pmnuEditingPopup();
    void mnuEditModeClick();
    void mnuSaveChangesClick();
    void mnuCancelChangesClick();
    void mnuUpClick();
    void mnuDownClick();
    void mnuAddCardClick();
    void mnuDeleteCardClick();
    void mnuSelectBackgroundColourClick();
    void mnuResetBackgroundColorClick();
    void mnuSelectFontClick();
    void mnuResetFontClick();
    void mnuChangePasswordClick();
    void mnuSetPasswordClick();
    void mnuAboutClick();
    // Whether the window may close: asks about every modified flipchart.
    bool FormCloseQuery();

    void ApplyEditMode();
    void ApplyEditMode(TframModule* module);
    // Writes what was typed (text and titles) into the cards: of the current
    // flipchart, of one flipchart, of all of them.
    void FinishCardEdits();
    void FinishCardEdits(TframModule* module);
    void FinishAllCardEdits();
    void DeleteCard(TframModule* Frame, int Index);

    void FormShow();
    bool LoadFlipcharts();
    bool AddFlipchartTab(const QString& FileName, bool First);
    void pgMainChange();
    void mnuFlipchartsClick(QObject* Sender);

    ScalableTabWidget* pgMain() const;
    QMenu* pmnuEditing() const { return m_pmnuEditing; }
    QMenu* mnuFlipcharts() const { return m_mnuFlipcharts; }
    // "Find..." and the search index behind it.
    CardFinder* cardFinder() const { return m_cardFinder; }
    // "Print Card..." and "Export Flipchart to PDF...".
    CardPrinting* cardPrinting() const { return m_cardPrinting; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(OrvaApplication* application);
    void buildMenu();
    void moveSelectedCard(int by);
    void endProgram();
    // Runs a command a user action (or the first show) started; its errors
    // are reported.
    void runCommand(const std::function<void()>& command);

    std::unique_ptr<Ui::TFrmOrvaMain> ui;
    OrvaDialogs& m_dialogs;
    OrvaConfiguration m_configuration;
    OrvaApplication* m_application = nullptr;
    bool m_configurationAccepted = false;
    bool m_flipchartsLoaded = false;
    bool m_centred = false;
    bool m_programEnded = false;
    bool m_starting = false; // within the first show
    // Problems met while loading that cost no flipchart its tab.
    QStringList m_loadProblems;
    // The flipchart shown before the current tab: its edits are finished
    // when the user turns to another tab.
    QPointer<TframModule> m_shownModule;
    // The floating card windows; they live as long as the main window.
    std::vector<std::unique_ptr<TFrmFloatingCard>> m_floatingWindows;
    QMenu* m_pmnuEditing;
    QMenu* m_mnuFlipcharts;
    TFrmAbout* m_about = nullptr;
    TFrmEnterPassword* m_enterPassword = nullptr;
    TFrmChangePW* m_changePassword = nullptr;
    // Changes other machines make to the data directory, shown as they come.
    std::unique_ptr<LiveFlipcharts> m_live;
    int m_lastTabNumber = 0; // of the last tab made
    CardFinder* m_cardFinder = nullptr;
    CardPrinting* m_cardPrinting = nullptr;
};
