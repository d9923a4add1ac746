// The card view: its menus in view and edit mode, title editing, the
// formatting commands and what they leave in the card, pictures from the
// ClipArt directory, and floating card windows.

#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaError.h"
#include "platform/ScriptedDialogs.h"
#include "richtext/RichText.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// A data directory with one flipchart of three cards and a ClipArt directory.
struct DataDirectory {
    // Removed with its contents when the DataDirectory is destroyed in cleanup.
    QTemporaryDir dir;
    // Ends with "/", so picture names are appended directly.
    QString clipArt;

    // The flipchart is saved with a key computed from its path and title; the second card holds
    // plain text instead of RTF. ClipArt gets a real JPEG and BMP, a .jpg that is no image and a
    // .png.
    DataDirectory()
    {
        clipArt = dir.filePath(QStringLiteral("ClipArt/"));
        QDir().mkpath(clipArt);
        const QString path = dir.filePath(QStringLiteral("Cards.xml"));
        FlipchartData data;
        data.Title = QStringLiteral("Cards");
        data.Key = FlipchartKey::compute(path, data.Title);
        const QStringList contents{QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello world\\par}"),
                                   QStringLiteral("Enter card content here..."),
                                   QStringLiteral("{\\rtf1 Third\\par}")};
        for (int i = 0; i < contents.size(); ++i) {
            TCard& card = data.Cards.emplace_back();
            card.Title = QStringLiteral("Card %1").arg(i + 1);
            card.Content = contents[i];
        }
        FlipchartWriter::save(path, data, QStringLiteral("OrvaVuzode"));

        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        image.save(clipArt + QStringLiteral("red.jpg"), "JPG");
        image.fill(Qt::blue);
        image.save(clipArt + QStringLiteral("blue.bmp"), "BMP");
        TestFiles::write(clipArt + QStringLiteral("broken.jpg"), "not a jpeg");
        TestFiles::write(clipArt + QStringLiteral("picture.png"), "png");
    }
};

} // namespace

// init builds a new data directory, dialogs and shown window for every test; cleanup destroys the
// window before the directory it reads.
class tst_CardFrame : public QObject {
    Q_OBJECT

public:
    // Set by main before the tests run and passed to every window built in init.
    OrvaApplication* application = nullptr;

private slots:
    void init();
    void cleanup();
    void menusInViewAndEditMode_data();
    void menusInViewAndEditMode();
    void plainTextBecomesRtfQuietly();
    void titleEditing_data();
    void titleEditing();
    void titleEditorOpensOnlyInEditMode();
    void boldTogglesTheSelection();
    void sizeWithoutSelectionAppliesToAllAndKeepsTheCaret();
    void commandsMarkTheFlipchartModified_data();
    void commandsMarkTheFlipchartModified();
    void textColourAndCardColour();
    void editsReachTheFile();
    void pictures_data();
    void pictures();
    void insertImageByName();
    void removeImageAsks_data();
    void removeImageAsks();
    void floatingWindowsAreReusedAndFollowTheFlipchart();
    void aLongTitleWidensNothing();
    void titleEditorReadsOnYellow();
    void rightClickAnywhereOpensTheCardMenu_data();
    void rightClickAnywhereOpensTheCardMenu();
    void keyboardReachesMenusAndWindows();
    void cardTextReadsInADarkTheme();
    void aVeryLongWordWrapsAnywhere();

private:
    // The flipchart of the current tab; init checks that there is one.
    TframModule* module() const { return m_window->CurrentModule(); }
    // The card view docked in the current flipchart's tab, not a floating card window.
    TframCard* docked() const { return module()->framCardDocked(); }

    std::unique_ptr<DataDirectory> m_data;
    ScriptedDialogs m_dialogs;
    // Declared after m_dialogs, so it is destroyed before the dialogs it was built with.
    std::unique_ptr<TFrmOrvaMain> m_window;
};

// A fresh ScriptedDialogs empties the messages and answer queues left by the previous test.
void tst_CardFrame::init()
{
    m_data = std::make_unique<DataDirectory>();
    m_dialogs = ScriptedDialogs();
    m_window = std::make_unique<TFrmOrvaMain>(m_dialogs, m_data->dir.filePath(QStringLiteral("OrvaVuzode")),
                                              application);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(module());
}

// The window goes first, so nothing still reads the files when the temporary directory is removed.
void tst_CardFrame::cleanup()
{
    m_window.reset();
    m_data.reset();
}

// Most commands are hidden in view mode and shown in edit mode; copy is shown in both, and the
// last three rows are hidden in both.
void tst_CardFrame::menusInViewAndEditMode_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("inView");
    QTest::addColumn<bool>("inEdit");
    for (const char* item : {"mnuBold", "mnuItalic", "mnuUnderline", "mnuSize", "mnuTextColour", "mnuCardColour",
                             "mnuCut", "mnuPaste", "mnuRenameCard", "mnuInsertImage", "mnuRemoveImage"})
        QTest::newRow(item) << QString::fromLatin1(item) << false << true;
    QTest::newRow("mnuCopy") << "mnuCopy" << true << true;
    QTest::newRow("mnuFont") << "mnuFont" << false << false;
    QTest::newRow("mnuResetText") << "mnuResetText" << false << false;
    QTest::newRow("N4") << "N4" << false << false;
}

// The docked view starts read-only; SetEditMode(true) shows the edit commands and makes the text
// editable.
void tst_CardFrame::menusInViewAndEditMode()
{
    QFETCH(QString, item);
    QFETCH(bool, inView);
    QFETCH(bool, inEdit);
    QCOMPARE(docked()->menuItem(item)->isVisible(), inView);
    QVERIFY(docked()->redtCard()->isReadOnly());
    docked()->SetEditMode(true);
    QCOMPARE(docked()->menuItem(item)->isVisible(), inEdit);
    QVERIFY(!docked()->redtCard()->isReadOnly());
    // Captions, as a user reads them (an access key's "&" is not read).
    const QHash<QString, QString> captions{{"mnuBold", "Bold"}, {"mnuTextColour", "Text Color"},
                                           {"mnuCardColour", "Background Color"}, {"mnuResetText", "reset text"},
                                           {"mnuRemoveImage", "Remove Image"}};
    if (captions.contains(item))
        QCOMPARE(docked()->menuItem(item)->text().remove(u'&'), captions[item]);
}

// Card 2 was stored as plain text: showing it wraps the text into RTF without marking the card
// changed or the flipchart modified.
void tst_CardFrame::plainTextBecomesRtfQuietly()
{
    module()->lstCards()->setCurrentRow(1);
    QCOMPARE(docked()->lblTitle()->text(), QStringLiteral("Card 2"));
    QCOMPARE(docked()->redtCard()->toPlainText(), QStringLiteral("Enter card content here..."));
    QVERIFY(module()->cardAt(1)->Content.startsWith(QStringLiteral("{\\rtf1")));
    QVERIFY(!module()->Modified);
    QVERIFY(!module()->cardAt(1)->Changed);
    // RTF that was only looked at stays exactly as it was.
    QCOMPARE(module()->cardAt(0)->Content, QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello world\\par}"));
}

// A new title keeps its trailing blanks, but typing the old title with blanks around it, or only
// blanks, or nothing, keeps the old title and leaves the flipchart unmodified. A change in letter
// case alone counts as a change.
void tst_CardFrame::titleEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modified");
    QTest::newRow("changed") << "New name" << "New name" << true;
    QTest::newRow("changed with a trailing blank keeps the blank") << "New name " << "New name " << true;
    QTest::newRow("letter case only") << "card 1" << "card 1" << true;
    QTest::newRow("old title with blanks around") << "  Card 1 \t" << "Card 1" << false;
    QTest::newRow("blank") << "   " << "Card 1" << false;
    QTest::newRow("empty") << "" << "Card 1" << false;
}

// Both the module's EditMode and the view's SetEditMode are set before the rename command.
void tst_CardFrame::titleEditing()
{
    QFETCH(QString, typed);
    QFETCH(QString, title);
    QFETCH(bool, modified);
    module()->EditMode = true;
    docked()->SetEditMode(true);
    docked()->mnuRenameCardClick();
    QVERIFY(!docked()->pnlEditTitle()->isHidden());
    auto* editor = docked()->pnlEditTitle()->findChild<QLineEdit*>(QStringLiteral("edtCardTitle"));
    QTRY_VERIFY(editor->hasFocus());
    editor->selectAll();
    // insert() puts the text in as typing would, without key events.
    editor->insert(typed); // as typed: a Tab key would leave the editor

    // Enter and Escape do not end the edit.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(!docked()->pnlEditTitle()->isHidden());
    // Clicking into the text does.
    docked()->redtCard()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(docked()->pnlEditTitle()->isHidden());
    QCOMPARE(docked()->lblTitle()->text(), title);
    QCOMPARE(module()->lstCards()->item(0)->text(), title);
    QCOMPARE(module()->cardAt(0)->Title, title);
    QCOMPARE(module()->Modified, modified);
}

// A double-click on the title opens the editor only once the module is in edit mode.
void tst_CardFrame::titleEditorOpensOnlyInEditMode()
{
    QTest::mouseDClick(docked()->lblTitle(), Qt::LeftButton);
    QVERIFY(docked()->pnlEditTitle()->isHidden());
    module()->EditMode = true;
    QTest::mouseDClick(docked()->lblTitle(), Qt::LeftButton);
    QVERIFY(!docked()->pnlEditTitle()->isHidden());
}

// The card reads "Hello world"; positions 0 to 5 select "Hello". A cursor's charFormat is that of
// the character before it, so boldAt(1) and boldAt(5) probe "H" and "o", boldAt(7) probes "w".
void tst_CardFrame::boldTogglesTheSelection()
{
    docked()->SetEditMode(true);
    QTextEdit* editor = docked()->redtCard();
    QTextCursor cursor(editor->document());
    cursor.setPosition(0);
    cursor.setPosition(5, QTextCursor::KeepAnchor); // "Hello"
    editor->setTextCursor(cursor);
    docked()->mnuBoldClick();
    auto boldAt = [editor](int position) {
        QTextCursor probe(editor->document());
        probe.setPosition(position);
        return probe.charFormat().fontWeight() >= QFont::Bold;
    };
    QVERIFY(boldAt(1) && boldAt(5) && !boldAt(7));
    // Partly bold is not bold: the whole selection becomes bold, then plain.
    cursor.setPosition(3);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    docked()->mnuBoldClick();
    QVERIFY(boldAt(4) && boldAt(9));
    docked()->mnuBoldClick();
    QVERIFY(!boldAt(4) && !boldAt(9) && boldAt(2));
}

// With only a caret at 4, the size goes to the whole text and the caret comes back at 4 without a
// selection; probes 1, 6 and 11 read "H", the blank and "d". Then 0 to 2 selected turns only "He"
// to 18, while "o" at probe 5 stays 14.
void tst_CardFrame::sizeWithoutSelectionAppliesToAllAndKeepsTheCaret()
{
    docked()->SetEditMode(true);
    QTextEdit* editor = docked()->redtCard();
    QTextCursor caret(editor->document());
    caret.setPosition(4);
    editor->setTextCursor(caret);
    docked()->mnuSizeClick(docked()->menuItem(QStringLiteral("mnuSize14")));
    QCOMPARE(editor->textCursor().position(), 4);
    QVERIFY(!editor->textCursor().hasSelection());
    for (int position : {1, 6, 11}) {
        QTextCursor probe(editor->document());
        probe.setPosition(position);
        QCOMPARE(probe.charFormat().fontPointSize(), 14.0);
    }
    // With a selection only the selection changes.
    QTextCursor selection(editor->document());
    selection.setPosition(0);
    selection.setPosition(2, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    docked()->mnuSizeClick(docked()->menuItem(QStringLiteral("mnuSize18")));
    QTextCursor probe(editor->document());
    probe.setPosition(1);
    QCOMPARE(probe.charFormat().fontPointSize(), 18.0);
    probe.setPosition(5);
    QCOMPARE(probe.charFormat().fontPointSize(), 14.0);
}

// Cut and paste mark the flipchart modified even with nothing to do; copy, text colour without a
// selection, background colour with no colour answer queued and reset text do not.
void tst_CardFrame::commandsMarkTheFlipchartModified_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("modified");
    QTest::newRow("Cut with nothing to cut") << "cut" << true;
    QTest::newRow("Paste with nothing to paste") << "paste" << true;
    QTest::newRow("Copy") << "copy" << false;
    QTest::newRow("Italic") << "italic" << true;
    QTest::newRow("Underline") << "underline" << true;
    QTest::newRow("Size") << "size" << true;
    QTest::newRow("Text Color without selection") << "textcolour" << false;
    QTest::newRow("Background Color cancelled") << "cardcolour" << false;
    QTest::newRow("reset text") << "reset" << false;
}

void tst_CardFrame::commandsMarkTheFlipchartModified()
{
    QFETCH(QString, command);
    QFETCH(bool, modified);
    // Emptied so paste has nothing to insert.
    QApplication::clipboard()->clear();
    docked()->SetEditMode(true);
    TframCard* view = docked();
    if (command == u"cut")
        view->mnuCutClick();
    else if (command == u"paste")
        view->mnuPasteClick();
    else if (command == u"copy")
        view->mnuCopyClick();
    else if (command == u"italic")
        view->mnuItalicClick();
    else if (command == u"underline")
        view->mnuUnderlineClick();
    else if (command == u"size")
        view->mnuSizeClick(view->menuItem(QStringLiteral("mnuSize12")));
    else if (command == u"textcolour")
        view->mnuTextColourClick();
    else if (command == u"cardcolour")
        view->mnuCardColourClick();
    else if (command == u"reset")
        view->mnuResetTextClick();
    QCOMPARE(module()->Modified, modified);
    // None of the commands may raise a message.
    QVERIFY(m_dialogs.messages.isEmpty());
}

// With all text selected the queued colour answers the colour dialog, and the probe at 3 must
// carry it.
void tst_CardFrame::textColourAndCardColour()
{
    docked()->SetEditMode(true);
    QTextEdit* editor = docked()->redtCard();
    editor->selectAll();
    m_dialogs.colorAnswers.enqueue(QColor(0, 128, 0));
    docked()->mnuTextColourClick();
    QTextCursor probe(editor->document());
    probe.setPosition(3);
    QCOMPARE(probe.charFormat().foreground().color(), QColor(0, 128, 0));
    QVERIFY(module()->Modified);

    m_dialogs.colorAnswers.enqueue(QColor(255, 255, 192));
    docked()->mnuCardColourClick();
    // The card colour is stored with red in the low byte and blue in the high byte: 255 + 255 *
    // 256 + 192 * 65536 = 12648447.
    QCOMPARE(module()->GetCardColor(), 192 * 65536 + 255 * 256 + 255);
    QCOMPARE(docked()->cardColor(), module()->GetCardColor());
}

// The bold and the typed "!" reach the card only when the editor loses focus to another control;
// SaveFlipchart writes them, and the file read back shows "Hello world!" in bold with the Arial
// font of the card's original RTF.
void tst_CardFrame::editsReachTheFile()
{
    module()->EditMode = true;
    docked()->SetEditMode(true);
    QTextEdit* editor = docked()->redtCard();
    editor->selectAll();
    docked()->mnuBoldClick();
    editor->setFocus(Qt::OtherFocusReason);
    QTextCursor end(editor->document());
    end.movePosition(QTextCursor::End);
    editor->setTextCursor(end);
    QTest::keyClicks(editor, QStringLiteral("!"));
    // The text goes into the card when the editor loses the focus to another control.
    module()->lstCards()->setFocus(Qt::MouseFocusReason);
    // QTRY, because the focus change may take effect through the event loop.
    QTRY_VERIFY(module()->cardAt(0)->Changed);
    module()->SaveFlipchart();

    const FlipchartData saved = FlipchartData::readFile(module()->FileName);
    QTextDocument document;
    RichText::load(document, saved.Cards[0].Content);
    QCOMPARE(document.toPlainText(), QStringLiteral("Hello world!"));
    QTextCursor probe(&document);
    probe.setPosition(3);
    QVERIFY(probe.charFormat().fontWeight() >= QFont::Bold);
    QCOMPARE(probe.charFormat().fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
}

// ClipArt names are matched without regard to letter case and a name with a path part is not
// followed. A missing file shows nothing and raises nothing, while a .png raises an OrvaError
// naming the extension and a damaged JPEG one naming the file.
void tst_CardFrame::pictures_data()
{
    QTest::addColumn<QString>("clipArt");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("error");
    QTest::newRow("jpeg") << "red.jpg" << true << "";
    QTest::newRow("bitmap, name in another letter case") << "BLUE.BMP" << true << "";
    QTest::newRow("missing file") << "gone.gif" << false << "";
    QTest::newRow("a path is never followed") << "../Cards.xml" << false << "";
    QTest::newRow("unknown extension") << "picture.png" << false << "Unknown picture file extension (.png)";
    QTest::newRow("damaged file") << "broken.jpg" << false << "broken.jpg";
}

// Card 3 is shown first with red.jpg, so a card whose own picture cannot be shown must hide the
// panel instead of leaving the old picture up.
void tst_CardFrame::pictures()
{
    QFETCH(QString, clipArt);
    QFETCH(bool, shown);
    QFETCH(QString, error);
    docked()->SetEditMode(true);
    // The card shown before had a picture: it must not stay on the screen.
    module()->cardAt(2)->ClipArt = QStringLiteral("red.jpg");
    docked()->DisplayCard(2, false);
    QVERIFY(!docked()->pnlClipart()->isHidden());

    module()->cardAt(0)->ClipArt = clipArt;
    QString raised;
    try {
        docked()->DisplayCard(0, false);
    } catch (const OrvaError& e) {
        raised = e.message();
    }
    // An empty error column means no exception; otherwise the message must contain the column's
    // text.
    QVERIFY2(error.isEmpty() ? raised.isEmpty() : raised.contains(error), qPrintable(raised));
    QCOMPARE(!docked()->pnlClipart()->isHidden(), shown);
    QCOMPARE(module()->cardAt(0)->ClipArt, clipArt); // the reference stays
    // Opening the popup sets Remove Image enabled only when a picture is shown.
    docked()->pmnuCardPopup();
    QCOMPARE(docked()->menuItem(QStringLiteral("mnuRemoveImage"))->isEnabled(), shown);
}

// The dialog starts in ClipArt, and only the file name of the choice counts: red.jpg from
// elsewhere works because ClipArt has a red.jpg. other.jpg gives the error message and changes
// nothing, and a third call with no answer queued changes nothing either.
void tst_CardFrame::insertImageByName()
{
    docked()->SetEditMode(true);
    // Chosen elsewhere, but the ClipArt directory has a file of that name.
    QTemporaryDir elsewhere;
    QImage(5, 5, QImage::Format_RGB32).save(elsewhere.filePath(QStringLiteral("red.jpg")), "JPG");
    m_dialogs.openFileAnswers.enqueue(elsewhere.filePath(QStringLiteral("red.jpg")));
    docked()->mnuInsertImageClick();
    const OpenFileRequest& request = m_dialogs.openFileRequests.at(0);
    QCOMPARE(request.initialDirectory, m_data->dir.path() + QStringLiteral("/ClipArt"));
    QCOMPARE(request.filter,
             QStringLiteral("All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|JPEG Image "
                            "File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Enhanced "
                            "Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf"));
    QCOMPARE(module()->cardAt(0)->ClipArt, QStringLiteral("red.jpg"));
    QVERIFY(!docked()->pnlClipart()->isHidden());
    QVERIFY(module()->Modified);

    // A name the ClipArt directory does not have: the message, nothing changes.
    module()->SetModified(false);
    m_dialogs.openFileAnswers.enqueue(elsewhere.filePath(QStringLiteral("other.jpg")));
    docked()->mnuInsertImageClick();
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages[0].kind, MessageKind::Error);
    QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("Please select an image from the ClipArt directory"));
    QCOMPARE(m_dialogs.messages[0].buttons, MessageButtons::OkCancel);
    QCOMPARE(module()->cardAt(0)->ClipArt, QStringLiteral("red.jpg"));
    QVERIFY(!module()->Modified);

    // Cancelling the dialog does nothing.
    docked()->mnuInsertImageClick();
    QCOMPARE(m_dialogs.messages.size(), 1);
}

void tst_CardFrame::removeImageAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");
    QTest::newRow("Yes") << int(MessageAnswer::Yes) << true;
    QTest::newRow("No") << int(MessageAnswer::No) << false;
    QTest::newRow("Cancel") << int(MessageAnswer::Cancel) << false;
}

// Cards 1 and 3 both use red.jpg; only Yes clears card 1's reference, hides the panel and marks
// the flipchart modified. Card 3 keeps its reference and the file stays in ClipArt.
void tst_CardFrame::removeImageAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, removed);
    module()->cardAt(0)->ClipArt = QStringLiteral("red.jpg");
    module()->cardAt(2)->ClipArt = QStringLiteral("red.jpg");
    docked()->DisplayCard(0, false);
    m_dialogs.answers.enqueue(MessageAnswer(answer));
    docked()->mnuRemoveImageClick();
    QCOMPARE(m_dialogs.messages.at(0).text, QStringLiteral("Remove the image from this card?"));
    QCOMPARE(m_dialogs.messages.at(0).kind, MessageKind::Confirmation);
    QCOMPARE(m_dialogs.messages.at(0).buttons, MessageButtons::YesNoCancel);
    QCOMPARE(module()->cardAt(0)->ClipArt.isEmpty(), removed);
    QCOMPARE(docked()->pnlClipart()->isHidden(), removed);
    QCOMPARE(module()->Modified, removed);
    QCOMPARE(module()->cardAt(2)->ClipArt, QStringLiteral("red.jpg"));
    QVERIFY(QFile::exists(m_data->clipArt + QStringLiteral("red.jpg")));
}

// A card's FloatingWindow is reused and reloaded by a second double-click. A colour set on the
// module reaches the docked and the floating view, and ReadFlipchart replaces the cards and hides
// their windows.
void tst_CardFrame::floatingWindowsAreReusedAndFollowTheFlipchart()
{
    module()->lstCards()->setCurrentRow(0);
    module()->lstCardsDblClick();
    TFrmFloatingCard* window = module()->cardAt(0)->FloatingWindow;
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Cards"));
    QCOMPARE(window->framCard1()->lblTitle()->text(), QStringLiteral("Card 1"));
    QVERIFY(window->framCard1()->redtCard()->isReadOnly());

    // Closed, then double-clicked again: the same window, reloaded.
    window->close();
    QVERIFY(!window->isVisible());
    module()->cardAt(0)->Title = QStringLiteral("Renamed");
    module()->lstCardsDblClick();
    QCOMPARE(module()->cardAt(0)->FloatingWindow, window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->framCard1()->lblTitle()->text(), QStringLiteral("Renamed"));

    // A new card colour reaches every view of the flipchart.
    module()->SetCardColor(65535);
    QCOMPARE(window->framCard1()->cardColor(), 65535);
    QCOMPARE(docked()->cardColor(), 65535);

    // Text typed in the floating view and not yet written survives a reload.
    module()->EditMode = true;
    module()->lstCardsDblClick();
    QTextEdit* floatingEditor = window->framCard1()->redtCard();
    QVERIFY(!floatingEditor->isReadOnly());
    QTextCursor end(floatingEditor->document());
    end.movePosition(QTextCursor::End);
    floatingEditor->setTextCursor(end);
    QTest::keyClicks(floatingEditor, QStringLiteral(" again"));
    module()->lstCardsDblClick();
    QVERIFY(floatingEditor->toPlainText().contains(QStringLiteral("again")));
    QVERIFY(module()->cardAt(0)->Changed);
    // ... and the docked view of the same card shows it too.
    docked()->DisplayCard(0, false);
    QVERIFY(docked()->redtCard()->toPlainText().contains(QStringLiteral("again")));

    // A re-read hides the windows of the cards it replaces.
    QVERIFY(module()->ReadFlipchart());
    QVERIFY(!window->isVisible());
}

// The long title is only elided: the list, the window and the card view's minimum width, kept
// under 200 pixels, stay as they were.
void tst_CardFrame::aLongTitleWidensNothing()
{
    const int listWidth = module()->lstCards()->width();
    const QSize windowSize = m_window->size();
    const QString longTitle = QStringLiteral("A card title far too long to fit beside the list, "
                                             "longer than any window is wide");
    module()->cardAt(0)->Title = longTitle;
    m_window->ShowCard(false);
    QCoreApplication::processEvents();
    QCOMPARE(docked()->lblTitle()->text(), longTitle); // the whole title, shown elided
    QCOMPARE(module()->lstCards()->width(), listWidth);
    QCOMPARE(m_window->size(), windowSize);
    QVERIFY(docked()->minimumSizeHint().width() < 200);
}

// The editor's base is yellow; its text colour must have a lightness of at most 128 to read on it.
void tst_CardFrame::titleEditorReadsOnYellow()
{
    auto* editor = docked()->findChild<QLineEdit*>(QStringLiteral("edtCardTitle"));
    QCOMPARE(editor->palette().color(QPalette::Base), QColor(Qt::yellow));
    const QColor text = editor->palette().color(QPalette::Text);
    QVERIFY2(text.lightness() <= 128, qPrintable(text.name())); // never the title bar's white
}

// The title editor and the card text's vertical scroll bar must open the card menu on a
// right-click.
void tst_CardFrame::rightClickAnywhereOpensTheCardMenu_data()
{
    QTest::addColumn<QString>("area");
    QTest::newRow("title editor") << "edtCardTitle";
    QTest::newRow("scroll bar") << "scrollbar";
}

void tst_CardFrame::rightClickAnywhereOpensTheCardMenu()
{
    QFETCH(QString, area);
    QWidget* target = area == u"scrollbar"
                          ? static_cast<QWidget*>(docked()->redtCard()->verticalScrollBar())
                          : docked()->findChild<QWidget*>(area);
    QVERIFY(target);
    // With CustomContextMenu the widget emits customContextMenuRequested instead of showing its
    // own menu; emitting it directly shows the card menu is connected.
    QCOMPARE(target->contextMenuPolicy(), Qt::CustomContextMenu);
    QSignalSpy opened(docked()->pmnuCard(), &QMenu::aboutToShow);
    emit target->customContextMenuRequested(QPoint(1, 1));
    QCOMPARE(opened.count(), 1);
    docked()->pmnuCard()->hide();
}

// Shift+F10 on the list opens the editing popup and on the card text the card menu; Enter on the
// list opens the card window.
void tst_CardFrame::keyboardReachesMenusAndWindows()
{
    QListWidget* list = module()->lstCards();
    list->setFocus();
    list->setCurrentRow(1);
    QSignalSpy listMenu(m_window->pmnuEditing(), &QMenu::aboutToShow);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(listMenu.count(), 1);
    m_window->pmnuEditing()->hide();

    // Enter opens the card's own window, as a double-click does.
    QTest::keyClick(list, Qt::Key_Return);
    TFrmFloatingCard* window = module()->cardAt(1)->FloatingWindow;
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!window->windowFlags().testFlag(Qt::Tool)); // an ordinary window
    window->close();

    QSignalSpy cardMenu(docked()->pmnuCard(), &QMenu::aboutToShow);
    docked()->redtCard()->setFocus();
    QTest::keyClick(docked()->redtCard(), Qt::Key_F10, Qt::ShiftModifier);
    QCOMPARE(cardMenu.count(), 1);
    docked()->pmnuCard()->hide();
}

// The application palette is restored afterwards, so later tests run with the usual colours.
void tst_CardFrame::cardTextReadsInADarkTheme()
{
    // The card keeps the flipchart's white; text without a colour of its own
    // must not take a dark theme's light text colour on it.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    docked()->setCardColor(OrvaColors::clWhite);
    QCOMPARE(docked()->redtCard()->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(docked()->redtCard()->palette().color(QPalette::Text), QColor(Qt::black));
    QApplication::setPalette(saved);
}

// Showing a card of short words afterwards brings back the usual WrapAtWordBoundaryOrAnywhere.
void tst_CardFrame::aVeryLongWordWrapsAnywhere()
{
    // Looking for a word boundary in a word of thousands of characters would
    // freeze the window; such a card breaks its lines anywhere.
    module()->cardAt(2)->Content = QStringLiteral("{\\rtf1 short words, then %1\\par}").arg(QString(20000, u'x'));
    docked()->DisplayCard(2, false);
    QCOMPARE(docked()->redtCard()->wordWrapMode(), QTextOption::WrapAnywhere);
    docked()->DisplayCard(0, false);
    QCOMPARE(docked()->redtCard()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// OrvaApplication is built before the test object and passed to each window in init; QTEST_MAIN
// would build a plain QApplication.
int main(int argc, char* argv[])
{
    OrvaApplication application(argc, argv);
    tst_CardFrame test;
    test.application = &application;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardframe.moc"
