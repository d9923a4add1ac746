// The main window's tab widget must look and behave exactly as QTabWidget
// does: the same steps are run on both, side by side, and the pictures and
// current tabs compared.

#include "app/ScalableTabBar.h"
#include "app/ScalableTabWidget.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// One widget of each kind with the same tabs, shown at the same size.
struct Pair {
    // A plain QTabWidget; every step is applied to it and to ours, and their grabbed pictures are
    // compared pixel for pixel.
    QTabWidget reference;
    ScalableTabWidget ours;

    // Same size and an 8-point DejaVu Sans font for both, so tab widths, scroll positions and
    // pictures can differ only through the widget itself. Waiting for exposure makes grab() render
    // laid-out widgets.
    Pair(int tabs, QSize size)
    {
        for (QWidget* widget : {static_cast<QWidget*>(&reference), static_cast<QWidget*>(&ours)}) {
            widget->resize(size);
            widget->setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
        }
        for (int i = 0; i < tabs; ++i) {
            // Captions of different widths, one with an escaped ampersand.
            const QString caption = i == 3 ? QStringLiteral("Salt && pepper") : QStringLiteral("Chart %1").arg(i * 37);
            reference.addTab(new QLabel(caption), caption);
            ours.addTab(new QLabel(caption), caption);
        }
        reference.show();
        ours.show();
        // In a constructor a failing QVERIFY only returns from it; the failure is still recorded.
        QVERIFY(QTest::qWaitForWindowExposed(&reference));
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
    }

    // Either tab bar as a QWidget, so every step reaches both bars the same way.
    QWidget* bar(bool reference_) { return reference_ ? static_cast<QWidget*>(reference.tabBar()) : ours.tabBar(); }
};

// Converting to RGB32 drops alpha, so two grabs compare equal when their visible pixels match.
QImage picture(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Looks the scroll button up among the bar's children by object name; the same names work for both
// widgets' bars.
QToolButton* button(QWidget* bar, const char* name)
{
    return bar->findChild<QToolButton*>(QString::fromLatin1(name));
}

// angle is the vertical angleDelta in eighths of a degree, so 120 is one standard wheel notch.
void wheel(QWidget* bar, QPoint at, int angle)
{
    QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &event);
}

// Runs one step, written as a word and a number, on one of the pair.
void run(Pair& pair, bool reference, const QString& step)
{
    // The step is split at the first blank: "click 150" gives "click" and 150; a step without a
    // number reads as 0.
    const QString what = step.section(u' ', 0, 0);
    const int n = step.section(u' ', 1, 1).toInt();
    QWidget* bar = pair.bar(reference);
    if (what == u"right" || what == u"left") {
        for (int i = 0; i < n; ++i)
            button(bar, what == u"right" ? "ScrollRightButton" : "ScrollLeftButton")->click();
    } else if (what == u"click") {
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(n, bar->height() / 2));
    } else if (what == u"wheel") {
        wheel(bar, QPoint(20, bar->height() / 2), n);
    } else if (what == u"key") {
        bar->setFocus();
        QTest::keyClick(bar, n < 0 ? Qt::Key_Left : Qt::Key_Right);
    } else if (what == u"ctrltab") {
        QWidget* widget = reference ? static_cast<QWidget*>(&pair.reference) : &pair.ours;
        QTest::keyClick(widget, n < 0 ? Qt::Key_Backtab : Qt::Key_Tab, Qt::ControlModifier);
    } else if (what == u"select") {
        if (reference)
            pair.reference.setCurrentIndex(n);
        else
            pair.ours.setCurrentIndex(n);
    } else if (what == u"width") {
        QWidget* widget = reference ? static_cast<QWidget*>(&pair.reference) : &pair.ours;
        widget->resize(n, widget->height());
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
    // Pending layout and paint events are processed after every step, so the pictures compared
    // next are current.
    QApplication::processEvents();
}

} // namespace

class TestScalableTabs : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the tab count, the width and the steps. Forty tabs in 420 pixels overflow the
    // bar and bring up the scroll buttons, three in 400 all fit; "right 60" clicks beyond the last
    // scroll position.
    void looksAndBehavesAsQTabWidget_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("all fit") << 3 << 400 << QStringList{"click 100", "key 1", "key -1"};
        QTest::newRow("one tab") << 1 << 300 << QStringList{"click 10", "wheel -120"};
        QTest::newRow("scroll buttons") << 40 << 420 << QStringList{"right 3", "left 1", "click 150"};
        QTest::newRow("to the end and back") << 40 << 420 << QStringList{"right 60", "left 5", "ctrltab 1"};
        QTest::newRow("wheel turns tabs") << 40 << 420 << QStringList{"wheel -120", "wheel -120", "wheel 120"};
        QTest::newRow("selection far away") << 40 << 420 << QStringList{"select 39", "select 20", "select 0"};
        QTest::newRow("ctrl+tab wraps") << 12 << 420 << QStringList{"ctrltab -1", "ctrltab 1", "ctrltab 1"};
        QTest::newRow("keys past the edge") << 40 << 420 << QStringList{"key 1", "key 1", "key 1", "key 1", "key 1", "key 1"};
        QTest::newRow("resizing") << 40 << 420 << QStringList{"select 12", "width 900", "width 1200", "select 14", "width 500", "select 15", "width 1000", "width 400", "left 8", "width 700", "right 30", "width 350"};
    }

    // Each step runs first on the reference, then on ours; after each, current index, current page
    // and pictures must agree, and the failing step's text is printed with the failure.
    void looksAndBehavesAsQTabWidget()
    {
        QFETCH(int, tabs);
        QFETCH(int, width);
        QFETCH(QStringList, steps);
        Pair pair(tabs, QSize(width, 120));
        QCOMPARE(picture(pair.ours), picture(pair.reference));
        for (const QString& step : steps) {
            run(pair, true, step);
            run(pair, false, step);
            QVERIFY2(pair.ours.currentIndex() == pair.reference.currentIndex(), qPrintable(step));
            // The current page must be the page at the current index, so tab and page cannot drift
            // apart.
            QVERIFY2(pair.ours.currentWidget() == pair.ours.widget(pair.ours.currentIndex()), qPrintable(step));
            QVERIFY2(picture(pair.ours) == picture(pair.reference), qPrintable(step));
        }
    }

    // Traced: C is current at 2; removing A moves C to 1 without changing the page, removing C
    // selects D, now at 1. That makes two currentChanged signals, the last carrying 1; removing
    // the rest leaves -1 and a last signal of -1.
    void removingTabsKeepsPagesAndCurrentTab()
    {
        ScalableTabWidget tabs;
        QStringList captions{"A", "B", "C", "D"};
        for (const QString& caption : captions)
            tabs.addTab(new QLabel(caption), caption);
        tabs.setCurrentIndex(2);
        QSignalSpy changed(&tabs, &ScalableTabWidget::currentChanged);

        tabs.removeTab(0); // before the current tab: the same page stays current
        QCOMPARE(tabs.tabText(tabs.currentIndex()), QStringLiteral("C"));
        QCOMPARE(static_cast<QLabel*>(tabs.currentWidget())->text(), QStringLiteral("C"));
        tabs.removeTab(tabs.currentIndex()); // the current tab: the one to its right follows
        QCOMPARE(tabs.tabText(tabs.currentIndex()), QStringLiteral("D"));
        QCOMPARE(static_cast<QLabel*>(tabs.currentWidget())->text(), QStringLiteral("D"));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toInt(), tabs.currentIndex());
        tabs.removeTab(1);
        tabs.removeTab(0);
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(tabs.currentIndex(), -1);
        QCOMPARE(changed.last().first().toInt(), -1);
    }

    // The same lambda runs on both kinds; the focused widget's class name and y position tell
    // where the focus landed, for example "QLineEdit@40" for the second page's edit. The
    // reference's result must not be empty.
    void focusFollowsThePageAsInQTabWidget()
    {
        // Each kind gets pages with a line edit (the second page also a
        // button before it), the focus in the first page's edit.
        auto focusedAfterSwitch = [](auto& tabs) {
            auto* first = new QWidget;
            auto* edit = new QLineEdit(first);
            auto* second = new QWidget;
            new QPushButton(QStringLiteral("Button"), second);
            auto* secondEdit = new QLineEdit(second);
            secondEdit->move(0, 40);
            tabs.addTab(first, QStringLiteral("One"));
            tabs.addTab(second, QStringLiteral("Two"));
            tabs.resize(300, 200);
            tabs.show();
            tabs.activateWindow();
            // QVERIFY returns from the function it is in, so it sits in a void lambda inside this
            // lambda that returns a QString.
            [&] { QVERIFY(QTest::qWaitForWindowActive(&tabs)); }();
            edit->setFocus();
            tabs.setCurrentIndex(1);
            QWidget* focused = QApplication::focusWidget();
            return focused ? focused->metaObject()->className() + QString(u'@') + QString::number(focused->y())
                           : QString();
        };
        QTabWidget reference;
        ScalableTabWidget ours;
        const QString expected = focusedAfterSwitch(reference);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(focusedAfterSwitch(ours), expected);
    }

    // Deleting a page directly must remove its tab too, and later tabs move down: C goes from 2 to
    // 1.
    void aDeletedPageTakesItsTab()
    {
        ScalableTabWidget tabs;
        auto* doomed = new QLabel(QStringLiteral("B"));
        tabs.addTab(new QLabel(QStringLiteral("A")), QStringLiteral("A"));
        tabs.addTab(doomed, QStringLiteral("B"));
        tabs.addTab(new QLabel(QStringLiteral("C")), QStringLiteral("C"));
        delete doomed;
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.tabText(1), QStringLiteral("C"));
        QCOMPARE(tabs.indexOf(tabs.widget(1)), 1);
    }

    // A changed caption must be measured again; after events are processed the pictures show
    // whether ours gave the longer caption the same width as QTabWidget.
    void aRenamedTabIsMeasuredAgain()
    {
        Pair pair(6, QSize(600, 120));
        const QString longer = QStringLiteral("A much longer caption than before");
        pair.reference.setTabText(2, longer);
        pair.ours.setTabText(2, longer);
        QApplication::processEvents();
        QCOMPARE(pair.ours.tabText(2), longer);
        QCOMPARE(picture(pair.ours), picture(pair.reference));
    }
};

QTEST_MAIN(TestScalableTabs)
#include "tst_scalabletabs.moc"
