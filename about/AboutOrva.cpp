#include "about/AboutOrva.h"

#include "about/CEVersionInfo.h"
#include "pictures/PictureLoader.h"
#include "platform/OrvaError.h"
#include "ui_AboutOrva.h"

#include <QApplication>
#include <QPalette>
#include <QPixmap>

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

QFont pixelFont(int pixelSize, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace

TFrmAbout::TFrmAbout(QWidget* parent)
    // A fixed dialog border (title and close box only) that stays above other
    // windows, so the box is not lost behind the main window it was opened from.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TFrmAbout>())
    , m_CEVersionInfo1(new TCEVersionInfo(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmAbout"));
    m_CEVersionInfo1->setObjectName(QStringLiteral("CEVersionInfo1"));
    setModal(false);
    // An open About box does not keep the program running once the main
    // window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(354, 147); // grown by fitLabels when a text needs it
    setFont(pixelFont(11));

    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    ui->lblOrva->setFont(pixelFont(16, true));
    ui->lblBuild->setFont(pixelFont(11));
    QPalette silver = ui->lblBuild->palette();
    silver.setColor(QPalette::WindowText, kSilver);
    ui->lblBuild->setPalette(silver);
    ui->lblOrva->adjustSize();
    ui->Label1->adjustSize();

    // Enter presses OK; Esc and the close box reject the dialog, which hides it too.
    ui->btnOK->setDefault(true);
    ui->btnOK->setAutoDefault(true);
    connect(ui->btnOK, &QPushButton::clicked, this, &TFrmAbout::btnOKClick);

    // Kept for the layout's sake; it has nothing to show.
    ui->Image2->hide();
    loadLogo();
    FormCreate();
}

TFrmAbout::~TFrmAbout() = default;

TCEVersionInfo* TFrmAbout::CEVersionInfo1() const
{
    return m_CEVersionInfo1;
}

void TFrmAbout::showAbout(const QString& mainWindowCaption, const QWidget* mainWindow)
{
    ui->lblOrva->setText(mainWindowCaption);
    fitLabels();
    if (!mainWindow)
        mainWindow = QApplication::activeWindow();
    if (!isVisible() && mainWindow && mainWindow != this) {
        QRect frame = frameGeometry();
        frame.moveCenter(mainWindow->frameGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

// The version block was read when CEVersionInfo1 was made, once per run.
void TFrmAbout::FormCreate()
{
    ui->lblBuild->setText(QStringLiteral("Build ") + m_CEVersionInfo1->FileVersion);
    fitLabels();
}

// Every label gets the room its text needs in the fonts this machine has
// (the box was drawn for narrower ones): the build number keeps its place in
// the bottom-right corner, and the box grows rather than clip a text.
void TFrmAbout::fitLabels()
{
    ui->lblOrva->adjustSize();
    ui->Label1->adjustSize();
    const QSize build = ui->lblBuild->sizeHint().expandedTo(QSize(75, 13));
    const int margin = 4;
    QSize box(354, 147);
    for (const QLabel* label : {ui->lblOrva, ui->Label1})
        box = box.expandedTo(QSize(label->geometry().right() + 1 + margin, label->geometry().bottom() + 1 + margin));
    box = box.expandedTo(QSize(ui->Label1->x() + build.width() + 9, 0));
    setFixedSize(box);
    ui->lblBuild->setGeometry(box.width() - 9 - build.width(), box.height() - 5 - build.height(), build.width(),
                              build.height());
}

void TFrmAbout::btnOKClick()
{
    hide();
}

// The logo is a JPEG, decoded by the same libjpeg reader as the cards'
// pictures; the reader opens resource paths like any other file.
void TFrmAbout::loadLogo()
{
    try {
        // Decoded for the screen's pixels, so that it stays crisp when scaled.
        const qreal scale = devicePixelRatioF();
        const Picture logo = PictureLoader::load(QStringLiteral(":/forms/about.jpg"), ui->Image1->size() * scale);
        QPixmap shown = QPixmap::fromImage(logo.image);
        shown.setDevicePixelRatio(qMax<qreal>(1.0, qreal(logo.image.height()) / ui->Image1->height()));
        ui->Image1->setPixmap(shown);
    } catch (const OrvaError&) {
        // A box without its logo is better than a program that does not start.
    }
}
