#pragma once

#include "platform/ScriptedDialogs.h"

#include <QObject>
#include <QStringList>

class TFrmOrvaMain;
class TframCard;
class TframModule;

// Drives a running program from a script, one step a line, as a user would:
// through the program's own signals, menus and keys. Modal dialogs block the
// step that opened them; the next step then runs inside that dialog's loop,
// so it can answer it. What the steps see is printed to standard output for
// the test to read.
//
//   answer Yes|No|Cancel|Ok  queue the answer to the next message box
//   tab N                    turn to tab N (from 0)
//   select N                 click card N of the current flipchart
//   float N                  double-click card N (its floating window)
//   menu NAME                open the card list's menu and choose NAME
//   cardmenu NAME            open the docked card view's menu and choose NAME
//   password TEXT            type TEXT into the open password dialog, press OK
//   type TEXT                type into the docked card view's text
//   typefloat TEXT           type into the floating window that is shown
//   title TEXT               double-click the docked title, type a new title
//   delete NAME              another machine deletes the data directory's file
//   fifo NAME                ... replaces it by a named pipe
//   link NAME TARGET         ... replaces it by a symbolic link to TARGET
//   versions mine,theirs,... queue the choices for the next conflicting versions
//   signal NAME              tell another running program (a file in $ORVA_E2E_SYNC)
//   await NAME               wait until another running program signalled NAME
//   pause MS                 let the program run on its own for MS milliseconds
//   awaitcaption TEXT        wait until a tab's caption reads TEXT
//   awaitdocked TEXT         wait until the docked card view shows TEXT
//   awaittabs N              wait until there are N tabs
//   write NAME               another machine writes the file NAME from $ORVA_E2E_SYNC
//   indexed                  wait until the search index is complete
//   find TEXT                type TEXT into the find window, print its results
//   result N                 choose result N of the find window, press Enter
//   dump                     print every tab's state and the docked views
//   close                    close the main window as its close box does
//   exit                     end the program without asking (a power cut)
class ScriptRunner : public QObject {
    Q_OBJECT

public:
    ScriptRunner(TFrmOrvaMain& window, QStringList steps, QObject* parent = nullptr);

    // Prints every message box and answers it from the queue.
    class Dialogs : public ScriptedDialogs {
    public:
        MessageAnswer message(MessageKind kind, const QString& text, MessageButtons buttons) override;
        std::optional<std::vector<VersionConflict::Choice>>
        chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts) override;
    };
    static Dialogs& dialogs();

    void start();

private:
    void next();
    void wait(const QString& verb, const QString& what, int waited);
    void run(const QString& step);
    TframModule* module() const;
    TframCard* shownFloatingView() const;
    void dump();

    TFrmOrvaMain& m_window;
    QStringList m_steps;
};
