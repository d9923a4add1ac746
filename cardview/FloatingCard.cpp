#include "cardview/FloatingCard.h"

#include "cardview/CardFrame.h"
#include "ui_FloatingCard.h"

#include <QGuiApplication>
#include <QHideEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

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

void TFrmFloatingCard::hideEvent(QHideEvent* event)
{
    // The place the user left the window in is where it comes back.
    if (!event->spontaneous())
        m_placement = frameGeometry();
    QWidget::hideEvent(event);
}

void TFrmFloatingCard::showEvent(QShowEvent* event)
{
    // Set before the window is mapped, and set even when Qt believes the
    // window is already there: a window that asks for no place of its own is
    // placed anew by the window manager each time it is mapped.
    if (!event->spontaneous() && m_placement.isValid()) {
        const QRect place = onScreen(m_placement);
        if (QWindow* window = windowHandle())
            window->setFramePosition(place.topLeft());
        else
            move(place.topLeft());
    }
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
    wanted.moveLeft(qMax(available.left(), qMin(wanted.left(), available.right() + 1 - wanted.width())));
    wanted.moveTop(qMax(available.top(), qMin(wanted.top(), available.bottom() + 1 - wanted.height())));
    return wanted;
}
