#include "about/AboutOrva.h"
#include "about/CEVersionInfo.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

// This test program is linked with the program's version block, so the box
// reads the same build number here as in the program.
class TestAboutBox : public QObject {
    Q_OBJECT

private:
    static QList<TFrmAbout*> visibleBoxes()
    {
        QList<TFrmAbout*> boxes;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<TFrmAbout*>(window); box && box->isVisible())
                boxes.append(box);
        }
        return boxes;
    }

private slots:
    void initTestCase() { Q_INIT_RESOURCE(resources); }

    void cleanup()
    {
        // Every box a test made is gone before the next one starts.
        QTRY_VERIFY(visibleBoxes().isEmpty());
    }

    void captionAndBuildLine()
    {
        TFrmAbout box;
        QCOMPARE(box.objectName(), QStringLiteral("FrmAbout"));
        QCOMPARE(box.windowTitle(), QStringLiteral("About ORVA Vuzode"));
        QCOMPARE(box.findChild<QLabel*>("lblBuild")->text(), QStringLiteral("Build 3.1.5.32"));
        QCOMPARE(box.CEVersionInfo1()->objectName(), QStringLiteral("CEVersionInfo1"));
        QCOMPARE(box.CEVersionInfo1()->parent(), &box);
        QCOMPARE(box.findChild<QPushButton*>("btnOK")->text(), QStringLiteral("OK"));
        QVERIFY(!box.findChild<QLabel*>("Label1")->text().isEmpty());
    }

    // The caption is taken anew at every opening; a second opening while the
    // box is up shows the same box with the newer caption.
    void oneBoxHoweverOftenOpened()
    {
        TFrmAbout box;
        QVERIFY(!box.isVisible()); // made hidden at start-up
        box.showAbout(QStringLiteral("ORVA Vuzode v3.1"));
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.findChild<QLabel*>("lblOrva")->text(), QStringLiteral("ORVA Vuzode v3.1"));

        box.showAbout(QStringLiteral("ORVA Vuzode v3.1 - second"));
        QCOMPARE(visibleBoxes(), QList<TFrmAbout*>{&box});
        QCOMPARE(box.findChild<QLabel*>("lblOrva")->text(),
                 QStringLiteral("ORVA Vuzode v3.1 - second"));

        box.hide();
        box.showAbout(QStringLiteral("Third"));
        QCOMPARE(visibleBoxes(), QList<TFrmAbout*>{&box});
        QCOMPARE(box.findChild<QLabel*>("lblOrva")->text(), QStringLiteral("Third"));
        box.hide();
    }

    // The main window stays usable while the box is up.
    void notModal()
    {
        QWidget mainWindow;
        mainWindow.show();
        TFrmAbout box;
        box.showAbout(QStringLiteral("ORVA Vuzode v3.1"), &mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(!box.isModal());
        QCOMPARE(box.windowModality(), Qt::NonModal);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(mainWindow.isEnabled());
        box.hide();
    }

    void windowKind()
    {
        TFrmAbout box;
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
        // A fixed border: the box cannot be resized.
        QCOMPARE(box.minimumSize(), QSize(354, 147));
        QCOMPARE(box.maximumSize(), QSize(354, 147));
    }

    void whiteBackground()
    {
        TFrmAbout box;
        box.showAbout(QStringLiteral("ORVA Vuzode v3.1"));
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QCOMPARE(box.palette().color(box.backgroundRole()), QColor(Qt::white));
        // What is painted, away from every control.
        const QImage shot = box.grab().toImage();
        QCOMPARE(QColor(shot.pixel(340, 4)), QColor(Qt::white));
        QCOMPARE(QColor(shot.pixel(110, 100)), QColor(Qt::white));
        box.hide();
    }

    void controlGeometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // an empty size: sized to fit its text
        QTest::newRow("Image1") << "Image1" << QRect(8, 8, 93, 128);
        QTest::newRow("Image2") << "Image2" << QRect(32, 43, 57, 38);
        QTest::newRow("lblOrva") << "lblOrva" << QRect(117, 12, 0, 0);
        QTest::newRow("Label1") << "Label1" << QRect(117, 37, 0, 0);
        QTest::newRow("btnOK") << "btnOK" << QRect(140, 109, 74, 25);
        // Anchored at its bottom-right corner, as wide and high as its text needs.
        QTest::newRow("lblBuild") << "lblBuild" << QRect(QPoint(0, 0), QPoint(344, 141));
    }

    void controlGeometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        TFrmAbout box;
        box.showAbout(QStringLiteral("ORVA Vuzode v3.1"));
        auto* control = box.findChild<QWidget*>(name);
        QVERIFY(control);
        if (geometry.topLeft().isNull()) {
            QCOMPARE(control->geometry().bottomRight(), geometry.bottomRight());
            QVERIFY(control->width() >= control->sizeHint().width());
            QVERIFY(control->height() >= control->sizeHint().height());
        } else if (geometry.isEmpty()) {
            QCOMPARE(control->pos(), geometry.topLeft());
            // Sized to its text: nothing is cut off.
            QVERIFY(control->width() >= control->sizeHint().width());
        } else {
            QCOMPARE(control->geometry(), geometry);
        }
        box.hide();
    }

    void labelLooks()
    {
        TFrmAbout box;
        auto* lblOrva = box.findChild<QLabel*>("lblOrva");
        auto* lblBuild = box.findChild<QLabel*>("lblBuild");
        QCOMPARE(box.font().family(), QStringLiteral("MS Sans Serif"));
        QCOMPARE(box.font().pixelSize(), 11);
        QVERIFY(lblOrva->font().bold());
        QCOMPARE(lblOrva->font().pixelSize(), 16);
        QCOMPARE(lblBuild->font().pixelSize(), 11);
        QCOMPARE(lblBuild->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
        QVERIFY(lblBuild->alignment().testFlag(Qt::AlignRight));
        QVERIFY(box.findChild<QPushButton*>("btnOK")->isDefault());
        QVERIFY(box.findChild<QLabel*>("Image2")->isHidden());
    }

    // The logo JPEG, decoded and shown at its place.
    void logoShown()
    {
        TFrmAbout box;
        const QPixmap logo = box.findChild<QLabel*>("Image1")->pixmap();
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.size(), QSize(93, 128));
        // A painted logo, not a blank picture.
        const QImage image = logo.toImage();
        QVERIFY(image.pixelColor(42, 40) != image.pixelColor(2, 120));
    }

    void opensCentredOnMainWindow()
    {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 80, 800, 600);
        mainWindow.show();
        TFrmAbout box;
        box.showAbout(QStringLiteral("ORVA Vuzode v3.1"), &mainWindow);
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QPoint offset = box.frameGeometry().center() - mainWindow.frameGeometry().center();
        // Before its first show the box's frame is not known: a few pixels off.
        const QString message = QStringLiteral("off by %1,%2").arg(offset.x()).arg(offset.y());
        QVERIFY2(qAbs(offset.x()) <= 8 && qAbs(offset.y()) <= 8, qPrintable(message));
        box.hide();
    }

    // OK, Enter, Esc and the close box all only hide the box; it opens again.
    void closingOnlyHides_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("OK button") << "ok";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }

    void closingOnlyHides()
    {
        QFETCH(QString, how);
        auto* box = new TFrmAbout;
        QPointer<TFrmAbout> guard(box);
        box->showAbout(QStringLiteral("ORVA Vuzode v3.1"));
        QVERIFY(QTest::qWaitForWindowExposed(box));

        if (how == "ok")
            QTest::mouseClick(box->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else if (how == "esc")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            QVERIFY(box->close());

        QVERIFY(!box->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(guard); // hidden, not destroyed
        box->showAbout(QStringLiteral("again"));
        QVERIFY(box->isVisible());
        QCOMPARE(box->findChild<QLabel*>("lblBuild")->text(), QStringLiteral("Build 3.1.5.32"));
        delete box;
    }
};

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
