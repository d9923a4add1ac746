#include "app/OrvaProgram.h"

#include "about/AboutOrva.h"
#include "app/OrvaMain.h"
#include "passwords/ChangePassword.h"
#include "passwords/EnterPassword.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaGlobals.h"
#include "platform/QtDialogs.h"
#include "platform/SingleInstanceLock.h"

#include <QIcon>

namespace {

// The program icon in every size it is drawn in, so that title bars, task
// switchers and 200 % screens each get a pixmap made for them rather than a
// scaled one.
QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/" ORVA_APP_ID ".png").arg(size),
                     QSize(size, size));
    return icon;
}

} // namespace

int runOrvaProgram(int& argc, char** argv, const OrvaProgramHooks& hooks)
{
    // A second instance ends at once, silently. A lock that cannot be tried at
    // all lets the program run without the guarantee.
    const SingleInstanceLock instanceLock(QStringLiteral("ORVA_MUTEX"));
    if (instanceLock.state() == SingleInstanceLock::State::HeldByAnother)
        return 0;

    OrvaApplication application(argc, argv);
    application.setApplicationName(ApplicationTitle);
    // The desktop entry's name: Wayland compositors find the icon and the menu entry by it.
    application.setDesktopFileName(QStringLiteral(ORVA_APP_ID));
    Q_INIT_RESOURCE(resources); // the forms' pictures live in a static library
    Q_INIT_RESOURCE(icons);
    application.setWindowIcon(programIcon());

    QtDialogs qtDialogs;
    OrvaDialogs& dialogs = hooks.dialogs ? *hooks.dialogs : qtDialogs;
    TFrmOrvaMain FrmOrvaMain(dialogs, QCoreApplication::applicationFilePath(), &application);
    if (!FrmOrvaMain.configurationAccepted())
        return 0;
    qtDialogs.setParent(&FrmOrvaMain);

    TFrmAbout FrmAbout;
    TFrmEnterPassword FrmEnterPassword;
    TFrmChangePW FrmChangePW;
    FrmOrvaMain.setWindows(&FrmAbout, &FrmEnterPassword, &FrmChangePW);

    // The first show opens the flipcharts, or ends the program when none is valid.
    FrmOrvaMain.show();
    if (FrmOrvaMain.programEnded())
        return 0;
    if (hooks.running)
        hooks.running(FrmOrvaMain);
    application.exec();
    return 0;
}
