#include "app/OrvaMain.h"

#include "app/DirUtils.h"
#include "app/OrvaGlobals.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/ModuleFrame.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaDialogs.h"
#include "ui_OrvaMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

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

    m_pmnuEditing = new QMenu(this);
    m_pmnuEditing->setObjectName(QStringLiteral("pmnuEditing"));
    m_mnuFlipcharts = m_pmnuEditing->addMenu(QStringLiteral("ORVA FlipCharts"));
    m_mnuFlipcharts->setObjectName(QStringLiteral("mnuFlipcharts"));
    connect(m_mnuFlipcharts, &QMenu::aboutToShow, this, [this] { mnuFlipchartsClick(m_mnuFlipcharts); });
    connect(ui->pgMain, &QTabWidget::currentChanged, this, [this] { pgMainChange(); });

    FormCreate(application);
}

TFrmOrvaMain::~TFrmOrvaMain()
{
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
    EditModeFileFound = QFileInfo::exists(AppDirectory() + QStringLiteral("editmode_on.txt"));
    m_configurationAccepted = ReadConfiguration();
}

void TFrmOrvaMain::HandleException(const QString& message)
{
    m_dialogs.message(MessageKind::Plain, QStringLiteral("ORVA Exception: ") + message,
                      MessageButtons::Ok);
}

QTabWidget* TFrmOrvaMain::pgMain() const
{
    return ui->pgMain;
}

void TFrmOrvaMain::showEvent(QShowEvent* event)
{
    if (!m_centred && !event->spontaneous()) {
        m_centred = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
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
        if (!LoadFlipcharts()) {
            m_dialogs.message(MessageKind::Error,
                              QStringLiteral("There were no valid ORVA FlipCharts found"),
                              MessageButtons::Ok);
            endProgram();
            return;
        }
        pgMainChange();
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
    // Adding tabs from code is not the user changing tabs. A hidden tab bar
    // is laid out once at the end rather than once per tab.
    const QSignalBlocker quiet(ui->pgMain);
    ui->pgMain->hide();
    struct ShowAgain {
        QWidget* tabs;
        ~ShowAgain() { tabs->show(); }
    } showAgain{ui->pgMain};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (AddFlipchartTab(directory.filePath(entries[i]), i == 0))
            RememberDataDirectory();
    }
    return ui->pgMain->count() > 0;
}

bool TFrmOrvaMain::AddFlipchartTab(const QString& FileName, bool First)
{
    // The page is made first and becomes a tab only once its flipchart proved
    // valid, with its caption: the tab bar is laid out once per tab.
    auto page = std::make_unique<QWidget>();
    const QString n = QString::number(ui->pgMain->count() + 1);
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
    connect(frame, &TframModule::cardClicked, this, [this] { ShowCard(false); });
    connect(frame, &TframModule::cardDoubleClicked, this, [this] { ShowCard(true); });

    frame->LoadFlipchart(FileName);
    if (!frame->LoadedValid)
        return false; // the page and its frame go; nothing is shown for it

    QWidget* tab = page.release();
    ui->pgMain->addTab(tab, captionOf(frame->Title));
    if (frame->cardCount() > 0) {
        const QSignalBlocker quiet(frame->lstCards());
        frame->lstCards()->setCurrentRow(0);
    }
    // Shows the current tab's card; for later tabs that is the first tab's
    // card again, already on the screen, so only the first tab needs it.
    if (ui->pgMain->currentWidget() == tab)
        frame->lstCardsClick();

    QAction* item = m_mnuFlipcharts->addAction(captionOf(frame->Title));
    item->setObjectName(QStringLiteral("mnuFlipChart_") + frame->objectName());
    item->setData(ui->pgMain->count() - 1); // its Tag: the tab's index
    connect(item, &QAction::triggered, this, [this, item] { mnuFlipchartsClick(item); });

    frame->SetModified(false);
    return true;
}

TframModule* TFrmOrvaMain::CurrentModule() const
{
    QWidget* page = ui->pgMain->currentWidget();
    return page ? page->findChild<TframModule*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void TFrmOrvaMain::pgMainChange()
{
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
        card->FloatingWindow->framCard1()->Module = module;
    }
    TframCard* view = card->FloatingWindow->framCard1();
    // Text typed there and not yet written must not be lost to the reload.
    view->CommitTextIfModified();
    view->DisplayCard(index, true);
    view->SetEditMode(module->EditMode);
    view->setCardColor(module->GetCardColor());
    card->FloatingWindow->show();
    card->FloatingWindow->raise();
    card->FloatingWindow->activateWindow();
}
