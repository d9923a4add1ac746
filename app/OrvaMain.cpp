#include "app/OrvaMain.h"

#include "app/OrvaGlobals.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaDialogs.h"
#include "ui_OrvaMain.h"

#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>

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
}
