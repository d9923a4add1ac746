#include "cardview/FloatingCard.h"

#include "cardview/CardFrame.h"
#include "ui_FloatingCard.h"

TFrmFloatingCard::TFrmFloatingCard(QWidget* parent)
    // A tool window: a narrow title bar and a close box, in the window
    // system's own place. Without a parent it is not kept above the main window.
    : QWidget(parent, Qt::Tool)
    , ui(std::make_unique<Ui::TFrmFloatingCard>())
{
    ui->setupUi(this);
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
