// The program itself, run from a script of user steps: the end-to-end tests
// copy it into a program directory of their own as "OrvaVuzode" and start it
// with the script's path as its only argument. Everything but the dialogs is
// the program's own code; message boxes are printed and answered by the script.

#include "ScriptRunner.h"
#include "app/OrvaMain.h"
#include "app/OrvaProgram.h"

#include <QFile>

int main(int argc, char* argv[])
{
    QStringList steps;
    if (argc > 1) {
        QFile script(QString::fromLocal8Bit(argv[1]));
        if (!script.open(QIODevice::ReadOnly))
            return 2;
        steps = QString::fromUtf8(script.readAll()).split(u'\n');
    }
    int programArgc = 1; // the program takes no arguments of its own
    OrvaProgramHooks hooks;
    hooks.dialogs = &ScriptRunner::dialogs();
    hooks.running = [&steps](TFrmOrvaMain& window) { (new ScriptRunner(window, steps, &window))->start(); };
    return runOrvaProgram(programArgc, argv, hooks);
}
