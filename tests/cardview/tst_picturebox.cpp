// The picture box as drawn on its card: where the picture lands, at what
// size, and that the card colour shows around and through it.

#include "cardview/PictureBox.h"

#include <QPainter>
#include <QTest>

class TestPictureBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void placement_data();
    void placement();
    void transparentPixelsShowTheCard();
    void resizeScalesAgain();
    void clear();

private:
    // Where the picture shows inside the box: the bounds of the pixels that
    // are not the card colour.
    QRect drawnArea();
    QImage grabBox();

    QWidget* m_card = nullptr;
    PictureBox* m_box = nullptr;
};

namespace {

const QColor kCard(40, 160, 90);
const QPoint kBoxAt(7, 5);

// A picture in two halves, so that a mirrored or stretched drawing shows.
Picture twoHalves(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter(&image).fillRect(
        QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), Qt::blue);
    return {image, false};
}

} // namespace

void TestPictureBox::init()
{
    m_card = new QWidget;
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, kCard);
    m_card->setPalette(palette);
    m_card->setAutoFillBackground(true);
    m_card->resize(200, 150);
    m_box = new PictureBox(m_card);
    m_box->setGeometry(QRect(kBoxAt, QSize(60, 40)));
    m_card->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_card));
}

void TestPictureBox::cleanup()
{
    delete m_card;
    m_card = nullptr;
    m_box = nullptr;
}

QImage TestPictureBox::grabBox()
{
    // Grabbed from the card, as the box itself paints no background.
    return m_card->grab(m_box->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

QRect TestPictureBox::drawnArea()
{
    const QImage image = grabBox();
    QRect area;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kCard.rgb())
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

void TestPictureBox::placement_data()
{
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRect>("expected"); // in the 60 x 40 box

    QTest::newRow("small: centred, natural size") << QSize(20, 10) << QRect(20, 15, 20, 10);
    QTest::newRow("exactly the box") << QSize(60, 40) << QRect(0, 0, 60, 40);
    QTest::newRow("wide: scaled to the width") << QSize(240, 80) << QRect(0, 10, 60, 20);
    QTest::newRow("tall: scaled to the height") << QSize(50, 200) << QRect(25, 0, 10, 40);
    QTest::newRow("one side too large") << QSize(30, 80) << QRect(22, 0, 15, 40);
}

void TestPictureBox::placement()
{
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, expected);

    m_box->setPicture(twoHalves(pictureSize));
    QVERIFY(m_box->hasPicture());
    QCOMPARE(drawnArea(), expected);
    // Not mirrored: red on the left, blue on the right.
    const QImage image = grabBox();
    QCOMPARE(QColor(image.pixel(expected.left(), expected.center().y())), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(expected.right(), expected.center().y())), QColor(Qt::blue));
}

void TestPictureBox::transparentPixelsShowTheCard()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(5, 5, 10, 10, Qt::transparent);
    painter.fillRect(0, 0, 5, 5, QColor(0, 0, 255, 128));
    painter.end();
    m_box->setPicture({image, true});

    const QImage drawn = grabBox();
    const QPoint at(20, 10); // where the picture's corner lands
    QCOMPARE(QColor(drawn.pixel(at + QPoint(10, 10))), kCard);
    QCOMPARE(QColor(drawn.pixel(at + QPoint(18, 18))), QColor(Qt::red));
    // Half blue over the card colour.
    const QColor blended(drawn.pixel(at + QPoint(2, 2)));
    QVERIFY2(qAbs(blended.red() - kCard.red() / 2) <= 2 &&
                 qAbs(blended.green() - kCard.green() / 2) <= 2 &&
                 qAbs(blended.blue() - (kCard.blue() + 255) / 2) <= 2,
             qPrintable(blended.name()));
}

// The scaled copy is kept between paints; a new size must make it again.
void TestPictureBox::resizeScalesAgain()
{
    m_box->setPicture(twoHalves(QSize(120, 60)));
    QCOMPARE(drawnArea(), QRect(0, 5, 60, 30));
    m_box->resize(150, 100);
    QCOMPARE(drawnArea(), QRect(15, 20, 120, 60));
    m_box->resize(30, 30);
    QCOMPARE(drawnArea(), QRect(0, 7, 30, 15));
}

void TestPictureBox::clear()
{
    m_box->setPicture(twoHalves(QSize(20, 10)));
    m_box->clear();
    QVERIFY(!m_box->hasPicture());
    QVERIFY(m_box->picture().image.isNull());
    QCOMPARE(drawnArea(), QRect());
}

QTEST_MAIN(TestPictureBox)
#include "tst_picturebox.moc"
