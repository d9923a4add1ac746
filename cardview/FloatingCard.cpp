#include "cardview/FloatingCard.h"

#include "cardview/CardFrame.h"
#include "ui_FloatingCard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

TFrmFloatingCard::TFrmFloatingCard(QWidget* parent)
    // An ordinary window, placed by the window system the first time and not
    // kept above the main window. It does not keep the program running once
    // the main window has closed.
    : QWidget(parent, Qt::Window)
    , ui(std::make_unique<Ui::TFrmFloatingCard>())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, false);
    QFont windowFont(QStringLiteral("MS Sans Serif"));
    windowFont.setPixelSize(14);
    setFont(windowFont);
    ui->framCard1->Floating = true;
}

TFrmFloatingCard::~TFrmFloatingCard() = default;

TframCard* TFrmFloatingCard::framCard1() const
{
    return ui->framCard1;
}

void TFrmFloatingCard::closeEvent(QCloseEvent* event)
{
    // The place the user left the window in is where it comes back.
    m_lastGeometry = geometry();
    QWidget::closeEvent(event);
}

void TFrmFloatingCard::showEvent(QShowEvent* event)
{
    if (m_lastGeometry.isValid())
        setGeometry(onScreen(m_lastGeometry));
    QWidget::showEvent(event);
}

QRect TFrmFloatingCard::onScreen(QRect wanted) const
{
    // The screen the window was on may be gone, or smaller now: the window
    // comes back whole on the nearest screen that remains.
    const QScreen* screen = QGuiApplication::screenAt(wanted.center());
    if (!screen)
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QRect available = screen->availableGeometry();
    wanted.setSize(wanted.size().boundedTo(available.size()));
    wanted.moveLeft(qBound(available.left(), wanted.left(), available.right() - wanted.width() + 1));
    wanted.moveTop(qBound(available.top(), wanted.top(), available.bottom() - wanted.height() + 1));
    return wanted;
}
