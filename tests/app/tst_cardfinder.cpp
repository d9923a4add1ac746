// "Find..." in the running window: the index built after start-up, results
// listed as the user types, going to a card (its tab, its card, the match
// marked) in view and edit mode, F3 and Shift+F3, and the index following
// edits, saves and re-reads.

#include "app/CardFinder.h"
#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "findview/FindWindow.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/ScriptedDialogs.h"
#include "richtext/RichText.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

// Builds each card's content by putting the text, unchanged, into a small RTF document with a
// single Arial font. Backslash sequences in the text therefore reach the reader as RTF markup
// rather than as letters: \par splits a paragraph, {\b ...} bolds a span, and \'e9 is an escape
// that the café result below shows coming out as é. The key is computed from the path and title
// before the save.
void writeFlipchart(const QString& path, const QString& title, const QList<QPair<QString, QString>>& cards)
{
    FlipchartData data;
    data.Title = title;
    data.Key = FlipchartKey::compute(path, title);
    for (const auto& [cardTitle, text] : cards) {
        TCard& card = data.Cards.emplace_back();
        card.Title = cardTitle;
        card.Content = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 %1\\par}").arg(text);
    }
    FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));
}

// Reads the stored Content back as plain text. This shows whether typed words were committed into
// the card itself, not only whether they sit in the editor.
QString plainTextOf(const TCard* card)
{
    return RichText::toPlainText(card->Content);
}

} // namespace

// Every test gets a new temporary directory holding two flipcharts, fresh scripted dialogs and a
// new main window. init waits for the background index to finish, so every search runs over a
// complete index. cleanup fails a test that leaves any message recorded.
class tst_CardFinder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findItemEndsTheCardListMenu();
    void resultsAsYouTypeAndGoingToThem();
    void nextAndPreviousResult();
    void indexFollowsEditsSavesAndReloads();
    void goingToAResultKeepsWhatWasTyped();

private:
    TframModule* moduleAt(int tab) const { return m_window->moduleAt(tab); }
    CardFinder* finder() const { return m_window->cardFinder(); }
    // Opens the window through the real Ctrl+F shortcut on the main window, then returns whatever
    // window the finder holds; callers check that it is visible.
    FindWindow* openFind()
    {
        QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
        return finder()->findWindow();
    }
    // The line is cleared first so each query stands alone. keyClicks sends one key event per
    // character, so the results list is rebuilt as a user would see it while typing.
    void typeQuery(const QString& query)
    {
        QLineEdit* line = finder()->findWindow()->edtFind();
        line->clear();
        QTest::keyClicks(line, query);
    }
    // Returns the rows in display order. Tests compare the whole list, so both ranking and row
    // text are checked.
    QStringList results() const
    {
        QStringList shown;
        QListWidget* list = finder()->findWindow()->lstResults();
        for (int i = 0; i < list->count(); ++i)
            shown << list->item(i)->text();
        return shown;
    }
    // The tab is made current before the module's flag is set and ApplyEditMode is called, so the
    // flipchart being edited is the one in front when the mode is applied.
    void startEditing(int tab)
    {
        m_window->pgMain()->setCurrentIndex(tab);
        moduleAt(tab)->EditMode = true;
        m_window->ApplyEditMode();
    }

    // Held by pointer so each init can make a new directory; the old one and its files go when the
    // pointer is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Supplies queued answers and records every message shown. The window is built with it, and
    // cleanup expects it to hold no messages.
    ScriptedDialogs m_dialogs;
    // Reset in cleanup, so the window is gone before the next init replaces the directory and
    // dialogs it was given.
    std::unique_ptr<TFrmOrvaMain> m_window;
};

void tst_CardFinder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Alpha's Pressure card has "valve" split by bold markup ("val" bold, "ve" plain), so a match
    // must run across the format change. Beta has "Valve" in a card title, and "café" written with
    // an RTF escape, so that a query of CAFE tests case and accent folding.
    writeFlipchart(m_dir->filePath(QStringLiteral("a.xml")), QStringLiteral("Alpha"),
                   {{QStringLiteral("Start"), QStringLiteral("Open the door")},
                    {QStringLiteral("Pressure"), QStringLiteral("Read the gauge.\\par Then close the {\\b val}ve")}});
    writeFlipchart(m_dir->filePath(QStringLiteral("b.xml")), QStringLiteral("Beta"),
                   {{QStringLiteral("Valve room"), QStringLiteral("Keys at the desk")},
                    {QStringLiteral("Break"), QStringLiteral("The caf\\'e9 opens at nine")}});
    // A new object drops any answers or messages left over from the previous test.
    m_dialogs = ScriptedDialogs();
    // The program path lies inside the temporary directory. With no INI file this is default mode,
    // where the data directory is the program's own, so a.xml and b.xml open as tabs 0 and 1.
    m_window = std::make_unique<TFrmOrvaMain>(m_dialogs, m_dir->filePath(QStringLiteral("OrvaVuzode")));
    m_window->show();
    // Exposure lets the window show its first card. Only then does the background indexing start
    // that QTRY_VERIFY polls for, up to its default timeout.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Built in the background once the first card is shown.
    QTRY_VERIFY(finder()->indexComplete());
}

void tst_CardFinder::cleanup()
{
    m_window.reset();
    // A test that expects a message box must clear the recorded messages itself, as the deletion
    // step in indexFollowsEditsSavesAndReloads does.
    QVERIFY(m_dialogs.messages.isEmpty());
}

void tst_CardFinder::findItemEndsTheCardListMenu()
{
    // The popup handler runs first so the menu holds its current items before they are read.
    m_window->pmnuEditingPopup();
    QStringList tail;
    // Separators are recorded as "-" so the check also covers the separator that sits between
    // About and Find.
    for (QAction* action : m_window->pmnuEditing()->actions())
        tail << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // mid starts at the About item, and first(3) requires the separator and Find to follow it
    // directly, which makes Find the last group in the menu.
    QCOMPARE(tail.mid(tail.indexOf(QStringLiteral("About ORVA &Vuzode"))).first(3),
             (QStringList{"About ORVA &Vuzode", "-", "F&ind..."}));
    QCOMPARE(finder()->mnuFind()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QVERIFY(finder()->mnuFind()->isVisible());

    // Triggering the action itself, not the shortcut, checks that the menu path opens the window
    // too.
    finder()->mnuFind()->trigger();
    QVERIFY(finder()->findWindow()->isVisible());
}

void tst_CardFinder::resultsAsYouTypeAndGoingToThem()
{
    FindWindow* window = openFind();
    QVERIFY(window && window->isVisible());

    // The query has no accent and differs in case, yet it still finds "café". Each row reads
    // "flipchart › card: snippet".
    typeQuery(QStringLiteral("CAFE"));
    QCOMPARE(results(), (QStringList{"Beta › Break: The café opens at nine"}));
    // Only the start is compared, since the status line may continue after the count. Note the
    // singular "card" for one result.
    QVERIFY(window->lblStatus()->text().startsWith(QStringLiteral("1 card found")));

    // The title match first, though its flipchart comes second.
    typeQuery(QStringLiteral("valve"));
    // The Alpha snippet is only the paragraph after \par that holds the match, with the bold
    // markup gone. For the title match, the snippet is simply the card's text.
    QCOMPARE(results(), (QStringList{"Beta › Valve room: Keys at the desk", "Alpha › Pressure: Then close the valve"}));

    // Enter goes to the row chosen with the arrow keys.
    QTest::keyClick(window->edtFind(), Qt::Key_Down);
    // Down moves from row 0 (the Beta title match) to row 1 (Alpha's Pressure card), so Enter must
    // go to tab 0, row 1.
    QTest::keyClick(window->edtFind(), Qt::Key_Return);
    QCOMPARE(m_window->pgMain()->currentIndex(), 0);
    TframModule* alpha = moduleAt(0);
    QCOMPARE(alpha->lstCards()->currentRow(), 1);
    TframCard* view = alpha->framCardDocked();
    QCOMPARE(view->lblTitle()->text(), QStringLiteral("Pressure"));
    // The match is marked as an extra selection, not as the editor's own selection. The next two
    // checks depend on this difference.
    const QList<QTextEdit::ExtraSelection> marked = view->redtCard()->extraSelections();
    QCOMPARE(marked.size(), 1);
    // The marked text is "valve" as a whole, even though the word spans the bold change.
    QCOMPARE(marked[0].cursor.selectedText(), QStringLiteral("valve"));
    // The caret is at the match, and nothing is selected that typing would replace.
    QCOMPARE(view->redtCard()->textCursor().position(), marked[0].cursor.selectionStart());
    QVERIFY(!view->redtCard()->textCursor().hasSelection());

    // A click on a result goes there too.
    QListWidget* list = window->lstResults();
    // The Find window stays usable after Enter. Clicking row 0, the Beta title match, goes to tab
    // 1, row 0.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QCOMPARE(m_window->pgMain()->currentIndex(), 1);
    QCOMPARE(moduleAt(1)->lstCards()->currentRow(), 0);
    QCOMPARE(moduleAt(1)->framCardDocked()->lblTitle()->text(), QStringLiteral("Valve room"));
    QVERIFY(m_dialogs.messages.isEmpty());
}

// "the" occurs once in each of the four cards and matches no title, so the results follow
// flipchart and card order. That order is tab 0 rows 0 and 1, then tab 1 rows 0 and 1.
void tst_CardFinder::nextAndPreviousResult()
{
    openFind();
    typeQuery(QStringLiteral("the"));
    QCOMPARE(results().size(), 4); // "the door", "the gauge", "the desk", "The café"
    // Reports which tab is in front and which card row is current in it.
    auto shown = [this] {
        const int tab = m_window->pgMain()->currentIndex();
        return QPair<int, int>(tab, moduleAt(tab)->lstCards()->currentRow());
    };
    // With no result gone to yet, the first F3 goes to result 0. The next F3 is sent to the Find
    // window, to show the key works from there as well.
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QCOMPARE(shown(), (QPair<int, int>(0, 0)));
    QTest::keyClick(finder()->findWindow(), Qt::Key_F3);
    QCOMPARE(shown(), (QPair<int, int>(0, 1)));
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    QCOMPARE(shown(), (QPair<int, int>(1, 0)));
    // From the third result, two steps back pass (0, 1) and land on (0, 0).
    QTest::keyClick(m_window.get(), Qt::Key_F3, Qt::ShiftModifier);
    QTest::keyClick(m_window.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(shown(), (QPair<int, int>(0, 0)));
    QTest::keyClick(m_window.get(), Qt::Key_F3, Qt::ShiftModifier); // round to the last
    QCOMPARE(shown(), (QPair<int, int>(1, 1)));
    // The Find window's current row follows the wrap, to the last of its four rows.
    QCOMPARE(finder()->findWindow()->currentRow(), 3);
}

// Follows one index through five steps: uncommitted typing, a rename with a save, a background
// update after FinishCardEdits, a cancel that rereads the file, and a deleted card.
void tst_CardFinder::indexFollowsEditsSavesAndReloads()
{
    startEditing(0);
    TframModule* alpha = moduleAt(0);
    alpha->lstCards()->setCurrentRow(0);
    QTextEdit* editor = alpha->framCardDocked()->redtCard();
    // Moving to the end makes the text "Open the door zebra", which is the snippet expected below.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" zebra"));

    // Opening the window takes in what was typed and not yet stored.
    openFind();
    typeQuery(QStringLiteral("zebra"));
    QCOMPARE(results(), (QStringList{"Alpha › Start: Open the door zebra"}));

    // A title edit, then a save.
    alpha->framCardDocked()->mnuRenameCardClick();
    QLineEdit* title = alpha->framCardDocked()->findChild<QLineEdit*>(QStringLiteral("edtCardTitle"));
    QVERIFY(title);
    title->setText(QStringLiteral("Entrance"));
    m_window->mnuSaveChangesClick();
    // A cleared Modified flag shows the save went through before the index is checked.
    QVERIFY(!alpha->Modified);
    typeQuery(QStringLiteral("entrance"));
    QCOMPARE(results(), (QStringList{"Alpha › Entrance: Open the door zebra"}));

    // Typed, indexed in the background after a pause, then cancelled: the
    // file is read again and what it holds is found.
    startEditing(0);
    // startEditing is needed again because a save leaves edit mode. The editor pointer is still
    // the docked card editor.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral(" giraffe"));
    // FinishCardEdits commits the text. The index update runs later, so QTRY_VERIFY waits for it
    // before searching.
    m_window->FinishCardEdits();
    QTRY_VERIFY(finder()->indexComplete());
    typeQuery(QStringLiteral("giraffe"));
    QCOMPARE(results().size(), 1);
    // Cancelling rereads the file. "zebra" was saved before the rename, so it is still found,
    // while the unsaved "giraffe" is not.
    m_window->mnuCancelChangesClick();
    typeQuery(QStringLiteral("giraffe"));
    QVERIFY(results().isEmpty());
    // The exact status text shown for an empty result.
    QCOMPARE(finder()->findWindow()->lblStatus()->text(), QStringLiteral("No card found."));
    typeQuery(QStringLiteral("zebra"));
    QCOMPARE(results().size(), 1);

    // A deleted card is gone from the results.
    startEditing(1);
    // Row 1 of Beta is "Break", the only card that holds "café".
    moduleAt(1)->lstCards()->setCurrentRow(1);
    // The queued Yes answers the delete confirmation.
    m_dialogs.answers.enqueue(MessageAnswer::Yes);
    m_window->mnuDeleteCardClick();
    // Clearing the recorded question lets cleanup's empty-messages check pass.
    m_dialogs.messages.clear();
    typeQuery(QStringLiteral("cafe"));
    QVERIFY(results().isEmpty());
}

// Text typed after Find opened, which no focus change has committed, must end up in its card when
// a result is gone to. This is checked first within one flipchart, then across a tab switch.
void tst_CardFinder::goingToAResultKeepsWhatWasTyped()
{
    startEditing(0);
    TframModule* alpha = moduleAt(0);
    alpha->lstCards()->setCurrentRow(0);
    QTextEdit* editor = alpha->framCardDocked()->redtCard();
    FindWindow* window = openFind();
    typeQuery(QStringLiteral("valve"));

    // Typed after the window opened, never committed by a focus change.
    editor->moveCursor(QTextCursor::End);
    // The editor is the docked card editor showing card 0, Start.
    QTest::keyClicks(editor, QStringLiteral(" typed"));

    // To another card of the same flipchart.
    window->setCurrentRow(1);
    // The "valve" results are Beta's Valve room first and Alpha's Pressure second, so row 1 stays
    // in Alpha and moves from card 0 to card 1.
    QTest::keyClick(window->edtFind(), Qt::Key_Return);
    QCOMPARE(alpha->lstCards()->currentRow(), 1);
    QVERIFY(plainTextOf(alpha->cardAt(0)).contains(QStringLiteral("typed")));
    QVERIFY(alpha->Modified);

    // To another flipchart: the tab switch finishes the edits, edit mode stays.
    editor->moveCursor(QTextCursor::End);
    // The same docked editor now shows card 1, Pressure, so " more" belongs to that card.
    QTest::keyClicks(editor, QStringLiteral(" more"));
    window->setCurrentRow(0);
    QTest::keyClick(window->edtFind(), Qt::Key_Return);
    QCOMPARE(m_window->pgMain()->currentIndex(), 1);
    QVERIFY(plainTextOf(alpha->cardAt(1)).contains(QStringLiteral("more")));
    QVERIFY(alpha->EditMode);
    QVERIFY(alpha->Modified);
}

QTEST_MAIN(tst_CardFinder)
#include "tst_cardfinder.moc"
