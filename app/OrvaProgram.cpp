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

int runOrvaProgram(int& argc, char** argv, const OrvaProgramHooks& hooks)
{
    // A second instance ends at once, silently. A lock that cannot be tried at
    // all lets the program run without the guarantee.
    const SingleInstanceLock instanceLock(QStringLiteral("ORVA_MUTEX"));
    if (instanceLock.state() == SingleInstanceLock::State::HeldByAnother)
        return 0;

    OrvaApplication application(argc, argv);
    application.setApplicationName(ApplicationTitle);
    Q_INIT_RESOURCE(resources); // the forms' pictures live in a static library
    application.setWindowIcon(QIcon(QStringLiteral(":/forms/orva.png")));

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
