// The main window's popup menu: what it offers in each state, and what each
// command does to the card list, the modified flag and the file on disk; the
// close query across several flipcharts.

#include "about/AboutOrva.h"
#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaApplication.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTextEdit>

namespace {

// Reads the file fresh from disk, so it shows what was saved rather than what the window holds.
QStringList titlesOnDisk(const QString& path)
{
    QStringList titles;
    for (const TCard& card : FlipchartData::readFile(path).Cards)
        titles << card.Title;
    return titles;
}

// The module's in-memory card order, to set against titlesOnDisk.
QStringList titlesInList(TframModule* module)
{
    QStringList titles;
    for (int i = 0; i < module->cardCount(); ++i)
        titles << module->cardAt(i)->Title;
    return titles;
}

} // namespace

// main creates the OrvaApplication, and init hands it to each new window. Both flipcharts have
// three cards. Beta is written with an extra string argument, and the menu rows expect its tab to
// offer mnuChangePassword where Alpha's offers mnuSetPassword.
class tst_Commands : public QObject {
    Q_OBJECT

public:
    // Set by main before qExec; init passes it to each window.
    OrvaApplication* application = nullptr;

private slots:
    void init();
    void cleanup();
    void menuOffersByState_data();
    void menuOffersByState();
    void movesAddAndDelete();
    void deleteDeclinedStillModifies();
    void deletingTheOnlyCard();
    void saveAndCancel();
    void failedSaveKeepsEditMode();
    void appearanceCommands();
    void floatingViewStaysWithItsCard();
    void closingTheMainWindowEndsTheProgramWithOtherWindowsOpen();
    void closeQuery_data();
    void closeQuery();

private:
    // Builds a path inside the current test's temporary directory.
    QString path(const char* name) const { return m_dir->filePath(QString::fromLatin1(name)); }
    TframModule* module() const { return m_window->CurrentModule(); }
    // Acts on whichever module is current, so tests that switch tabs call it after switching.
    void startEditing()
    {
        module()->EditMode = true;
        m_window->ApplyEditMode();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<TFrmOrvaMain> m_window;
};

void tst_Commands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    TestFiles::writeFlipchart(path("a.xml"), QStringLiteral("Alpha"), 3);
    TestFiles::writeFlipchart(path("b.xml"), QStringLiteral("Beta"), 3, QString(),
                              QStringLiteral("qZk+NkcGgWq6PiVxeFDCbJzQ2J3="));
    m_dialogs = ScriptedDialogs();
    m_window = std::make_unique<TFrmOrvaMain>(m_dialogs, path("OrvaVuzode"), application);
    m_window->show();
    QVERIFY(module());
}

void tst_Commands::cleanup()
{
    // The window is hidden before it is destroyed.
    m_window->hide();
    m_window.reset();
}

// Each row sets a tab, the edit and modified flags and whether a card is selected. It lists the
// visible actions in menu order, separators left out. Viewing offers Edit Mode, while editing
// swaps it for Save, Cancel and the card commands. Save is disabled when nothing changed, and
// Delete and Print are disabled with no card selected.
void tst_Commands::menuOffersByState_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("selection");
    QTest::addColumn<QString>("expected"); // visible items, "!" before a disabled one

    QTest::newRow("viewing, no password")
        << 0 << false << false << true << "mnuFlipcharts mnuEditMode mnuSetPassword mnuAbout mnuFind mnuPrintCard mnuExportPdf";
    QTest::newRow("viewing, with password")
        << 1 << false << false << true << "mnuFlipcharts mnuEditMode mnuChangePassword mnuAbout mnuFind mnuPrintCard mnuExportPdf";
    QTest::newRow("editing, nothing changed")
        << 0 << true << false << true
        << "mnuFlipcharts !mnuSaveChanges mnuCancelChanges mnuUp mnuDown mnuAddCard mnuDeleteCard "
           "mnuColorMenu mnuFontMenu mnuSetPassword mnuAbout mnuFind mnuPrintCard mnuExportPdf";
    QTest::newRow("editing, modified, no selection")
        << 1 << true << true << false
        << "mnuFlipcharts mnuSaveChanges mnuCancelChanges mnuUp mnuDown mnuAddCard !mnuDeleteCard "
           "mnuColorMenu mnuFontMenu mnuChangePassword mnuAbout mnuFind !mnuPrintCard mnuExportPdf";
}

// The state is set directly on the module, and then the popup handler is run so that visibility
// and enabled state are worked out afresh.
void tst_Commands::menuOffersByState()
{
    QFETCH(int, tab);
    QFETCH(bool, editing);
    QFETCH(bool, modified);
    QFETCH(bool, selection);
    QFETCH(QString, expected);
    m_window->pgMain()->setCurrentIndex(tab);
    module()->EditMode = editing;
    module()->SetModified(modified);
    // A row of -1 clears the selection that the module otherwise has.
    if (!selection)
        module()->lstCards()->setCurrentRow(-1);
    m_window->pmnuEditingPopup();
    QStringList shown;
    for (QAction* action : m_window->pmnuEditing()->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        const QString name = action->objectName();
        shown << (action->isEnabled() ? name : u'!' + name);
    }
    QCOMPARE(shown.join(u' '), expected);
    // The & marks the About item's keyboard accelerator, which is why it is compared with the
    // ampersand.
    QCOMPARE(m_window->menuItem(QStringLiteral("mnuAbout"))->text(), QStringLiteral("About ORVA &Vuzode"));
}

// Traces the card commands step by step. Up on row 2 gives "Alpha 1, Alpha 3, Alpha 2" with the
// selection following to row 1, and the first Down puts it back. Add on row 1 inserts "New Card"
// at index 2 and selects it, with the title editor open and placeholder content. Delete on row 0
// removes Alpha 1 and leaves row 0 selected, which is now Alpha 2.
void tst_Commands::movesAddAndDelete()
{
    startEditing();
    QListWidget* list = module()->lstCards();
    list->setCurrentRow(0);
    // No move is possible from row 0, and the unchanged Modified flag shows that nothing was
    // recorded either.
    m_window->mnuUpClick(); // the first card: nothing
    QVERIFY(!module()->Modified);
    list->setCurrentRow(2);
    m_window->mnuUpClick();
    QCOMPARE(titlesInList(module()), (QStringList{"Alpha 1", "Alpha 3", "Alpha 2"}));
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(module()->framCardDocked()->lblTitle()->text(), QStringLiteral("Alpha 3"));
    QVERIFY(module()->Modified);
    m_window->mnuDownClick();
    m_window->mnuDownClick(); // the last card: nothing
    QCOMPARE(titlesInList(module()), (QStringList{"Alpha 1", "Alpha 2", "Alpha 3"}));

    list->setCurrentRow(1);
    m_window->mnuAddCardClick();
    QCOMPARE(titlesInList(module()), (QStringList{"Alpha 1", "Alpha 2", "New Card", "Alpha 3"}));
    QCOMPARE(list->currentRow(), 2);
    QVERIFY(!module()->framCardDocked()->pnlEditTitle()->isHidden());
    QCOMPARE(module()->framCardDocked()->redtCard()->toPlainText(), QStringLiteral("Enter card content here..."));

    list->setCurrentRow(0);
    m_dialogs.answers.enqueue(MessageAnswer::Yes);
    // The question names the card and offers Yes, No and Cancel. The queued Yes answers it.
    m_window->mnuDeleteCardClick();
    QCOMPARE(m_dialogs.messages.last().text, QStringLiteral("Delete card: Alpha 1?"));
    QCOMPARE(m_dialogs.messages.last().buttons, MessageButtons::YesNoCancel);
    QCOMPARE(titlesInList(module()), (QStringList{"Alpha 2", "New Card", "Alpha 3"}));
    QCOMPARE(list->currentRow(), 0);

    // Saving writes the new order, leaves edit mode, clears Modified and makes the docked editor
    // read-only again.
    m_window->mnuSaveChangesClick();
    QCOMPARE(titlesOnDisk(path("a.xml")), (QStringList{"Alpha 2", "New Card", "Alpha 3"}));
    QVERIFY(!module()->EditMode);
    QVERIFY(!module()->Modified);
    QVERIFY(module()->framCardDocked()->redtCard()->isReadOnly());
}

// Answering No keeps all three cards, yet the module is still marked modified. This test pins that
// behaviour down.
void tst_Commands::deleteDeclinedStillModifies()
{
    startEditing();
    module()->lstCards()->setCurrentRow(1);
    m_dialogs.answers.enqueue(MessageAnswer::No);
    m_window->mnuDeleteCardClick();
    QCOMPARE(module()->cardCount(), 3);
    QVERIFY(module()->Modified);
}

// Each of the three deletes takes row 0 and asks once. After the last one, no row is current.
void tst_Commands::deletingTheOnlyCard()
{
    startEditing();
    for (int i = 0; i < 3; ++i) {
        module()->lstCards()->setCurrentRow(0);
        m_dialogs.answers.enqueue(MessageAnswer::Yes);
        m_window->mnuDeleteCardClick();
    }
    QCOMPARE(module()->cardCount(), 0);
    QCOMPARE(module()->lstCards()->currentRow(), -1);
    // With no selection, Delete asks nothing, so the count of recorded questions stays at three.
    m_window->mnuDeleteCardClick(); // nothing selected: nothing asked
    QCOMPARE(m_dialogs.messages.size(), 3);
}

// Cancel undoes the added card: the count is back to three, edit mode is left, Modified is cleared
// and the file keeps its three titles.
void tst_Commands::saveAndCancel()
{
    startEditing();
    module()->lstCards()->setCurrentRow(0);
    m_window->mnuAddCardClick();
    m_window->mnuCancelChangesClick();
    QCOMPARE(module()->cardCount(), 3);
    QVERIFY(!module()->EditMode);
    QVERIFY(!module()->Modified);
    QCOMPARE(titlesOnDisk(path("a.xml")), (QStringList{"Alpha 1", "Alpha 2", "Alpha 3"}));
}

// A save that fails must leave everything as it was. The exception escapes mnuSaveChangesClick,
// edit mode and Modified stay set, the four cards remain in memory and the file is unchanged.
void tst_Commands::failedSaveKeepsEditMode()
{
    startEditing();
    module()->lstCards()->setCurrentRow(0);
    m_window->mnuAddCardClick();
    const QByteArray before = TestFiles::read(path("a.xml"));

    // The braces end the limit object's life before the file is read back and compared.
    bool raised = false;
    {
        const TestFiles::FileSizeLimit fullDisk(16);
        try {
            m_window->mnuSaveChangesClick();
        } catch (const std::exception&) {
            raised = true;
        }
    }

    // The exception must have been thrown; otherwise the checks after it would prove nothing.
    QVERIFY(raised);
    QVERIFY(module()->EditMode);
    QVERIFY(module()->Modified);
    QCOMPARE(module()->cardCount(), 4);
    QCOMPARE(TestFiles::read(path("a.xml")), before);
}

// The background is set to red (255, 0, 0), and the font is answered with Arial 15 italic in blue.
// Red is saved as 255 and blue as 0xFF0000, so red sits in the low byte of the packed colour.
void tst_Commands::appearanceCommands()
{
    startEditing();
    m_dialogs.colorAnswers.enqueue(QColor(255, 0, 0));
    m_window->mnuSelectBackgroundColourClick();
    QFont chosen(QStringLiteral("Arial"));
    chosen.setPointSize(15);
    chosen.setItalic(true);
    m_dialogs.fontAnswers.enqueue(FontChoice{chosen, QColor(0, 0, 255)});
    m_window->mnuSelectFontClick();
    // The font dialog is opened with a 13-point font, and the chosen 15 points is what gets saved.
    QCOMPARE(m_dialogs.fontRequests.at(0).font.pointSize(), 13);
    m_window->mnuSaveChangesClick();
    FlipchartData saved = FlipchartData::readFile(path("a.xml"));
    QCOMPARE(saved.Appearance.listColor, 255);
    QVERIFY(!saved.Appearance.backgroundIsDefault);
    QCOMPARE(saved.Appearance.listFont.name, QFont(QStringLiteral("Arial")).family());
    QCOMPARE(saved.Appearance.listFont.size, 15);
    QVERIFY(saved.Appearance.listFont.italic);
    QCOMPARE(saved.Appearance.listFont.color, 0xFF0000); // blue, as the format packs it

    // Reset the font only: the background colour stays as it was.
    startEditing();
    // Resetting the font alone sets Modified. The saved file then has the default font and still
    // keeps the red background value of 255.
    m_window->mnuResetFontClick();
    QVERIFY(module()->Modified);
    m_window->mnuSaveChangesClick();
    saved = FlipchartData::readFile(path("a.xml"));
    QVERIFY(saved.Appearance.fontIsDefault);
    QCOMPARE(saved.Appearance.listColor, 255);

    // Cancelled dialogs change nothing.
    startEditing();
    // The colour and font queues are now empty, so both dialogs come back cancelled and leave
    // Modified clear. Only the background reset then changes what is saved.
    m_window->mnuSelectBackgroundColourClick();
    m_window->mnuSelectFontClick();
    QVERIFY(!module()->Modified);
    m_window->mnuResetBackgroundColorClick();
    m_window->mnuSaveChangesClick();
    QVERIFY(FlipchartData::readFile(path("a.xml")).Appearance.backgroundIsDefault);
}

// A floating window stays tied to its card object, not to a row number. It follows the card when
// it moves and stops writing once the card is deleted.
void tst_Commands::floatingViewStaysWithItsCard()
{
    startEditing();
    QListWidget* list = module()->lstCards();
    list->setCurrentRow(2);
    module()->lstCardsDblClick();
    // The window is reached through the card's own field.
    TFrmFloatingCard* window = module()->cardAt(2)->FloatingWindow;
    QVERIFY(window);
    QVERIFY(!window->framCard1()->redtCard()->isReadOnly());
    // Alpha 3 moves up; its window's edits still land on it.
    m_window->mnuUpClick();
    QTextEdit* editor = window->framCard1()->redtCard();
    editor->selectAll();
    editor->insertPlainText(QStringLiteral("edited in the window"));
    window->framCard1()->CommitTextIfModified();
    // After Up, Alpha 3 is at index 1. The edit landed there and not on index 2, which now holds
    // Alpha 2.
    QVERIFY(module()->cardAt(1)->Content.contains(QStringLiteral("edited in the window")));
    QVERIFY(!module()->cardAt(2)->Content.contains(QStringLiteral("edited")));

    // Its card deleted: the window is hidden and writes nowhere.
    list->setCurrentRow(1);
    m_dialogs.answers.enqueue(MessageAnswer::Yes);
    m_window->mnuDeleteCardClick();
    // Row 1 holds Alpha 3, the window's card, so deleting it hides the window.
    QVERIFY(!window->isVisible());
    editor->insertPlainText(QStringLiteral("late"));
    window->framCard1()->CommitTextIfModified();
    for (int i = 0; i < module()->cardCount(); ++i)
        QVERIFY(!module()->cardAt(i)->Content.contains(QStringLiteral("late")));
}

// A window close posted at zero delay must end the event loop with 0, even while the About box and
// a floating card are visible. The 5-second timer exits with 1 only if the loop is still running.
void tst_Commands::closingTheMainWindowEndsTheProgramWithOtherWindowsOpen()
{
    TFrmAbout about;
    // The About box lives on this function's stack. It is handed to the window here and handed
    // back with nulls at the end, before it goes out of scope.
    m_window->setWindows(&about, nullptr, nullptr);
    m_window->mnuAboutClick();
    QVERIFY(about.isVisible());
    module()->lstCards()->setCurrentRow(0);
    module()->lstCardsDblClick();
    QVERIFY(module()->cardAt(0)->FloatingWindow->isVisible());
    // The event loop ends when the main window closes; the About box and a
    // card window must not keep it going (the watchdog would end it with 1).
    QTimer::singleShot(0, m_window.get(), [this] { m_window->close(); });
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    m_window->setWindows(nullptr, nullptr, nullptr);
}

// The answers go to the close questions for Alpha and then Beta. A second answer of -1 means only
// one question is expected, so nothing is queued for it.
void tst_Commands::closeQuery_data()
{
    QTest::addColumn<int>("firstAnswer");
    QTest::addColumn<int>("secondAnswer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("firstSaved");
    QTest::newRow("Yes, Cancel") << int(MessageAnswer::Yes) << int(MessageAnswer::Cancel) << false << true;
    QTest::newRow("No, No") << int(MessageAnswer::No) << int(MessageAnswer::No) << true << false;
    QTest::newRow("Cancel first") << int(MessageAnswer::Cancel) << -1 << false << false;
    QTest::newRow("Yes, Yes") << int(MessageAnswer::Yes) << int(MessageAnswer::Yes) << true << true;
}

// Both flipcharts get a new card, so both have unsaved changes when the window is closed. If Alpha
// is saved, the file holds 4 titles; otherwise it keeps 3. A saved Alpha also leaves edit mode and
// is no longer modified.
void tst_Commands::closeQuery()
{
    QFETCH(int, firstAnswer);
    QFETCH(int, secondAnswer);
    QFETCH(bool, closes);
    QFETCH(bool, firstSaved);
    // Each tab is made current before startEditing, since that helper works on the current module.
    for (int tab : {0, 1}) {
        m_window->pgMain()->setCurrentIndex(tab);
        startEditing();
        module()->lstCards()->setCurrentRow(0);
        m_window->mnuAddCardClick();
    }
    m_dialogs.answers.enqueue(MessageAnswer(firstAnswer));
    if (secondAnswer >= 0)
        m_dialogs.answers.enqueue(MessageAnswer(secondAnswer));
    QCOMPARE(m_window->close(), closes);
    QCOMPARE(m_dialogs.messages.at(0).text, QStringLiteral("Save changes to flipchart \"Alpha\" before exiting?"));
    QCOMPARE(m_dialogs.messages.at(0).buttons, MessageButtons::YesNoCancel);
    QCOMPARE(titlesOnDisk(path("a.xml")).size(), firstSaved ? 4 : 3);
    // The modules sit inside the tab pages, so they are found as children of pages 0 and 1.
    auto* first = m_window->pgMain()->widget(0)->findChild<TframModule*>();
    auto* second = m_window->pgMain()->widget(1)->findChild<TframModule*>();
    QCOMPARE(first->Modified, !firstSaved);
    QCOMPARE(first->EditMode, !firstSaved);
    if (secondAnswer == int(MessageAnswer::Cancel))
        QVERIFY(second->Modified);
}

// A main of its own lets the test create the OrvaApplication and give it to the test object before
// qExec runs the slots.
int main(int argc, char* argv[])
{
    OrvaApplication application(argc, argv);
    tst_Commands test;
    test.application = &application;
    // This sets the source path that QTest would otherwise set through QTEST_MAIN.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commands.moc"
