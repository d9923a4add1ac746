// The password dialogs, driven as a user would: the real modal dialogs get
// their boxes filled and their buttons pressed once they are up, message
// boxes are answered by ScriptedDialogs, and the flipchart files are real.

#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchartview/ModuleFrame.h"
#include "passwords/ChangePassword.h"
#include "passwords/EnterPassword.h"
#include "passwords/Passwords.h"
#include "platform/ScriptedDialogs.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

const QString Secret = QStringLiteral("Open Sesame");

// Plain text of the test password. Files and the module hold PasswordDigest of it, so tests
// compare digests and type this text only into the boxes.
QString passwordOnDisk(const QString& path)
{
    // Reads the file again from disk, so a test sees the password that was actually written rather
    // than the loaded module's copy.
    return FlipchartData::readFile(path).Password;
}

template <typename T>
T* child(QWidget* dialog, const char* name)
{
    // Finds the dialog's child by object name. Callers use the result without a null check, so the
    // names passed in must match the forms' object names exactly.
    return dialog->findChild<T*>(QLatin1String(name));
}

void typeInto(QWidget* dialog, const char* box, const QString& text)
{
    auto* edit = child<QLineEdit>(dialog, box);
    // Clearing first replaces text left by an earlier press in the same opening. Key-by-key typing
    // then runs the edit's keyboard handling as a user's typing would.
    edit->clear();
    QTest::keyClicks(edit, text);
}

void click(QWidget* dialog, const char* button)
{
    // A real mouse click on the named button, with press and release, rather than a direct call of
    // its slot.
    QTest::mouseClick(child<QPushButton>(dialog, button), Qt::LeftButton);
}

QString focusName(QWidget* dialog)
{
    // Object name of the widget that has focus in the dialog's window, or an empty string when
    // none has focus. Used to check where the caret lands at opening and after a refused OK.
    return dialog->focusWidget() ? dialog->focusWidget()->objectName() : QString();
}

QChar passwordCharacter(QLineEdit* edit)
{
    // Asks the edit's style which character it draws for each hidden letter in password mode. This
    // is what the user sees, and the tests compare it to '*'.
    return QChar(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
}

// Runs `open`, which shows a modal dialog and returns its result, doing `act`
// on the dialog as soon as it is up. A watchdog rejects whatever modal dialog
// is still open after a while, so a broken test fails instead of hanging.
bool runModal(const std::function<bool()>& open, const std::function<void(QWidget*)>& act,
              bool* acted)
{
    *acted = false;
    // A zero-delay single-shot timer fires only once the modal event loop inside open() processes
    // events, that is, with the dialog already up. If no modal widget is active by then, act is
    // skipped and *acted stays false, which every caller checks.
    QTimer actor;
    actor.setSingleShot(true);
    QObject::connect(&actor, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            *acted = true;
            act(dialog);
        }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Rejects the active modal dialog up to ten times, so message boxes stacked over the form
    // close too. It stops at the first active modal widget that is not a QDialog, or when none is
    // left.
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        for (int i = 0; i < 10; ++i) {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                break;
            qWarning("A dialog was still open: rejected by the watchdog");
            dialog->reject();
        }
    });
    // Both timers must be started before open(), because open() blocks in the modal loop until the
    // dialog closes. They are locals, so they and their connections end when open() returns.
    actor.start(0);
    watchdog.start(10000);
    return open();
}

} // namespace

// QtTest runs initTestCase once, then init before each test function and each data row, then
// cleanupTestCase after the last test.
class tst_PasswordDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void enterPasswordForm();
    void enterPassword_data();
    void enterPassword();
    void enterPasswordDeclined_data();
    void enterPasswordDeclined();

    void changePasswordForm_data();
    void changePasswordForm();
    void okPress_data();
    void okPress();
    void failedPressesThenSuccessInOneOpening();
    void cancelAfterFailedPressesStoresNothing();
    void saveWritesPendingCardChanges();
    void failedWriteKeepsThePasswordOfTheFile();
    void failedRenameAfterWritingKeepsTheNewPassword();

private:
    // Loads a flipchart written with the given stored password.
    void load(const QString& storedPassword);
    // Flattens the recorded messages into strings, so one QCOMPARE shows the whole sequence on
    // failure.
    QStringList shownMessages() const;

    // Replaced in init for each test and row. Replacing the old pointer deletes its directory and
    // the files in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The flipchart under test. Each call of load replaces it with a freshly loaded module.
    std::unique_ptr<TframModule> m_module;
    QString m_path;
    // Records and answers every message box the dialogs show. Reset in init so each test sees only
    // its own messages.
    ScriptedDialogs m_dialogs;
    // The forms are created once and reused by every test, so each test also checks that an
    // opening starts clean of earlier text and captions.
    std::unique_ptr<TFrmEnterPassword> m_enter;
    std::unique_ptr<TFrmChangePW> m_change;
};

void tst_PasswordDialogs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("Safety.xml"));
    // Drops messages recorded by the previous test or data row.
    m_dialogs = ScriptedDialogs();
}

// Like the program, one instance of each form serves every opening.
void tst_PasswordDialogs::initTestCase()
{
    m_enter = std::make_unique<TFrmEnterPassword>();
    m_change = std::make_unique<TFrmChangePW>();
}

void tst_PasswordDialogs::cleanupTestCase()
{
    // Destroys the shared forms after the last test has run.
    m_enter.reset();
    m_change.reset();
}

void tst_PasswordDialogs::load(const QString& storedPassword)
{
    // Writes a real flipchart with two cards and the given password field. The card count is
    // relied on by saveWritesPendingCardChanges, and the title and file name are checked against
    // the dialog labels.
    TestFiles::writeFlipchart(m_path, QStringLiteral("Safety & Rescue"), 2, QString(), storedPassword);
    m_module = std::make_unique<TframModule>();
    m_module->LoadFlipchart(m_path);
    // The stored field must come through loading unchanged, including plain text that is not a
    // digest. A mismatch records the failure and returns from load only, so the calling test keeps
    // going.
    QCOMPARE(m_module->Password, storedPassword);
}

// Every message as "<title>: <text>"; all of them must have the single OK button.
QStringList tst_PasswordDialogs::shownMessages() const
{
    QStringList shown;
    for (const ScriptedDialogs::Message& message : m_dialogs.messages) {
        shown << message.title + QStringLiteral(": ") + message.text;
        // Flags any message offered with anything other than the single OK button, so the
        // comparison fails and shows which message it was.
        if (message.buttons != MessageButtons::Ok)
            shown << QStringLiteral("(more than OK)");
    }
    return shown;
}

void tst_PasswordDialogs::enterPasswordForm()
{
    // A password is set, so the typed Secret is the right entry.
    load(PasswordDigest(Secret));
    // The window that holds the flipchart, for the dialog to centre on.
    QWidget host;
    // Host centre is (450,350), which the dialog's centre is compared with below.
    host.setGeometry(100, 100, 700, 500);
    m_module->setParent(&host);
    // Detaches the module before host goes out of scope. Otherwise host's destructor would delete
    // the module that m_module still owns, and it would be deleted twice.
    const auto unparent = qScopeGuard([this] { m_module->setParent(nullptr); });
    host.show();
    // Left over from an earlier opening: every opening starts empty.
    m_enter->edtEnterPassword()->setText(QStringLiteral("leftover"));

    // Filled while the dialog is open and checked only after the modal call returns. A failing
    // QCOMPARE inside the lambda would return from the lambda alone and leave the dialog up.
    struct {
        QString title, module, fileName, typedAtOpening, focus;
        QChar star;
        QSize size;
        bool onTop = false;
        QPoint centre;
    } seen;
    bool acted = false;
    // True only when the dialog was accepted.
    const bool result = runModal(
        [&] { return ShowEnterPasswordDialog(*m_enter, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            seen.title = dialog->windowTitle();
            seen.module = child<QLabel>(dialog, "lblModule")->text();
            seen.fileName = child<QLabel>(dialog, "lblFilename")->text();
            // Read before typing, so the leftover text set above must already be gone.
            seen.typedAtOpening = child<QLineEdit>(dialog, "edtEnterPassword")->text();
            seen.focus = focusName(dialog);
            seen.star = passwordCharacter(child<QLineEdit>(dialog, "edtEnterPassword"));
            seen.size = dialog->size();
            seen.onTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.centre = dialog->geometry().center();
            // Typed and confirmed with Enter, as the default button.
            auto* edit = child<QLineEdit>(dialog, "edtEnterPassword");
            QTest::keyClicks(edit, Secret);
            QTest::keyClick(edit, Qt::Key_Return);
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(result);
    QCOMPARE(seen.title, QStringLiteral("Enter Password for Edit Mode"));
    QCOMPARE(seen.module, QStringLiteral("Safety & Rescue"));
    QCOMPARE(seen.fileName, QStringLiteral("Safety.xml"));
    QCOMPARE(seen.typedAtOpening, QString());
    QCOMPARE(seen.focus, QStringLiteral("edtEnterPassword"));
    QCOMPARE(seen.star, QChar(u'*'));
    QCOMPARE(seen.size, QSize(330, 180));
    QVERIFY(seen.onTop);
    // Allows two pixels of Manhattan distance because QRect::center rounds with the right edge at
    // left+width-1. The failure message prints the dialog's actual centre.
    QVERIFY2((seen.centre - host.geometry().center()).manhattanLength() <= 2,
             qPrintable(QStringLiteral("centre %1,%2").arg(seen.centre.x()).arg(seen.centre.y())));
    // The module keeps the digest of what was typed, not the text itself.
    QCOMPARE(m_module->EnteredPasswordDigest, PasswordDigest(Secret));
    QVERIFY(m_dialogs.messages.isEmpty());
    // Edit mode is the caller's to switch; the hidden form keeps no password.
    QVERIFY(!m_module->EditMode);
    // After closing, the shared form holds no typed text, so the next opening cannot show it.
    QCOMPARE(m_enter->edtEnterPassword()->text(), QString());
    QVERIFY(m_enter->isHidden());
}

void tst_PasswordDialogs::enterPassword_data()
{
    // Each row gives the field stored in the file, the exact entry text, and whether OK is
    // expected to accept it.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");

    const QString digest = PasswordDigest(Secret);
    // With no password stored, these rows accept only an exactly empty entry. A single blank or
    // any text is refused.
    QTest::newRow("no password, empty entry") << QString() << QString() << true;
    QTest::newRow("no password, single blank") << QString() << QStringLiteral(" ") << false;
    QTest::newRow("no password, any text") << QString() << QStringLiteral("x") << false;
    QTest::newRow("right password") << digest << Secret << true;
    // Blanks around the right password are accepted, while doubled inner blanks and a change of
    // letter case are refused.
    QTest::newRow("outer blanks ignored") << digest << QStringLiteral("  Open Sesame ") << true;
    QTest::newRow("inner blanks count") << digest << QStringLiteral("Open  Sesame") << false;
    QTest::newRow("letter case counts") << digest << QStringLiteral("open sesame") << false;
    QTest::newRow("empty entry, password set") << digest << QString() << false;
    // A password of one blank accepts an entry of three blanks.
    QTest::newRow("blank password, other blanks")
        << PasswordDigest(QStringLiteral(" ")) << QStringLiteral("   ") << true;
    // Plain text written into the file by hand is never a digest of anything.
    QTest::newRow("plain text stored") << Secret << Secret << false;
}

void tst_PasswordDialogs::enterPassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);

    load(stored);
    // Byte snapshot of the file, proving that entering a password never writes to it.
    const QByteArray before = TestFiles::read(m_path);
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowEnterPasswordDialog(*m_enter, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            // setText instead of typing, so leading and trailing blanks reach the box exactly as
            // in the row.
            child<QLineEdit>(dialog, "edtEnterPassword")->setText(typed);
            click(dialog, "btnOK");
        },
        &acted);
    QVERIFY(acted);
    QCOMPARE(result, accepted);
    // A refused entry shows exactly one warning, and an accepted one shows none.
    QCOMPARE(shownMessages(),
             accepted ? QStringList() : QStringList{QStringLiteral("Warning: Invalid Password")});
    // The digest of the entry is recorded on the module whether or not it was accepted.
    QCOMPARE(m_module->EnteredPasswordDigest, PasswordDigest(typed));
    QCOMPARE(m_module->Password, stored);
    QVERIFY(!m_module->EditMode);
    QCOMPARE(TestFiles::read(m_path), before);
}

void tst_PasswordDialogs::enterPasswordDeclined_data()
{
    // 0 presses Cancel, 1 presses Esc in the password box, and 2 closes the window through its
    // close box.
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("Esc") << 1;
    QTest::newRow("close box") << 2;
}

void tst_PasswordDialogs::enterPasswordDeclined()
{
    QFETCH(int, how);
    // Even the right password counts for nothing when the dialog is declined.
    load(QString());
    // Sentinel digest. A declined dialog must leave whatever an earlier opening recorded
    // untouched.
    m_module->EnteredPasswordDigest = QStringLiteral("earlier");
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowEnterPasswordDialog(*m_enter, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            if (how == 0)
                click(dialog, "btnCancel");
            else if (how == 1)
                QTest::keyClick(child<QLineEdit>(dialog, "edtEnterPassword"), Qt::Key_Escape);
            else
                dialog->close();
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(!result);
    QVERIFY(m_dialogs.messages.isEmpty());
    QCOMPARE(m_module->EnteredPasswordDigest, QStringLiteral("earlier"));
    QVERIFY(m_enter->isHidden());
}

void tst_PasswordDialogs::changePasswordForm_data()
{
    // change picks ShowChangePasswordDialog, which needs the old password, over
    // ShowSetPasswordDialog. The other columns give the expected caption and the box that has
    // focus at opening.
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Change") << true << QStringLiteral("Change Password")
                            << QStringLiteral("edtOldPW");
    QTest::newRow("Set") << false << QStringLiteral("Set Password") << QStringLiteral("edtNewPW");
}

void tst_PasswordDialogs::changePasswordForm()
{
    QFETCH(bool, change);
    QFETCH(QString, caption);
    QFETCH(QString, focus);

    // Change is tried against a stored digest, and Set against a file with no password.
    load(change ? PasswordDigest(Secret) : QString());
    // Left over from an earlier opening, and the other use's caption.
    m_change->edtOldPW()->setText(QStringLiteral("old leftover"));
    m_change->edtNewPW()->setText(QStringLiteral("new leftover"));
    m_change->edtConfirmPW()->setText(QStringLiteral("confirm leftover"));
    m_change->setWindowTitle(QStringLiteral("stale"));

    struct {
        QString title, module, fileName, focus;
        QStringList texts, labels, tabOrder;
        bool oldEnabled = false, oldLabelEnabled = false, oldVisible = false;
        QChar star;
        QSize size;
        bool moduleWhileOpen = false, stillOpenAfterEnter = false;
    } seen;
    bool acted = false;
    const bool result = runModal(
        [&] {
            return change ? ShowChangePasswordDialog(*m_change, *m_module, m_dialogs)
                          : ShowSetPasswordDialog(*m_change, *m_module, m_dialogs);
        },
        [&](QWidget* dialog) {
            seen.title = dialog->windowTitle();
            seen.module = child<QLabel>(dialog, "lblModule")->text();
            seen.fileName = child<QLabel>(dialog, "lblFilename")->text();
            seen.focus = focusName(dialog);
            // Reads all three boxes at opening, so the leftovers set above must have been cleared.
            for (const char* box : {"edtOldPW", "edtNewPW", "edtConfirmPW"})
                seen.texts << child<QLineEdit>(dialog, box)->text();
            for (const char* label : {"Label1", "Label4", "lblOldPW", "Label2", "Label3"})
                seen.labels << child<QLabel>(dialog, label)->text();
            // The controls Tab visits, in the order it visits them.
            QWidget* widget = child<QPushButton>(dialog, "btnOK");
            do {
                if (widget->focusPolicy() & Qt::TabFocus)
                    seen.tabOrder << widget->objectName();
                widget = widget->nextInFocusChain();
            } while (widget != child<QPushButton>(dialog, "btnOK"));
            seen.oldEnabled = child<QLineEdit>(dialog, "edtOldPW")->isEnabled();
            seen.oldLabelEnabled = child<QLabel>(dialog, "lblOldPW")->isEnabled();
            seen.oldVisible = child<QLineEdit>(dialog, "edtOldPW")->isVisible()
                && child<QLabel>(dialog, "lblOldPW")->isVisible();
            seen.star = passwordCharacter(child<QLineEdit>(dialog, "edtNewPW"));
            seen.size = dialog->size();
            // While open, the form points at the module it edits. okPress checks that the pointer
            // is cleared after closing.
            seen.moduleWhileOpen = m_change->Module == m_module.get();
            // Enter runs OK: mismatched boxes keep the dialog open.
            child<QLineEdit>(dialog, "edtNewPW")->setText(QStringLiteral("a"));
            QTest::keyClick(child<QLineEdit>(dialog, "edtNewPW"), Qt::Key_Return);
            // Still visible right after Return means the refused OK kept the dialog open.
            seen.stillOpenAfterEnter = dialog->isVisible();
            // Esc then rejects the dialog, which is why the result is false in both rows.
            QTest::keyClick(child<QLineEdit>(dialog, "edtNewPW"), Qt::Key_Escape);
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(!result);
    QCOMPARE(seen.title, caption);
    QCOMPARE(seen.module, QStringLiteral("Safety & Rescue"));
    QCOMPARE(seen.fileName, QStringLiteral("Safety.xml"));
    QCOMPARE(seen.focus, focus);
    QCOMPARE(seen.texts, (QStringList{QString(), QString(), QString()}));
    QCOMPARE(seen.labels, (QStringList{QStringLiteral("FlipChart:"), QStringLiteral("Filename:"),
                                       QStringLiteral("Old Password:"),
                                       QStringLiteral("New Password:"),
                                       QStringLiteral("Confirm Password:")}));
    QCOMPARE(seen.tabOrder, (QStringList{QStringLiteral("btnOK"), QStringLiteral("btnCancel"),
                                         QStringLiteral("edtOldPW"), QStringLiteral("edtNewPW"),
                                         QStringLiteral("edtConfirmPW")}));
    // The Set use shows the old-password row greyed: it never asks for it.
    QCOMPARE(seen.oldEnabled, change);
    QCOMPARE(seen.oldLabelEnabled, change);
    QVERIFY(seen.oldVisible);
    QCOMPARE(seen.star, QChar(u'*'));
    // Fixed size in both uses, since the old-password row stays visible even when disabled.
    QCOMPARE(seen.size, QSize(330, 299));
    QVERIFY(seen.moduleWhileOpen);
    QVERIFY(seen.stillOpenAfterEnter);
    const QStringList expected = change
        ? QStringList{QStringLiteral("Error: Old Password is Invalid")}
        : QStringList{QStringLiteral("Error: New Passwords Don't Match")};
    // Exactly one message, from the Return press. Esc adds none.
    QCOMPARE(shownMessages(), expected);
    QVERIFY(m_change->isHidden());
    // The shared form clears its boxes when it closes.
    QCOMPARE(m_change->edtNewPW()->text(), QString());
}

void tst_PasswordDialogs::okPress_data()
{
    // stored is the file's password field, and the three box texts are typed as given. The old box
    // is typed only when change is true. message is the single message expected.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("change");
    QTest::addColumn<QString>("oldPw");
    QTest::addColumn<QString>("newPw");
    QTest::addColumn<QString>("confirmPw");
    QTest::addColumn<QString>("message");
    // For a press that keeps the dialog open: the boxes and the focus after it.
    QTest::addColumn<QStringList>("boxesAfter");
    QTest::addColumn<QString>("focusAfter");

    const QString digest = PasswordDigest(Secret);
    const QString changed = QStringLiteral("Confirm: Password Changed");
    const QString set = QStringLiteral("Confirm: Password Set");
    const QString oldInvalid = QStringLiteral("Error: Old Password is Invalid");
    const QString noMatch = QStringLiteral("Error: New Passwords Don't Match");
    // The same new password in both boxes, used wherever the new boxes should match.
    const QString n = QStringLiteral("new one");

    // In these rows the old password is trimmed like an entry, and two empty new boxes are
    // accepted as a change.
    QTest::newRow("change") << digest << true << Secret << n << n << changed << QStringList()
                            << QString();
    QTest::newRow("change, old with outer blanks")
        << digest << true << QStringLiteral(" Open Sesame  ") << n << n << changed
        << QStringList() << QString();
    QTest::newRow("change, two empty boxes remove the password")
        << digest << true << Secret << QString() << QString() << changed << QStringList()
        << QString();
    // A wrong old password clears only the old box and moves focus there. The new boxes keep their
    // text, even when they also differ.
    QTest::newRow("change, wrong case of old")
        << digest << true << QStringLiteral("open sesame") << n << n << oldInvalid
        << QStringList{QString(), n, n} << QStringLiteral("edtOldPW");
    QTest::newRow("change, empty old")
        << digest << true << QString() << n << n << oldInvalid << QStringList{QString(), n, n}
        << QStringLiteral("edtOldPW");
    QTest::newRow("change, old and new both wrong")
        << digest << true << QStringLiteral("nope") << n << QStringLiteral("other")
        << oldInvalid << QStringList{QString(), n, QStringLiteral("other")}
        << QStringLiteral("edtOldPW");
    // New passwords are compared exactly: a blank at either end or a case change is a mismatch. A
    // mismatch clears both new boxes, keeps the old one, and focuses the new box.
    QTest::newRow("change, new differ in a trailing blank")
        << digest << true << Secret << n << QStringLiteral("new one ") << noMatch
        << QStringList{Secret, QString(), QString()} << QStringLiteral("edtNewPW");
    QTest::newRow("change, new differ in a leading blank")
        << digest << true << Secret << QStringLiteral(" new one") << n << noMatch
        << QStringList{Secret, QString(), QString()} << QStringLiteral("edtNewPW");
    QTest::newRow("change, new differ in case")
        << digest << true << Secret << n << QStringLiteral("New one") << noMatch
        << QStringList{Secret, QString(), QString()} << QStringLiteral("edtNewPW");
    // A plain-text field in the file never matches, even when the same text is typed.
    QTest::newRow("change, plain text stored")
        << Secret << true << Secret << n << n << oldInvalid << QStringList{QString(), n, n}
        << QStringLiteral("edtOldPW");
    QTest::newRow("set") << QString() << false << QString() << n << n << set << QStringList()
                         << QString();
    QTest::newRow("set, two empty boxes") << QString() << false << QString() << QString()
                                          << QString() << set << QStringList() << QString();
    QTest::newRow("set, a single blank") << QString() << false << QString()
                                         << QStringLiteral(" ") << QStringLiteral(" ") << set
                                         << QStringList() << QString();
    QTest::newRow("set, new differ in a blank")
        << QString() << false << QString() << n << QStringLiteral("new  one") << noMatch
        << QStringList{QString(), QString(), QString()} << QStringLiteral("edtNewPW");
}

void tst_PasswordDialogs::okPress()
{
    QFETCH(QString, stored);
    QFETCH(bool, change);
    QFETCH(QString, oldPw);
    QFETCH(QString, newPw);
    QFETCH(QString, confirmPw);
    QFETCH(QString, message);
    QFETCH(QStringList, boxesAfter);
    QFETCH(QString, focusAfter);
    // Derived from the data: any expected box contents mean the press must leave the dialog open.
    const bool closes = boxesAfter.isEmpty();

    load(stored);
    const QByteArray before = TestFiles::read(m_path);
    QStringList boxesSeen;
    QString focusSeen;
    bool openAfterOk = false;
    bool acted = false;
    const bool result = runModal(
        [&] {
            return change ? ShowChangePasswordDialog(*m_change, *m_module, m_dialogs)
                          : ShowSetPasswordDialog(*m_change, *m_module, m_dialogs);
        },
        [&](QWidget* dialog) {
            // In Set the old box is disabled, so nothing is typed there and it stays empty.
            if (change)
                typeInto(dialog, "edtOldPW", oldPw);
            typeInto(dialog, "edtNewPW", newPw);
            typeInto(dialog, "edtConfirmPW", confirmPw);
            click(dialog, "btnOK");
            // Visibility right after the click shows whether OK accepted and closed the dialog.
            openAfterOk = dialog->isVisible();
            for (const char* box : {"edtOldPW", "edtNewPW", "edtConfirmPW"})
                boxesSeen << child<QLineEdit>(dialog, box)->text();
            focusSeen = focusName(dialog);
            // Cancels a dialog left open, so the modal call returns without waiting for the
            // watchdog.
            if (openAfterOk)
                click(dialog, "btnCancel");
        },
        &acted);
    QVERIFY(acted);
    QCOMPARE(result, closes);
    QCOMPARE(openAfterOk, !closes);
    // Cancel after a failed press adds no message of its own.
    QCOMPARE(shownMessages(), QStringList{message});
    if (closes) {
        const QString digest = PasswordDigest(newPw);
        QCOMPARE(m_module->Password, digest);
        QCOMPARE(passwordOnDisk(m_path), digest);
        // Checks the raw bytes: the file contains "password=" exactly when the new digest is
        // non-empty.
        QCOMPARE(TestFiles::read(m_path).contains("password="), !digest.isEmpty());
        // Modified cleared shows the module was saved as part of accepting the dialog.
        QVERIFY(!m_module->Modified);
        // The rewritten file must still pass FlipchartData's validity check for its own path.
        QVERIFY(FlipchartData::readFile(m_path).isValidFor(m_path));
    } else {
        QCOMPARE(boxesSeen, boxesAfter);
        QCOMPARE(focusSeen, focusAfter);
        // A refused press stores nothing, in the module or in the file.
        QCOMPARE(m_module->Password, stored);
        QCOMPARE(TestFiles::read(m_path), before);
    }
    QVERIFY(!m_module->EditMode);
    // In every row the form lets go of the module once the dialog has closed.
    QCOMPARE(m_change->Module, nullptr);
}

void tst_PasswordDialogs::failedPressesThenSuccessInOneOpening()
{
    // One opening, first a wrong old password, then the right one, with the new boxes left as
    // first typed.
    load(PasswordDigest(Secret));
    // Changing a password neither needs edit mode nor leaves it.
    m_module->EditMode = true;
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowChangePasswordDialog(*m_change, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtOldPW", QStringLiteral("wrong"));
            typeInto(dialog, "edtNewPW", QStringLiteral("fresh"));
            typeInto(dialog, "edtConfirmPW", QStringLiteral("fresh"));
            click(dialog, "btnOK");
            typeInto(dialog, "edtOldPW", Secret);
            click(dialog, "btnOK"); // the boxes kept "fresh"
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(result);
    QCOMPARE(shownMessages(), (QStringList{QStringLiteral("Error: Old Password is Invalid"),
                                           QStringLiteral("Confirm: Password Changed")}));
    QCOMPARE(m_module->Password, PasswordDigest(QStringLiteral("fresh")));
    QCOMPARE(passwordOnDisk(m_path), PasswordDigest(QStringLiteral("fresh")));
    // Still true, so the change kept edit mode.
    QVERIFY(m_module->EditMode);

    // The new password is the one Enter Password now wants.
    m_dialogs = ScriptedDialogs();
    const bool entered = runModal(
        [&] { return ShowEnterPasswordDialog(*m_enter, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtEnterPassword", QStringLiteral("fresh"));
            click(dialog, "btnOK");
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(entered);
    QVERIFY(m_dialogs.messages.isEmpty());
}

void tst_PasswordDialogs::cancelAfterFailedPressesStoresNothing()
{
    // Two refused presses, then Cancel with boxes that would have matched.
    load(PasswordDigest(Secret));
    const QByteArray before = TestFiles::read(m_path);
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowChangePasswordDialog(*m_change, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtOldPW", Secret);
            typeInto(dialog, "edtNewPW", QStringLiteral("one"));
            typeInto(dialog, "edtConfirmPW", QStringLiteral("two"));
            click(dialog, "btnOK");
            typeInto(dialog, "edtNewPW", QStringLiteral("one"));
            // Differs from "one" only in case, which counts as a second mismatch.
            typeInto(dialog, "edtConfirmPW", QStringLiteral("One"));
            click(dialog, "btnOK");
            typeInto(dialog, "edtNewPW", QStringLiteral("one"));
            typeInto(dialog, "edtConfirmPW", QStringLiteral("one"));
            click(dialog, "btnCancel");
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(!result);
    const QString noMatch = QStringLiteral("Error: New Passwords Don't Match");
    // One message per refused press. Cancel adds nothing, and the matching boxes are never
    // submitted.
    QCOMPARE(shownMessages(), (QStringList{noMatch, noMatch}));
    QCOMPARE(m_module->Password, PasswordDigest(Secret));
    // The file is byte-for-byte unchanged after the cancelled opening.
    QCOMPARE(TestFiles::read(m_path), before);
}

void tst_PasswordDialogs::saveWritesPendingCardChanges()
{
    load(QString());
    // Renames the second of the two cards, both in the card data and through setCardTitle, and
    // marks the module modified. This gives accepting the password unsaved card edits to write.
    m_module->cardAt(1)->Title = QStringLiteral("Renamed card");
    m_module->setCardTitle(1, QStringLiteral("Renamed card"));
    m_module->SetModified(true);
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowSetPasswordDialog(*m_change, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtNewPW", Secret);
            typeInto(dialog, "edtConfirmPW", Secret);
            click(dialog, "btnOK");
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(result);
    QCOMPARE(shownMessages(), QStringList{QStringLiteral("Confirm: Password Set")});
    // Read back from disk, so the check covers the written file rather than the module.
    const FlipchartData saved = FlipchartData::readFile(m_path);
    QCOMPARE(saved.Password, PasswordDigest(Secret));
    QCOMPARE(saved.Cards.size(), 2);
    QCOMPARE(saved.Cards[1].Title, QStringLiteral("Renamed card"));
    // Modified cleared: the card edit and the password were saved together.
    QVERIFY(!m_module->Modified);
}

void tst_PasswordDialogs::failedWriteKeepsThePasswordOfTheFile()
{
    load(PasswordDigest(Secret));
    // A directory where the file was: nothing can be written there, not even by root.
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QDir().mkdir(m_path));
    bool acted = false;
    bool openAfterOk = false;
    QStringList boxesSeen;
    const bool result = runModal(
        [&] { return ShowChangePasswordDialog(*m_change, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtOldPW", Secret);
            typeInto(dialog, "edtNewPW", QStringLiteral("fresh"));
            typeInto(dialog, "edtConfirmPW", QStringLiteral("fresh"));
            click(dialog, "btnOK");
            openAfterOk = dialog->isVisible();
            for (const char* box : {"edtOldPW", "edtNewPW", "edtConfirmPW"})
                boxesSeen << child<QLineEdit>(dialog, box)->text();
            click(dialog, "btnCancel");
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(!result);
    QVERIFY(openAfterOk);
    // The user may fix the cause and press OK again: nothing typed is lost.
    QCOMPARE(boxesSeen, (QStringList{Secret, QStringLiteral("fresh"), QStringLiteral("fresh")}));
    // A single message: the write failure is reported plainly, with no Error or Confirm message
    // added.
    QCOMPARE(m_dialogs.messages.size(), 1);
    const ScriptedDialogs::Message report = m_dialogs.messages.first();
    QCOMPARE(report.kind, MessageKind::Plain);
    QVERIFY2(report.text.startsWith(QStringLiteral("ORVA Exception: Cannot write ")),
             qPrintable(report.text));
    // The file never got the new password, so the flipchart keeps the old one.
    QCOMPARE(m_module->Password, PasswordDigest(Secret));
}

void tst_PasswordDialogs::failedRenameAfterWritingKeepsTheNewPassword()
{
    load(PasswordDigest(Secret));
    // A rename left pending that cannot happen: the flipchart is saved under
    // its own name, and the save then reports the rename.
    const QString other = m_dir->filePath(QStringLiteral("Other.xml"));
    // A file already under the pending name, so moving the flipchart to that name cannot succeed.
    TestFiles::write(other, "someone else's");
    m_module->PendingFileName = QStringLiteral("Other.xml");
    bool acted = false;
    const bool result = runModal(
        [&] { return ShowChangePasswordDialog(*m_change, *m_module, m_dialogs); },
        [&](QWidget* dialog) {
            typeInto(dialog, "edtOldPW", Secret);
            typeInto(dialog, "edtNewPW", QStringLiteral("fresh"));
            typeInto(dialog, "edtConfirmPW", QStringLiteral("fresh"));
            click(dialog, "btnOK");
        },
        &acted);
    QVERIFY(acted);
    QVERIFY(result);
    // Two messages in order: the rename report first, then the confirmation of the change.
    QCOMPARE(m_dialogs.messages.size(), 2);
    const ScriptedDialogs::Message report = m_dialogs.messages.first();
    QCOMPARE(report.kind, MessageKind::Plain);
    QVERIFY2(report.text.startsWith(QStringLiteral("ORVA Exception: Cannot rename")),
             qPrintable(report.text));
    QCOMPARE(shownMessages().last(), QStringLiteral("Confirm: Password Changed"));
    // The write happened before the rename failed, so both module and file hold the new digest.
    QCOMPARE(m_module->Password, PasswordDigest(QStringLiteral("fresh")));
    QCOMPARE(passwordOnDisk(m_path), PasswordDigest(QStringLiteral("fresh")));
    // The file already under the pending name is left as it was.
    QCOMPARE(TestFiles::read(other), QByteArray("someone else's"));
}

// Creates the application and runs every private slot of the test class in declaration order. The
// moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_PasswordDialogs)

#include "tst_passworddialogs.moc"
