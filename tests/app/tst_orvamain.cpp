// The main window as created at start-up: caption, edit-marker mode, the
// configuration gate, the popup menu, and the exception report. Also the Qt
// message box behind the dialogs interface, answered from a zero-time timer.

#include "app/OrvaMain.h"
#include "platform/OrvaApplication.h"
#include "platform/OrvaError.h"
#include "platform/OrvaGlobals.h"
#include "platform/QtDialogs.h"
#include "platform/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include "app/ScalableTabWidget.h"
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Raises from inside an event handler, as a failing command would.
class Thrower : public QObject {
public:
    // Counts the User events that reached the handler; reaching 2 proves the event loop went on
    // delivering after the first one threw.
    int handled = 0;
    // Only QEvent::User is intercepted, every other event goes to QObject as usual. The first User
    // event throws an OrvaError out of event dispatch and the second returns true, so exactly one
    // exception escapes into the application.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        if (handled == 1)
            throw OrvaError(QStringLiteral("Cannot write the flipchart file /x/y.xml: Disk full"));
        return true;
    }
};

// Creates or empties the file; the QVERIFY fails the calling test if it cannot be opened, and the
// file is closed when QFile goes out of scope.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// Most tests give the window a ScriptedDialogs, which records every message and takes answers from
// queues; the qt* tests instead drive real QtDialogs boxes and answer them from timers.
class tst_OrvaMain : public QObject {
    Q_OBJECT

public:
    // Set by main before the tests run and handed to the window only in the exception test.
    OrvaApplication* application = nullptr;

private slots:
    void captionAndMenu();
    void editMarker_data();
    void editMarker();
    void refusedConfigurationKeepsTheWindowHidden();
    void exceptionReportShowsThePlainBoxAndGoesOn();
    void qtMessageBox_data();
    void qtMessageBox();
    void qtNameFilters();
    void qtBoxesBelongToTheWindowInUse();
    void qtOpenFileDialog();

private:
    // Shared by the tests that need no directory of their own; the window gets the path of a
    // program file "OrvaVuzode" inside it.
    QTemporaryDir m_programDir;
};

// With no ini file and no marker beside the program, the start-up defaults apply: the data
// directory is the program directory with a trailing slash, no flipchart is loaded yet, the tab
// widget is empty and no message is raised.
void tst_OrvaMain::captionAndMenu()
{
    ScriptedDialogs dialogs;
    TFrmOrvaMain window(dialogs, m_programDir.filePath(QStringLiteral("OrvaVuzode")));
    QVERIFY(window.configurationAccepted());
    QCOMPARE(window.windowTitle(), QStringLiteral("ORVA Vuzode v3.1"));
    QCOMPARE(window.AppDirectory(), m_programDir.path() + u'/');
    QCOMPARE(window.DataDirectory(), window.AppDirectory());
    QVERIFY(!window.FlipchartsLoaded());
    QCOMPARE(window.pgMain()->objectName(), QStringLiteral("pgMain"));
    QCOMPARE(window.pgMain()->count(), 0);
    QCOMPARE(window.pmnuEditing()->objectName(), QStringLiteral("pmnuEditing"));
    // Menu titles may carry an access-key "&"; removing it compares the text a user reads.
    QCOMPARE(window.mnuFlipcharts()->title().remove(u'&'), QStringLiteral("ORVA FlipCharts"));
    // The flipcharts submenu must hang in the editing popup, shown by its menuAction being among
    // the popup's actions.
    QVERIFY(window.pmnuEditing()->actions().contains(window.mnuFlipcharts()->menuAction()));
    QVERIFY(dialogs.messages.isEmpty());
}

// Two rows: the marker file present or absent at the moment the window is built.
void tst_OrvaMain::editMarker_data()
{
    QTest::addColumn<bool>("present");
    QTest::newRow("marker beside the program") << true;
    QTest::newRow("no marker") << false;
}

// EditModeFileFound is a global set while the window starts. Creating or deleting the marker
// afterwards must not change it, and it is reset to false at the end so later tests start without
// the marker.
void tst_OrvaMain::editMarker()
{
    QFETCH(bool, present);
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("editmode_on.txt"));
    if (present)
        touch(marker);
    ScriptedDialogs dialogs;
    TFrmOrvaMain window(dialogs, dir.filePath(QStringLiteral("OrvaVuzode")));
    QCOMPARE(EditModeFileFound, present);

    // Only the state at start-up counts.
    if (present)
        QFile::remove(marker);
    else
        touch(marker);
    QCOMPARE(EditModeFileFound, present);
    EditModeFileFound = false;
}

// The ini names a workstation run mode whose shared data directory does not exist. The window
// raises one message, the queued Cancel answers it, and the window stays hidden without asking for
// a file.
void tst_OrvaMain::refusedConfigurationKeepsTheWindowHidden()
{
    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("OrvaVuzode.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\nRunMode=Workstation\nSharedDataDirectory=/no/such/place/\n");
    ini.close();

    ScriptedDialogs dialogs;
    // ScriptedDialogs takes answers from this queue in order; one answer is queued for the one
    // message expected.
    dialogs.answers.enqueue(MessageAnswer::Cancel);
    TFrmOrvaMain window(dialogs, dir.filePath(QStringLiteral("OrvaVuzode")));
    QVERIFY(!window.configurationAccepted());
    QVERIFY(!window.isVisible());
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY(dialogs.openFileRequests.isEmpty());
}

// Both posted events reach the Thrower; the first throws. The window, given the application,
// reports it once in a plain box with the program title and an OK button, and the second event is
// still delivered.
void tst_OrvaMain::exceptionReportShowsThePlainBoxAndGoesOn()
{
    ScriptedDialogs dialogs;
    TFrmOrvaMain window(dialogs, m_programDir.filePath(QStringLiteral("OrvaVuzode")), application);
    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // QTRY_COMPARE spins the event loop until both posted events are handled, or fails after its
    // timeout.
    QTRY_COMPARE(thrower.handled, 2);

    QCOMPARE(dialogs.messages.size(), 1);
    const ScriptedDialogs::Message& report = dialogs.messages[0];
    QCOMPARE(report.kind, MessageKind::Plain);
    QCOMPARE(report.title, QStringLiteral("ORVA Vuzode"));
    // The report puts "ORVA Exception: " before the OrvaError's message.
    QCOMPARE(report.text,
             QStringLiteral("ORVA Exception: Cannot write the flipchart file /x/y.xml: Disk full"));
    QCOMPARE(report.buttons, MessageButtons::Ok);
}

// Enums pass through the data table as ints; a press of -1 means the box is closed with Escape
// instead of a button.
void tst_OrvaMain::qtMessageBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("answer");

    QTest::newRow("confirmation, OK")
        << int(MessageKind::Confirmation) << int(MessageButtons::OkCancel) << int(QMessageBox::Ok)
        << "Confirm" << int(QMessageBox::Question) << int(MessageAnswer::Ok);
    QTest::newRow("confirmation, Cancel")
        << int(MessageKind::Confirmation) << int(MessageButtons::OkCancel) << int(QMessageBox::Cancel)
        << "Confirm" << int(QMessageBox::Question) << int(MessageAnswer::Cancel);
    QTest::newRow("warning, No")
        << int(MessageKind::Warning) << int(MessageButtons::YesNoCancel) << int(QMessageBox::No)
        << "Warning" << int(QMessageBox::Warning) << int(MessageAnswer::No);
    QTest::newRow("error, OK")
        << int(MessageKind::Error) << int(MessageButtons::Ok) << int(QMessageBox::Ok)
        << "Error" << int(QMessageBox::Critical) << int(MessageAnswer::Ok);
    QTest::newRow("plain, closed with Escape")
        << int(MessageKind::Plain) << int(MessageButtons::Ok) << -1
        << "ORVA Vuzode" << int(QMessageBox::NoIcon) << int(MessageAnswer::Ok);
    // Escape on a Yes/No/Cancel box gives Cancel, while on the single-OK plain box above it gives
    // Ok.
    QTest::newRow("Yes/No/Cancel closed with Escape")
        << int(MessageKind::Confirmation) << int(MessageButtons::YesNoCancel) << -1
        << "Confirm" << int(QMessageBox::Question) << int(MessageAnswer::Cancel);
}

// dialogs.message runs a modal box; the zero-time timer first fires inside that box's event loop,
// records what the box shows and answers it, so the call returns the answer mapped from the
// pressed button.
void tst_OrvaMain::qtMessageBox()
{
    QFETCH(int, kind);
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(QString, title);
    QFETCH(int, icon);
    QFETCH(int, answer);

    QString seenTitle;
    QString seenText;
    // -2 is no QMessageBox::Icon value, so if the timer never found a box the icon comparison
    // fails.
    int seenIcon = -2;
    Qt::TextFormat seenFormat = Qt::AutoText;
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = box->icon();
        seenFormat = box->textFormat();
        if (press < 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(QMessageBox::StandardButton(press))->click();
    });
    QtDialogs dialogs;
    // Titles in messages are shown as written, never read as markup.
    const QString text = QStringLiteral("Delete card: <b>Bold card</b>?");
    const MessageAnswer result = dialogs.message(MessageKind(kind), text, MessageButtons(buttons));
    QCOMPARE(int(result), answer);
    QCOMPARE(seenTitle, title);
    QCOMPARE(seenText, text);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenFormat, Qt::PlainText);
}

// The outer timer fires inside onTop.exec() and opens the box; the inner one fires inside the
// box's own loop, records its parent and flags, clicks OK, then rejects onTop so exec returns.
void tst_OrvaMain::qtBoxesBelongToTheWindowInUse()
{
    // A dialog kept on top, as the password dialogs are: a box it raises
    // must be its own, kept on top as well, or it would open underneath.
    QDialog onTop(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    QtDialogs dialogs;
    QWidget* seenParent = nullptr;
    bool seenOnTop = false;
    QTimer::singleShot(0, &onTop, [&] {
        QTimer::singleShot(0, &onTop, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seenParent = box->parentWidget();
                seenOnTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
                box->button(QMessageBox::Ok)->click();
            }
            // Runs whether or not a box was found, so onTop.exec() always ends.
            onTop.reject();
        });
        dialogs.message(MessageKind::Error, QStringLiteral("Old Password is Invalid"), MessageButtons::Ok);
    });
    onTop.exec();
    QCOMPARE(seenParent, &onTop);
    QVERIFY(seenOnTop);
}

// The real dialog is rejected from the timer, so openFile's result tests false; the timer
// meanwhile records the file name field, the Qt name filters and whether a preview label exists.
void tst_OrvaMain::qtOpenFileDialog()
{
    OpenFileRequest request;
    request.title = QStringLiteral("Select a flipchart");
    request.fileName = QStringLiteral("*.xml");
    // "description|patterns" pairs, turned by QtDialogs into Qt name filters such as "ORVA Data
    // Files (*.xml)".
    request.filter = QStringLiteral("ORVA Data Files|*.xml");
    QString seenName;
    QStringList seenFilters;
    bool seenPreview = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Without a child of that name seenName stays empty and the comparison below fails.
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            seenName = name->text();
        seenFilters = dialog->nameFilters();
        seenPreview = dialog->findChild<QLabel*>(QStringLiteral("preview")) != nullptr;
        dialog->reject();
    });
    QtDialogs dialogs;
    QVERIFY(!dialogs.openFile(request));
    QCOMPARE(seenName, QStringLiteral("*.xml"));
    QCOMPARE(seenFilters, QStringList{QStringLiteral("ORVA Data Files (*.xml)")});
    QVERIFY(!seenPreview); // only when asked for
}

// Pairs are split at "|", and patterns separated by ";" are shown space-separated in parentheses:
// "Pictures|*.gif;*.jpg" gives "Pictures (*.gif *.jpg)". A description that already has
// parentheses gets the patterns actually used instead: "All (*.jpg;*.ico)|*.jpg" gives "All
// (*.jpg)".
void tst_OrvaMain::qtNameFilters()
{
    QCOMPARE(QtDialogs::qtNameFilters(QStringLiteral("ORVA Data Files|*.xml")),
             QStringList{QStringLiteral("ORVA Data Files (*.xml)")});
    QCOMPARE(QtDialogs::qtNameFilters(QStringLiteral("Pictures|*.gif;*.jpg|All|*")),
             (QStringList{QStringLiteral("Pictures (*.gif *.jpg)"), QStringLiteral("All (*)")}));
    // A description that names patterns shows the ones really used, once.
    QCOMPARE(QtDialogs::qtNameFilters(QStringLiteral("All (*.jpg;*.ico)|*.jpg|JPEG Image File (*.jpg)|*.jpg")),
             (QStringList{QStringLiteral("All (*.jpg)"), QStringLiteral("JPEG Image File (*.jpg)")}));
}

// OrvaApplication is built before the test object and passed to it; QTEST_MAIN would build a plain
// QApplication instead.
int main(int argc, char* argv[])
{
    OrvaApplication application(argc, argv);
    tst_OrvaMain test;
    test.application = &application;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orvamain.moc"
