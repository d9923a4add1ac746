/*
 * Drives the program window from a list of text steps and prints a line to standard output for
 * each step, message box, version choice and dump, so a test can compare the output. next takes
 * one step, arms a 20 ms timer for the following step before running it, and hands the step to
 * run. Steps that begin with pause or await go to wait instead, which polls and calls next only
 * when its condition holds or 30 seconds pass. Answers queued by the answer and versions steps are
 * kept in the single Dialogs instance returned by dialogs.
 */
#include "ScriptRunner.h"

#include "app/CardFinder.h"
#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "findview/FindWindow.h"
#include "flipchartview/ModuleFrame.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include "app/ScalableTabWidget.h"
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <sys/stat.h>

namespace {

void print(const QString& line)
{
    // Each line is flushed at once, so the reader of the output sees it even if the program ends
    // abruptly.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString oneLine(QString text)
{
    // Keeps multi-line text on one printed line: a newline becomes a literal backslash followed by
    // n.
    return text.replace(u'\n', QStringLiteral("\\n"));
}

// Opens a popup menu as a right-click does, then chooses the item.
void choose(QMenu* menu, const QString& name)
{
    // Emitting aboutToShow lets the menu's own handler set each item's visibility and enabled
    // state before they are checked, as a real opening would.
    emit menu->aboutToShow();
    auto* action = menu->findChild<QAction*>(name);
    if (!action) {
        print(QStringLiteral("NO ITEM ") + name);
        return;
    }
    // A hidden or disabled item is reported rather than triggered, so the output records that a
    // user could not have chosen it.
    if (!action->isVisible() || !action->isEnabled()) {
        print(QStringLiteral("UNAVAILABLE ") + name);
        return;
    }
    action->trigger();
}

QString syncPath(const QString& name)
{
    // Files in this directory are the handshake with the test: await polls for one, signal creates
    // one, write copies one into the data directory.
    return qEnvironmentVariable("ORVA_E2E_SYNC") + u'/' + name;
}

} // namespace

ScriptRunner::Dialogs& ScriptRunner::dialogs()
{
    // One shared instance, so answers queued by steps reach the same object that every message and
    // version request goes through.
    static Dialogs instance;
    return instance;
}

MessageAnswer ScriptRunner::Dialogs::message(MessageKind kind, const QString& text, MessageButtons buttons)
{
    const MessageAnswer answer = ScriptedDialogs::message(kind, text, buttons);
    // The printed name is picked by the answer's integer value, so this order and the list in run
    // must stay aligned with MessageAnswer.
    static const char* const names[] = {"Ok", "Cancel", "Yes", "No"};
    print(QStringLiteral("MESSAGE %1: %2 -> %3")
              .arg(titleFor(kind), oneLine(text), QLatin1String(names[int(answer)])));
    return answer;
}

std::optional<std::vector<VersionConflict::Choice>>
ScriptRunner::Dialogs::chooseVersions(const QString& text, const std::vector<VersionConflict>& conflicts)
{
    // The answer is taken first, then every conflict is printed, then whether a choice was made or
    // cancelled.
    const auto answer = ScriptedDialogs::chooseVersions(text, conflicts);
    for (const VersionConflict& conflict : conflicts)
        print(QStringLiteral("VERSIONS %1: mine=%2 theirs=%3 both=%4")
                  .arg(conflict.heading, oneLine(conflict.mine), oneLine(conflict.theirs))
                  .arg(int(conflict.canKeepBoth)));
    print(answer ? QStringLiteral("VERSIONS CHOSEN") : QStringLiteral("VERSIONS CANCELLED"));
    return answer;
}

ScriptRunner::ScriptRunner(TFrmOrvaMain& window, QStringList steps, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_steps(std::move(steps))
{
}

void ScriptRunner::start()
{
    // A zero timer makes the first step run from the event loop, after the caller has finished its
    // own setup.
    QTimer::singleShot(0, this, &ScriptRunner::next);
}

void ScriptRunner::next()
{
    // Blank and whitespace-only lines are dropped, so a trailing newline in the script gives no
    // empty step.
    while (!m_steps.isEmpty() && m_steps.first().trimmed().isEmpty())
        m_steps.removeFirst();
    if (m_steps.isEmpty()) {
        // The script is over; a program that is still running was not closed.
        QTimer::singleShot(500, [] {
            print(QStringLiteral("STILL RUNNING"));
            QCoreApplication::exit(0);
        });
        return;
    }
    const QString step = m_steps.takeFirst().trimmed();
    // Waiting steps hold the next step back, while the program runs on.
    if (step.startsWith(QStringLiteral("pause ")) || step.startsWith(QStringLiteral("await"))) {
        print(QStringLiteral("STEP ") + step);
        // For "pause 100" the verb is pause and the argument 100; wait calls next itself, which is
        // why no timer for next is armed here.
        wait(step.section(u' ', 0, 0), step.section(u' ', 1), 0);
        return;
    }
    // The next step is due before this one runs: a step that opens a modal
    // dialog returns only once a later step has answered it.
    QTimer::singleShot(20, this, &ScriptRunner::next);
    // An indexed step that is put back while indexing runs stays silent, so STEP indexed is
    // printed once, when the index is complete.
    if (step != u"indexed" || m_window.cardFinder()->indexComplete())
        print(QStringLiteral("STEP ") + step);
    run(step);
}

void ScriptRunner::wait(const QString& verb, const QString& what, int waited)
{
    constexpr int Step = 20;
    bool over = false;
    if (verb == u"pause") {
        // waited grows by 20 per poll, so "pause 100" ends on the sixth call, when waited reaches
        // 100.
        over = waited >= what.toInt();
    } else if (verb == u"await") {
        over = QFile::exists(syncPath(what));
    } else if (verb == u"awaitcaption") {
        // Any tab whose caption equals the argument ends the wait.
        for (int i = 0; i < m_window.pgMain()->count(); ++i)
            over = over || m_window.pgMain()->tabText(i) == what;
    } else if (verb == u"awaitdocked") {
        // Ends once the docked card's text contains the argument; having no current module counts
        // as not yet.
        over = module() && module()->framCardDocked()->redtCard()->toPlainText().contains(what);
    } else if (verb == u"awaittabs") {
        over = m_window.pgMain()->count() == what.toInt();
    }
    // After 30000 ms of polling the wait gives up, says so, and the script moves on anyway.
    if (over || waited >= 30000) {
        if (!over)
            print(QStringLiteral("AWAIT TIMED OUT ") + what);
        next();
        return;
    }
    // The lambda captures by value, so each poll carries its own elapsed time.
    QTimer::singleShot(Step, this, [this, verb, what, waited] { wait(verb, what, waited + Step); });
}

TframModule* ScriptRunner::module() const
{
    return m_window.CurrentModule();
}

TframCard* ScriptRunner::shownFloatingView() const
{
    // The first visible floating card window found is used; if none is visible the result is null.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* floating = qobject_cast<TFrmFloatingCard*>(window); floating && floating->isVisible())
            return floating->framCard1();
    return nullptr;
}

void ScriptRunner::run(const QString& step)
{
    const QString verb = step.section(u' ', 0, 0);
    const QString rest = step.section(u' ', 1);
    if (verb == u"answer") {
        static const QStringList names = {QStringLiteral("Ok"), QStringLiteral("Cancel"),
                                          QStringLiteral("Yes"), QStringLiteral("No")};
        // Answers are queued by name, in the order the program's message boxes will take them.
        dialogs().answers.enqueue(MessageAnswer(names.indexOf(rest)));
    } else if (verb == u"tab") {
        m_window.pgMain()->setCurrentIndex(rest.toInt());
    } else if (verb == u"select") {
        module()->lstCards()->setCurrentRow(rest.toInt());
    } else if (verb == u"float") {
        module()->lstCards()->setCurrentRow(rest.toInt());
        module()->lstCardsDblClick();
    } else if (verb == u"menu") {
        choose(m_window.pmnuEditing(), rest);
    } else if (verb == u"cardmenu") {
        choose(module()->framCardDocked()->pmnuCard(), rest);
    } else if (verb == u"password") {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            print(QStringLiteral("NO DIALOG"));
            return;
        }
        // The dialog's first line edit gets the text, then its button named btnOK is pressed.
        dialog->findChild<QLineEdit*>()->setText(rest);
        dialog->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    } else if (verb == u"type") {
        // Typed after the last word, as a user clicking at the end of the
        // text would (a card is shown with the caret at its start).
        QTextEdit* editor = module()->framCardDocked()->redtCard();
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, rest);
    } else if (verb == u"typefloat") {
        TframCard* view = shownFloatingView();
        if (!view) {
            print(QStringLiteral("NO WINDOW"));
            return;
        }
        view->redtCard()->moveCursor(QTextCursor::End);
        QTest::keyClicks(view->redtCard(), rest);
    } else if (verb == u"title") {
        TframCard* view = module()->framCardDocked();
        view->lblTitleDblClick();
        auto* editor = view->findChild<QLineEdit*>(QStringLiteral("edtCardTitle"));
        // Checked after the double-click, as only an open title editor can take typing; selectAll
        // makes the typed text replace the old title.
        if (view->pnlEditTitle()->isHidden()) {
            print(QStringLiteral("NO TITLE EDITOR"));
            return;
        }
        editor->selectAll();
        QTest::keyClicks(editor, rest);
    } else if (verb == u"delete") {
        // The argument is appended directly to DataDirectory, so it is a name relative to that
        // directory.
        QFile::remove(m_window.DataDirectory() + rest);
    } else if (verb == u"fifo") {
        QFile::remove(m_window.DataDirectory() + rest);
        ::mkfifo(QFile::encodeName(m_window.DataDirectory() + rest).constData(), 0600);
    } else if (verb == u"link") {
        const QString name = rest.section(u' ', 0, 0);
        QFile::remove(m_window.DataDirectory() + name);
        // For "link name target", the first word names the link in the data directory and the rest
        // of the step is what it points to.
        QFile::link(rest.section(u' ', 1), m_window.DataDirectory() + name);
    } else if (verb == u"versions") {
        std::vector<VersionConflict::Choice> choices;
        // A comma-separated list, one choice per conflict in order; any word other than theirs or
        // both means mine.
        for (const QString& word : rest.split(u','))
            choices.push_back(word == u"theirs" ? VersionConflict::Choice::Theirs
                              : word == u"both" ? VersionConflict::Choice::Both
                                                : VersionConflict::Choice::Mine);
        dialogs().versionAnswers.enqueue(choices);
    } else if (verb == u"signal") {
        // Opening for writing creates the empty file that a matching await is polling for.
        QFile(syncPath(rest)).open(QIODevice::WriteOnly);
    } else if (verb == u"write") {
        QFile::remove(m_window.DataDirectory() + rest);
        QFile::copy(syncPath(rest), m_window.DataDirectory() + rest);
    } else if (verb == u"indexed") {
        // The step comes again, silently, until the index is complete.
        if (!m_window.cardFinder()->indexComplete())
            m_steps.prepend(QStringLiteral("indexed"));
    } else if (verb == u"find" || verb == u"result") {
        FindWindow* window = m_window.cardFinder()->findWindow();
        if (!window || !window->isVisible()) {
            print(QStringLiteral("NO FIND WINDOW"));
            return;
        }
        if (verb == u"find") {
            window->edtFind()->selectAll();
            QTest::keyClicks(window->edtFind(), rest);
            // Results are printed right after the typing, as the list stands at that moment.
            for (int i = 0; i < window->lstResults()->count(); ++i)
                print(QStringLiteral("RESULT %1: %2").arg(i).arg(window->lstResults()->item(i)->text()));
        } else {
            window->setCurrentRow(rest.toInt());
            // Return in the search field opens the result just selected.
            QTest::keyClick(window->edtFind(), Qt::Key_Return);
        }
    } else if (verb == u"dump") {
        dump();
    } else if (verb == u"close") {
        m_window.close();
    } else if (verb == u"exit") {
        print(QStringLiteral("EXIT"));
        QCoreApplication::exit(0);
    } else {
        print(QStringLiteral("UNKNOWN STEP ") + step);
    }
}

void ScriptRunner::dump()
{
    // One line per tab with its module's title, flags, card titles joined by a bar and the tab
    // caption, followed by the current module's docked card state.
    for (int i = 0; i < m_window.pgMain()->count(); ++i) {
        TframModule* frame = m_window.moduleAt(i);
        QStringList titles;
        for (int c = 0; c < frame->cardCount(); ++c)
            titles << frame->cardAt(c)->Title;
        print(QStringLiteral("TAB %1 \"%2\" modified=%3 edit=%4 cards=%5 caption=%6")
                  .arg(i)
                  .arg(frame->Title)
                  .arg(int(frame->Modified))
                  .arg(int(frame->EditMode))
                  .arg(titles.join(u'|'), m_window.pgMain()->tabText(i)));
    }
    TframCard* docked = module()->framCardDocked();
    print(QStringLiteral("DOCKED readonly=%1 text=%2")
              .arg(int(docked->redtCard()->isReadOnly()))
              .arg(oneLine(docked->redtCard()->toPlainText())));
}
