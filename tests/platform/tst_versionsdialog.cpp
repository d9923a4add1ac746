// The dialog of two versions side by side: it opens on the choice that
// loses nothing, offers "keep both" only where both can stand, and returns
// what the user picked for each conflict.

#include "platform/VersionsDialog.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

class tst_VersionsDialog : public QObject {
    Q_OBJECT

private slots:
    void opensOnTheLosslessChoiceAndReturnsThePicks();
};

void tst_VersionsDialog::opensOnTheLosslessChoiceAndReturnsThePicks()
{
    using Choice = VersionConflict::Choice;
    const std::vector<VersionConflict> conflicts = {
        {QStringLiteral("Card \"Exits\""), QStringLiteral("Exits\n\nmine"), QStringLiteral("Exits\n\ntheirs"), true,
         Choice::Both},
        {QStringLiteral("Card \"Drill\""), QStringLiteral("(deleted on this computer)"), QStringLiteral("Drill\n\nnew"),
         false, Choice::Theirs},
        {QStringLiteral("The flipchart's title"), QStringLiteral("Fire"), QStringLiteral("Fire drill"), false,
         Choice::Mine},
    };
    VersionsDialog dialog(QStringLiteral("Changed on both sides."), conflicts);
    QCOMPARE(dialog.choices(), (std::vector<Choice>{Choice::Both, Choice::Theirs, Choice::Mine}));

    const QList<QGroupBox*> boxes = dialog.findChildren<QGroupBox*>();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes[0]->title(), QStringLiteral("Card \"Exits\""));
    // Both versions are there to read, as given.
    const QList<QPlainTextEdit*> texts = boxes[1]->findChildren<QPlainTextEdit*>();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0]->toPlainText(), QStringLiteral("(deleted on this computer)"));
    QCOMPARE(texts[1]->toPlainText(), QStringLiteral("Drill\n\nnew"));
    QCOMPARE(boxes[0]->findChildren<QRadioButton*>().size(), 3);
    QCOMPARE(boxes[1]->findChildren<QRadioButton*>().size(), 2); // nothing to keep both of
    QCOMPARE(boxes[2]->findChildren<QRadioButton*>().size(), 2);

    boxes[0]->findChildren<QRadioButton*>()[1]->click(); // keep theirs
    boxes[2]->findChildren<QRadioButton*>()[1]->click();
    QCOMPARE(dialog.choices(), (std::vector<Choice>{Choice::Theirs, Choice::Theirs, Choice::Theirs}));
}

QTEST_MAIN(tst_VersionsDialog)
#include "tst_versionsdialog.moc"
