// The main window following its data directory while another machine
// writes there: a changed flipchart reloads in place (its selected card and
// card windows kept), one in edit mode is only marked, a new file gets its
// tab and a removed one loses it. Files are written from outside and the
// window is left to notice by itself.

#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

namespace {

FlipchartData flipchart(const QString& path, const QString& title, const QStringList& cardTitles)
{
    FlipchartData data;
    data.Title = title;
    data.Key = FlipchartKey::compute(path, title);
    for (const QString& cardTitle : cardTitles) {
        TCard& card = data.Cards.emplace_back();
        card.Title = cardTitle;
        card.Content = QStringLiteral("{\\rtf1 Text of %1\\par}").arg(cardTitle);
    }
    return data;
}

QStringList tabCaptions(const TFrmOrvaMain& window)
{
    QStringList captions;
    for (int i = 0; i < window.pgMain()->count(); ++i)
        captions << window.pgMain()->tabText(i);
    return captions;
}

QStringList menuEntries(const TFrmOrvaMain& window)
{
    QStringList entries;
    for (QAction* action : window.mnuFlipcharts()->actions())
        entries << QStringLiteral("%1:%2").arg(action->text()).arg(action->data().toInt());
    return entries;
}

} // namespace

class tst_LiveDirectory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aChangedFlipchartReloadsInPlace();
    void aFlipchartInEditModeIsOnlyMarked();
    void newAndRemovedFilesComeAndGo();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    std::unique_ptr<TFrmOrvaMain> start();

    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedDialogs m_dialogs;
};

void tst_LiveDirectory::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_dialogs = ScriptedDialogs();
    for (const QString& name : {QStringLiteral("A"), QStringLiteral("B")})
        FlipchartWriter::save(path(name + QStringLiteral(".xml")),
                              flipchart(path(name + QStringLiteral(".xml")), name, {name + u'1', name + u'2', name + u'3'}),
                              QStringLiteral("OrvaVuzode"));
}

std::unique_ptr<TFrmOrvaMain> tst_LiveDirectory::start()
{
    auto window = std::make_unique<TFrmOrvaMain>(m_dialogs, path(QStringLiteral("OrvaVuzode")));
    window->show();
    return window;
}

void tst_LiveDirectory::aChangedFlipchartReloadsInPlace()
{
    const auto window = start();
    TframModule* a = window->moduleAt(0);
    TframModule* b = window->moduleAt(1);
    const TCard* bFirst = b->cardAt(0);
    a->lstCards()->setCurrentRow(1); // A2 docked
    window->ShowCard(false);
    a->lstCards()->setCurrentRow(2); // A3 in its window
    window->ShowCard(true);
    a->lstCards()->setCurrentRow(1);
    TFrmFloatingCard* a3Window = a->cardAt(2)->FloatingWindow;
    QVERIFY(a3Window && a3Window->isVisible());
    TCard* a2 = a->cardAt(1);

    // Elsewhere: a card before them, A2 edited, A3 retitled, A1 deleted.
    FlipchartData changed = flipchart(path(QStringLiteral("A.xml")), QStringLiteral("A"), {"New", "A2", "A3 renamed"});
    changed.Cards[1].Content = QStringLiteral("{\\rtf1 Edited elsewhere\\par}");
    changed.Cards[2].Content = QStringLiteral("{\\rtf1 Text of A3\\par}");
    FlipchartWriter::save(path(QStringLiteral("A.xml")), changed, QStringLiteral("OrvaVuzode"));

    QTRY_COMPARE(a->cardCount(), 3);
    QTRY_COMPARE(a->cardAt(0)->Title, QStringLiteral("New"));
    // The same cards, where they are now, with their selection and window.
    QCOMPARE(a->cardAt(1), a2);
    QCOMPARE(a->lstCards()->currentRow(), 1);
    QCOMPARE(a->framCardDocked()->redtCard()->toPlainText(), QStringLiteral("Edited elsewhere"));
    QCOMPARE(a->cardAt(2)->FloatingWindow, a3Window);
    QVERIFY(a3Window->isVisible());
    QCOMPARE(a3Window->framCard1()->lblTitle()->text(), QStringLiteral("A3 renamed"));
    QCOMPARE(a->lstCards()->item(2)->text(), QStringLiteral("A3 renamed"));
    QVERIFY(!a->Modified);
    // The other flipchart was not touched.
    QCOMPARE(b->cardAt(0), bFirst);
    QVERIFY(m_dialogs.messages.isEmpty());

    // A save from here afterwards is of the file as reloaded: nothing to merge.
    a->EditMode = true;
    QCOMPARE(a->SaveFlipchart(), SaveOutcome::Saved);
    QVERIFY(m_dialogs.versionRequests.isEmpty());
    QCOMPARE(FlipchartData::readFile(path(QStringLiteral("A.xml"))).Cards.size(), 3);
}

void tst_LiveDirectory::aFlipchartInEditModeIsOnlyMarked()
{
    const auto window = start();
    TframModule* a = window->moduleAt(0);
    a->EditMode = true;
    a->cardAt(0)->Content = QStringLiteral("{\\rtf1 Mine\\par}");
    a->SetModified(true);

    FlipchartData changed = flipchart(path(QStringLiteral("A.xml")), QStringLiteral("A"), {"A1", "A2", "A3", "Theirs"});
    FlipchartWriter::save(path(QStringLiteral("A.xml")), changed, QStringLiteral("OrvaVuzode"));
    QTRY_COMPARE(window->pgMain()->tabText(0), QStringLiteral("A (changed on disk)"));
    QCOMPARE(a->cardCount(), 3); // never reloaded under the user

    // The save takes both in, and the mark goes.
    QCOMPARE(a->SaveFlipchart(), SaveOutcome::Saved);
    QCOMPARE(a->cardCount(), 4);
    const FlipchartData saved = FlipchartData::readFile(path(QStringLiteral("A.xml")));
    QCOMPARE(saved.Cards.size(), 4);
    QCOMPARE(saved.Cards[0].Content, QStringLiteral("{\\rtf1 Mine\\par}"));
    QCOMPARE(saved.Cards[3].Title, QStringLiteral("Theirs"));
    a->EditMode = false;
    QTRY_COMPARE(window->pgMain()->tabText(0), QStringLiteral("A"));
}

void tst_LiveDirectory::newAndRemovedFilesComeAndGo()
{
    const auto window = start();
    // A card window of B is open: its going is told.
    window->pgMain()->setCurrentIndex(1);
    window->moduleAt(1)->lstCards()->setCurrentRow(0);
    window->ShowCard(true);

    FlipchartWriter::save(path(QStringLiteral("C.xml")),
                          flipchart(path(QStringLiteral("C.xml")), QStringLiteral("C"), {"C1"}),
                          QStringLiteral("OrvaVuzode"));
    TestFiles::write(path(QStringLiteral("D.xml")), "<efc><card title=\"no key\"/></efc>"); // no tab
    QTRY_COMPARE(tabCaptions(*window), (QStringList{"A", "B", "C"}));
    QCOMPARE(window->moduleAt(2)->cardAt(0)->Title, QStringLiteral("C1"));

    QVERIFY(QFile::remove(path(QStringLiteral("B.xml"))));
    QTRY_COMPARE(tabCaptions(*window), (QStringList{"A", "C"}));
    QCOMPARE(menuEntries(*window), (QStringList{"A:0", "C:1"}));
    QCOMPARE(m_dialogs.messages.size(), 1);
    QCOMPARE(m_dialogs.messages.first().text,
             QStringLiteral("The flipchart \"B\" was deleted or renamed on another computer. Its tab and its card "
                            "windows close."));
    for (QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TFrmFloatingCard*>(top) || !top->isVisible());
    // Removed without windows: without a word.
    QVERIFY(QFile::remove(path(QStringLiteral("A.xml"))));
    QTRY_COMPARE(tabCaptions(*window), QStringList{"C"});
    QCOMPARE(m_dialogs.messages.size(), 1);

    // A flipchart that comes after others left gets names of its own.
    FlipchartWriter::save(path(QStringLiteral("E.xml")),
                          flipchart(path(QStringLiteral("E.xml")), QStringLiteral("E"), {"E1"}),
                          QStringLiteral("OrvaVuzode"));
    QTRY_COMPARE(tabCaptions(*window), (QStringList{"C", "E"}));
    QCOMPARE(window->pgMain()->widget(0)->objectName(), QStringLiteral("Tab_3"));
    QCOMPARE(window->pgMain()->widget(1)->objectName(), QStringLiteral("Tab_4"));
    QCOMPARE(window->moduleAt(1)->objectName(), QStringLiteral("framModule_4"));
}

QTEST_MAIN(tst_LiveDirectory)
#include "tst_livedirectory.moc"
