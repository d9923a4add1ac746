#include "app/OrvaMain.h"

#include "about/AboutOrva.h"
#include "app/CardFinder.h"
#include "app/CardPrinting.h"
#include "app/DirUtils.h"
#include "app/LiveFlipcharts.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchartview/CardListItem.h"
#include "flipchartview/ModuleFrame.h"
#include "passwords/ChangePassword.h"
#include "passwords/EnterPassword.h"
#include "platform/Colors.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaDialogs.h"
#include "platform/OrvaError.h"
#include "platform/OrvaGlobals.h"
#include "ui_OrvaMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A tab's Tag: 0 until the tab has been shown once, then -1.
const char* const TagProperty = "Tag";

// Tab and menu captions treat "&" as a mnemonic mark; a title shows as written.
QString captionOf(QString title)
{
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace

TFrmOrvaMain::TFrmOrvaMain(OrvaDialogs& dialogs, const QString& programFilePath,
                           OrvaApplication* application, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TFrmOrvaMain>())
    , m_dialogs(dialogs)
    , m_configuration(dialogs, programFilePath)
{
    ui->setupUi(this);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    buildMenu();
    m_cardFinder = new CardFinder(*this, *m_pmnuEditing);
    m_cardPrinting = new CardPrinting(*this, *m_pmnuEditing);
    connect(ui->pgMain, &ScalableTabWidget::currentChanged, this,
            [this] { runCommand([this] { pgMainChange(); }); });

    FormCreate(application);
}

void TFrmOrvaMain::buildMenu()
{
    m_pmnuEditing = new QMenu(this);
    m_pmnuEditing->setObjectName(QStringLiteral("pmnuEditing"));
    connect(m_pmnuEditing, &QMenu::aboutToShow, this,
            [this] { runCommand([this] { pmnuEditingPopup(); }); });
    m_mnuFlipcharts = m_pmnuEditing->addMenu(QStringLiteral("ORVA &FlipCharts"));
    m_mnuFlipcharts->setObjectName(QStringLiteral("mnuFlipcharts"));
    m_mnuFlipcharts->menuAction()->setObjectName(QStringLiteral("mnuFlipcharts"));
    connect(m_mnuFlipcharts, &QMenu::aboutToShow, this, [this] { mnuFlipchartsClick(m_mnuFlipcharts); });

    auto add = [this](QMenu* menu, const char* name, const QString& caption, void (TFrmOrvaMain::*handler)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, handler] { runCommand([this, handler] { (this->*handler)(); }); });
    };
    auto separator = [this](const char* name) {
        m_pmnuEditing->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    auto submenu = [this](const char* name, const QString& caption) {
        QMenu* menu = m_pmnuEditing->addMenu(caption);
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    separator("N1");
    add(m_pmnuEditing, "mnuEditMode", QStringLiteral("&Edit Mode"), &TFrmOrvaMain::mnuEditModeClick);
    add(m_pmnuEditing, "mnuSaveChanges", QStringLiteral("&Save Changes"), &TFrmOrvaMain::mnuSaveChangesClick);
    add(m_pmnuEditing, "mnuCancelChanges", QStringLiteral("&Cancel Changes"),
        &TFrmOrvaMain::mnuCancelChangesClick);
    separator("N2");
    add(m_pmnuEditing, "mnuUp", QStringLiteral("Move &Up"), &TFrmOrvaMain::mnuUpClick);
    add(m_pmnuEditing, "mnuDown", QStringLiteral("Move &Down"), &TFrmOrvaMain::mnuDownClick);
    add(m_pmnuEditing, "mnuAddCard", QStringLiteral("&Add Card"), &TFrmOrvaMain::mnuAddCardClick);
    add(m_pmnuEditing, "mnuDeleteCard", QStringLiteral("De&lete Card"), &TFrmOrvaMain::mnuDeleteCardClick);
    separator("N3");
    QMenu* colour = submenu("mnuColorMenu", QStringLiteral("&Background Color"));
    add(colour, "mnuSelectBackgroundColour", QStringLiteral("&Select Background Color"),
        &TFrmOrvaMain::mnuSelectBackgroundColourClick);
    add(colour, "mnuResetBackgroundColor", QStringLiteral("&Reset to Default"),
        &TFrmOrvaMain::mnuResetBackgroundColorClick);
    QMenu* font = submenu("mnuFontMenu", QStringLiteral("F&ont"));
    add(font, "mnuSelectFont", QStringLiteral("&Select Font"), &TFrmOrvaMain::mnuSelectFontClick);
    add(font, "mnuResetFont", QStringLiteral("&Reset to Default"), &TFrmOrvaMain::mnuResetFontClick);
    separator("N4");
    add(m_pmnuEditing, "mnuChangePassword", QStringLiteral("Change &Password"),
        &TFrmOrvaMain::mnuChangePasswordClick);
    add(m_pmnuEditing, "mnuSetPassword", QStringLiteral("Set &Password"), &TFrmOrvaMain::mnuSetPasswordClick);
    separator("N5");
    add(m_pmnuEditing, "mnuAbout", QStringLiteral("About ORVA &Vuzode"), &TFrmOrvaMain::mnuAboutClick);
}

QAction* TFrmOrvaMain::menuItem(const QString& name) const
{
    return m_pmnuEditing->findChild<QAction*>(name);
}

void TFrmOrvaMain::setWindows(TFrmAbout* about, TFrmEnterPassword* enterPassword,
                              TFrmChangePW* changePassword)
{
    m_about = about;
    m_enterPassword = enterPassword;
    m_changePassword = changePassword;
}

void TFrmOrvaMain::runCommand(const std::function<void()>& command)
{
    if (!m_starting) {
        m_dialogs.runCommand(command);
        return;
    }
    // While the window is being shown for the first time, a report waits
    // until it is on the screen, rather than standing alone before it.
    try {
        command();
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        QTimer::singleShot(0, this, [this, message] { m_dialogs.reportException(message); });
    }
}

TFrmOrvaMain::~TFrmOrvaMain()
{
    m_live.reset();
    if (m_application)
        m_application->setExceptionHandler({});
}

void TFrmOrvaMain::FormCreate(OrvaApplication* application)
{
    m_flipchartsLoaded = false;
    // AppDirectory was settled with the configuration object, from the program's path.
    m_application = application;
    if (m_application)
        m_application->setExceptionHandler(
            [this](const QString& message) { HandleException(message); });
    setWindowTitle(ApplicationTitle + QStringLiteral(" v3.1"));
    EditModeFileFound = QFileInfo::exists(m_configuration.editModeMarkerPath());
    m_configurationAccepted = ReadConfiguration();
}

void TFrmOrvaMain::HandleException(const QString& message)
{
    m_dialogs.reportException(message);
}

ScalableTabWidget* TFrmOrvaMain::pgMain() const
{
    return ui->pgMain;
}

void TFrmOrvaMain::showEvent(QShowEvent* event)
{
    if (!m_centred && !event->spontaneous()) {
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            // Never larger than the screen (a small one, or a large scale
            // factor): the title bar and the borders stay within reach.
            const QRect available = screen->availableGeometry();
            const QSize decoration = frameGeometry().size() - size();
            resize(size().boundedTo(available.size() - decoration - QSize(0, 32)));
            QRect frame = frameGeometry();
            frame.moveCenter(available.center());
            move(frame.topLeft());
        }
    }
    QWidget::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmOrvaMain::FormShow()
{
    if (!m_flipchartsLoaded) {
        m_flipchartsLoaded = true;
        m_starting = true;
        const auto started = qScopeGuard([this] { m_starting = false; });
        if (!LoadFlipcharts()) {
            m_dialogs.message(MessageKind::Error,
                              QStringLiteral("There were no valid ORVA FlipCharts found"),
                              MessageButtons::Ok);
            endProgram();
            return;
        }
        runCommand([this] { pgMainChange(); });
        m_live = std::make_unique<LiveFlipcharts>(*this, m_dialogs);
        // Problems that cost no flipchart its tab are told once, together,
        // over the window they concern once it is on the screen.
        if (!m_loadProblems.isEmpty())
            QTimer::singleShot(0, this, [this] {
                m_dialogs.message(MessageKind::Warning,
                                  QStringLiteral("Some flipcharts were opened, but could not be "
                                                 "repaired on disk:\n\n")
                                      + m_loadProblems.join(u'\n'),
                                  MessageButtons::Ok);
                m_loadProblems.clear();
            });
    }
    raise();
    activateWindow();
}

void TFrmOrvaMain::endProgram()
{
    m_programEnded = true;
    hide();
    QCoreApplication::exit(0);
}

bool TFrmOrvaMain::LoadFlipcharts()
{
    const QDir directory(DataDirectory());
    const QStringList entries = DirUtils::flipchartEntries(DataDirectory());
    // Adding tabs from code is not the user changing tabs.
    const QSignalBlocker quiet(ui->pgMain);
    QStringList problems;
    bool remembered = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // One file that fails in any way (out of memory included) is skipped,
        // like a file that cannot be read; the others still load.
        try {
            if (!AddFlipchartTab(directory.filePath(entries[i]), i == 0))
                continue;
        } catch (const std::exception&) {
            continue;
        }
        // The directory proved good: it is remembered once, and a settings
        // file that cannot be written is reported without stopping the load.
        if (!remembered) {
            remembered = true;
            runCommand([this] { RememberDataDirectory(); });
        }
        if (TframModule* module = moduleAt(ui->pgMain->count() - 1); module && !module->LoadProblems.isEmpty()) {
            problems << module->LoadProblems;
            module->LoadProblems.clear();
        }
    }
    m_loadProblems = problems;
    return ui->pgMain->count() > 0;
}

TframModule* TFrmOrvaMain::moduleAt(int index) const
{
    QWidget* page = ui->pgMain->widget(index);
    return page ? page->findChild<TframModule*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool TFrmOrvaMain::AddFlipchartTab(const QString& FileName, bool First)
{
    // The page is made first and becomes a tab only once its flipchart proved
    // valid, with its caption: the tab bar is laid out once per tab.
    auto page = std::make_unique<QWidget>();
    // Tab_1, Tab_2, ... in the order the tabs were made; a flipchart that
    // comes later, after others left, still gets a name of its own.
    const int number = std::max(ui->pgMain->count() + 1, m_lastTabNumber + 1);
    const QString n = QString::number(number);
    page->setObjectName(QStringLiteral("Tab_") + n);
    page->setProperty(TagProperty, 0);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);

    auto* frame = new TframModule(page.get());
    if (First) {
        DefaultListFont = frame->appearance().listFont;
        DefaultListColor = frame->appearance().listColor;
    }
    frame->setObjectName(QStringLiteral("framModule_") + n);
    frame->setPopupMenu(m_pmnuEditing);
    frame->setEnvironment(&m_dialogs, DataDirectory());
    layout->addWidget(frame);
    connect(frame, &TframModule::cardClicked, this,
            [this] { runCommand([this] { ShowCard(false); }); });
    connect(frame, &TframModule::cardDoubleClicked, this,
            [this] { runCommand([this] { ShowCard(true); }); });

    frame->LoadFlipchart(FileName);
    if (!frame->LoadedValid)
        return false; // the page and its frame go; nothing is shown for it
    QWidget* tab = page.release();
    ui->pgMain->addTab(tab, captionOf(frame->Title));
    m_lastTabNumber = number;
    // From here on the flipchart has its tab, whatever else happens.

    if (frame->cardCount() > 0)
        frame->selectCardQuietly(0);
    // Shows the current tab's card; for later tabs that is the first tab's
    // card again, already on the screen, so only the first tab needs it.
    if (ui->pgMain->currentWidget() == tab) {
        frame->lstCardsClick();
        tab->setProperty(TagProperty, -1); // shown: the first show of the window need not again
    }

    QAction* item = m_mnuFlipcharts->addAction(captionOf(frame->Title));
    item->setObjectName(QStringLiteral("mnuFlipChart_") + frame->objectName());
    item->setData(ui->pgMain->count() - 1); // its Tag: the tab's index
    connect(item, &QAction::triggered, this,
            [this, item] { runCommand([this, item] { mnuFlipchartsClick(item); }); });

    frame->SetModified(false);
    return true;
}

int TFrmOrvaMain::tabIndexOf(const TframModule* module) const
{
    for (int i = 0; i < ui->pgMain->count(); ++i)
        if (moduleAt(i) == module)
            return i;
    return -1;
}

void TFrmOrvaMain::RemoveFlipchartTab(int index)
{
    TframModule* module = moduleAt(index);
    if (!module)
        return;
    // The card windows refer to the frame: they go first.
    std::erase_if(m_floatingWindows, [module](const std::unique_ptr<TFrmFloatingCard>& window) {
        return window->framCard1()->Host == module;
    });
    // The menu's entries know their tabs by index.
    for (QAction* item : m_mnuFlipcharts->actions()) {
        const int tab = item->data().toInt();
        if (tab == index)
            delete item;
        else if (tab > index)
            item->setData(tab - 1);
    }
    if (m_shownModule == module)
        m_shownModule = nullptr;
    QWidget* page = ui->pgMain->widget(index);
    ui->pgMain->removeTab(index);
    delete page;
}

void TFrmOrvaMain::RefreshTabCaption(int index, const QString& note)
{
    TframModule* module = moduleAt(index);
    if (!module)
        return;
    const QString caption = captionOf(module->Title) + note;
    if (ui->pgMain->tabText(index) != caption)
        ui->pgMain->setTabText(index, caption);
    for (QAction* item : m_mnuFlipcharts->actions())
        if (item->data().toInt() == index && item->text() != captionOf(module->Title))
            item->setText(captionOf(module->Title));
}

TframModule* TFrmOrvaMain::CurrentModule() const
{
    return moduleAt(ui->pgMain->currentIndex());
}

void TFrmOrvaMain::pgMainChange()
{
    // What was typed on the tab left behind goes into its cards first.
    if (m_shownModule && m_shownModule != CurrentModule())
        FinishCardEdits(m_shownModule);
    m_shownModule = CurrentModule();
    QWidget* page = ui->pgMain->currentWidget();
    TframModule* module = CurrentModule();
    if (!page || !module || page->property(TagProperty).toInt() != 0)
        return; // a tab shown before keeps its views as they were
    module->lstCardsClick();
    page->setProperty(TagProperty, -1);
}

void TFrmOrvaMain::mnuFlipchartsClick(QObject* Sender)
{
    const auto* item = qobject_cast<QAction*>(Sender);
    if (Sender == m_mnuFlipcharts || !item)
        return; // the submenu itself opening
    {
        const QSignalBlocker quiet(ui->pgMain);
        ui->pgMain->setCurrentIndex(item->data().toInt());
    }
    pgMainChange();
}

void TFrmOrvaMain::ShowCard(bool Floating)
{
    TframModule* module = CurrentModule();
    if (!module)
        return;
    const int index = module->lstCards()->currentRow();
    if (index < 0)
        return;
    if (!Floating) {
        module->framCardDocked()->DisplayCard(index, false);
        return;
    }

    TCard* card = module->cardAt(index);
    if (!card->FloatingWindow) {
        m_floatingWindows.push_back(std::make_unique<TFrmFloatingCard>());
        card->FloatingWindow = m_floatingWindows.back().get();
        card->FloatingWindow->framCard1()->Host = module;
    }
    TframCard* view = card->FloatingWindow->framCard1();
    // Text typed there and not yet written must not be lost to the reload.
    view->CommitPendingEdits();
    view->DisplayCard(index, true);
    view->SetEditMode(module->EditMode);
    view->setCardColor(module->GetCardColor());
    card->FloatingWindow->show();
    card->FloatingWindow->raise();
    card->FloatingWindow->activateWindow();
}

void TFrmOrvaMain::pmnuEditingPopup()
{
    TframModule* module = CurrentModule();
    if (!module)
        return;
    const bool editing = module->EditMode;
    // "Save Changes" must see text that was typed but not yet stored.
    FinishCardEdits();
    menuItem(QStringLiteral("mnuEditMode"))->setVisible(!editing);
    for (const char* name : {"mnuSaveChanges", "mnuCancelChanges", "mnuUp", "mnuDown", "mnuAddCard",
                             "mnuDeleteCard", "mnuColorMenu", "mnuFontMenu"})
        menuItem(QString::fromLatin1(name))->setVisible(editing);
    menuItem(QStringLiteral("mnuSaveChanges"))->setEnabled(module->Modified);
    menuItem(QStringLiteral("mnuDeleteCard"))->setEnabled(module->lstCards()->currentRow() >= 0);
    menuItem(QStringLiteral("mnuChangePassword"))->setVisible(!module->Password.isEmpty());
    menuItem(QStringLiteral("mnuSetPassword"))->setVisible(module->Password.isEmpty());
    m_cardPrinting->updateItems();
}

void TFrmOrvaMain::ApplyEditMode()
{
    ApplyEditMode(CurrentModule());
}

void TFrmOrvaMain::ApplyEditMode(TframModule* module)
{
    if (!module)
        return;
    for (TframCard* view : module->cardViews())
        view->SetEditMode(module->EditMode);
}

void TFrmOrvaMain::FinishCardEdits()
{
    FinishCardEdits(CurrentModule());
}

void TFrmOrvaMain::FinishCardEdits(TframModule* module)
{
    // Titles typed in an open title editor count as much as text.
    if (module)
        for (TframCard* view : module->cardViews())
            view->CommitPendingEdits();
}

void TFrmOrvaMain::FinishAllCardEdits()
{
    for (int i = 0; i < ui->pgMain->count(); ++i)
        FinishCardEdits(moduleAt(i));
}

void TFrmOrvaMain::mnuEditModeClick()
{
    TframModule* module = CurrentModule();
    if (!module || !m_enterPassword || (m_live && !m_live->confirmEditing(*module))
        || !ShowEnterPasswordDialog(*m_enterPassword, *module, m_dialogs))
        return;
    module->EditMode = true;
    ApplyEditMode();
    if (m_live)
        m_live->syncEditNotes();
}

void TFrmOrvaMain::mnuSaveChangesClick()
{
    TframModule* module = CurrentModule();
    FinishCardEdits(module);
    if (!module->ConfirmSave())
        return; // still in edit mode, nothing lost
    // A failed save raises before edit mode is left: nothing is lost.
    if (module->SaveFlipchart() == SaveOutcome::NotSaved)
        return; // the user chose to go on editing
    module->EditMode = false;
    ApplyEditMode();
}

void TFrmOrvaMain::mnuCancelChangesClick()
{
    TframModule* module = CurrentModule();
    // A file that cannot be read again keeps the changes and edit mode: they
    // are all there is of the flipchart now.
    if (!module->ReadFlipchart())
        throw OrvaError(QStringLiteral("The changes were not cancelled: %1").arg(module->ReadError));
    module->EditMode = false;
    ApplyEditMode();
    // The selected card is shown as it was read, never as it was edited.
    ShowCard(false);
}

void TFrmOrvaMain::moveSelectedCard(int by)
{
    TframModule* module = CurrentModule();
    QListWidget* list = module->lstCards();
    const int from = list->currentRow();
    const int to = from + by;
    if (from < 0 || to < 0 || to >= list->count())
        return;
    {
        // The entry moves whole: its title and its card stay together.
        const QSignalBlocker quiet(list);
        list->setUpdatesEnabled(false);
        list->insertItem(to, list->takeItem(from));
        list->setCurrentRow(to);
        list->setUpdatesEnabled(true);
    }
    module->SetModified(true);
    ShowCard(false);
}

void TFrmOrvaMain::mnuUpClick()
{
    moveSelectedCard(-1);
}

void TFrmOrvaMain::mnuDownClick()
{
    moveSelectedCard(+1);
}

void TFrmOrvaMain::mnuAddCardClick()
{
    TframModule* module = CurrentModule();
    QListWidget* list = module->lstCards();
    int index = list->currentRow();
    if (index < 0)
        index = list->count() - 1;
    auto card = std::make_unique<TCard>();
    card->Title = QStringLiteral("New Card");
    card->Content = QStringLiteral("Enter card content here...");
    card->SavedContent = card->Content;
    list->insertItem(index + 1, new CardListItem(std::move(card)));
    module->SetModified(true);
    {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(index + 1);
    }
    ShowCard(false);
    module->framCardDocked()->ShowTitleEditor(true);
}

void TFrmOrvaMain::mnuDeleteCardClick()
{
    TframModule* module = CurrentModule();
    QListWidget* list = module->lstCards();
    const int index = list->currentRow();
    if (index < 0)
        return;
    list->setUpdatesEnabled(false);
    try {
        const MessageAnswer answer = m_dialogs.message(
            MessageKind::Confirmation, QStringLiteral("Delete card: ") + module->cardAt(index)->Title + u'?',
            MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Yes)
            DeleteCard(module, index);
    } catch (...) {
        list->setUpdatesEnabled(true);
        throw;
    }
    list->setUpdatesEnabled(true);
    // Modified whatever the answer: the old program did so, and Save Changes
    // then stays at hand. Marked before the card is shown, which may fail on
    // a bad picture.
    module->SetModified(true);
    ShowCard(false);
}

void TFrmOrvaMain::DeleteCard(TframModule* Frame, int Index)
{
    QListWidget* list = Frame->lstCards();
    Frame->removeCard(Index);
    if (list->count() > 0) {
        const QSignalBlocker quiet(list);
        list->setCurrentRow(qMin(Index, list->count() - 1));
    }
    Frame->SetModified(true);
}

void TFrmOrvaMain::mnuSelectBackgroundColourClick()
{
    TframModule* module = CurrentModule();
    const std::optional<QColor> chosen = m_dialogs.chooseColor(
        Colors::toQColor(module->appearance().listColor, module->lstCards()->palette()));
    if (!chosen)
        return;
    module->setListColor(Colors::fromQColor(*chosen));
    module->RepaintCardList();
    module->SetBackgroundIsDefault(false);
}

void TFrmOrvaMain::mnuResetBackgroundColorClick()
{
    TframModule* module = CurrentModule();
    module->setListColor(DefaultListColor);
    module->RepaintCardList();
    module->SetBackgroundIsDefault(true);
}

void TFrmOrvaMain::mnuSelectFontClick()
{
    TframModule* module = CurrentModule();
    const ListFont& current = module->appearance().listFont;
    const QPalette palette = module->lstCards()->palette();
    const std::optional<FontChoice> chosen =
        m_dialogs.chooseFont(FontChoice{toQFont(current), Colors::toQColor(current.color, palette)});
    if (!chosen)
        return;
    // A colour left as it was keeps its number (a system colour stays one).
    const TColor color = chosen->color == Colors::toQColor(current.color, palette)
                             ? current.color
                             : Colors::fromQColor(chosen->color);
    module->setListFont(fromQFont(chosen->font, color));
    module->RepaintCardList();
    module->SetFontIsDefault(false);
}

void TFrmOrvaMain::mnuResetFontClick()
{
    TframModule* module = CurrentModule();
    module->setListFont(DefaultListFont);
    module->RepaintCardList();
    module->SetFontIsDefault(true);
}

void TFrmOrvaMain::mnuChangePasswordClick()
{
    if (TframModule* module = CurrentModule(); module && m_changePassword)
        ShowChangePasswordDialog(*m_changePassword, *module, m_dialogs);
}

void TFrmOrvaMain::mnuSetPasswordClick()
{
    if (TframModule* module = CurrentModule(); module && m_changePassword)
        ShowSetPasswordDialog(*m_changePassword, *module, m_dialogs);
}

void TFrmOrvaMain::mnuAboutClick()
{
    if (m_about)
        m_about->showAbout(windowTitle(), this);
}

bool TFrmOrvaMain::FormCloseQuery()
{
    // Every flipchart's pending edits, not only the active one's: a floating
    // window of another tab may hold typed text.
    FinishAllCardEdits();
    for (int i = 0; i < ui->pgMain->count(); ++i) {
        TframModule* module = moduleAt(i);
        if (!module || !module->Modified)
            continue;
        const MessageAnswer answer = m_dialogs.message(
            MessageKind::Confirmation,
            QStringLiteral("Save changes to flipchart \"%1\" before exiting?").arg(module->Title),
            MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Yes) {
            if (!module->ConfirmSave() || module->SaveFlipchart() == SaveOutcome::NotSaved)
                return false;
            // The program may yet go on (a later Cancel): the views must
            // follow, or they would take edits outside edit mode.
            module->EditMode = false;
            ApplyEditMode(module);
        } else if (answer != MessageAnswer::No) {
            return false;
        }
    }
    return true;
}

void TFrmOrvaMain::closeEvent(QCloseEvent* event)
{
    // A save that fails in the query stops the closing; the error is reported.
    event->ignore();
    if (m_programEnded || !m_flipchartsLoaded)
        event->accept();
    else
        runCommand([this, event] {
            if (FormCloseQuery())
                event->accept();
        });
}
