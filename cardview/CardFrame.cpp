#include "cardview/CardFrame.h"

#include "flipchart/ModuleFrame.h"
#include "platform/Colors.h"
#include "platform/RichText.h"
#include "ui_CardFrame.h"

#include <QTextDocument>

TframCard::TframCard(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TframCard>())
{
    ui->setupUi(this);
    QFont frameFont(QStringLiteral("MS Sans Serif"));
    frameFont.setPixelSize(13);
    setFont(frameFont);

    QFont titleFont(QStringLiteral("MS Sans Serif"));
    titleFont.setPixelSize(19);
    titleFont.setBold(true);
    QPalette titlePalette = ui->pnlTitleBorder->palette();
    titlePalette.setColor(QPalette::Window, titlePalette.color(QPalette::Highlight));
    titlePalette.setColor(QPalette::WindowText, titlePalette.color(QPalette::Light));
    for (QWidget* title : {static_cast<QWidget*>(ui->pnlTitleBorder), static_cast<QWidget*>(ui->lblTitle)}) {
        title->setFont(titleFont);
        title->setPalette(titlePalette);
    }
    ui->pnlTitleBorder->hide();
    ui->pnlClipart->hide();

    ui->redtCard->setFont(RichText::defaultCardFont());
    ui->redtCard->document()->setDefaultFont(RichText::defaultCardFont());
    ui->redtCard->setLineWrapMode(QTextEdit::WidgetWidth);
    setCardColor(OrvaColors::clWhite);
}

TframCard::~TframCard() = default;

QLabel* TframCard::lblTitle() const
{
    return ui->lblTitle;
}

QTextEdit* TframCard::redtCard() const
{
    return ui->redtCard;
}

TCard* TframCard::card() const
{
    return Module ? Module->cardAt(CardIndex) : nullptr;
}

void TframCard::DisplayCard(int Index, bool Floating)
{
    CardIndex = Index;
    this->Floating = Floating;
    if (!card())
        return;
    ShowTitle();
    LoadCardText();
}

void TframCard::ShowTitle()
{
    TCard* shown = card();
    ui->lblTitle->setText(shown->Title);
    Module->setCardTitle(CardIndex, shown->Title);
    ui->edtCardTitle->setText(shown->Title);
    ui->pnlTitleBorder->show();
}

void TframCard::LoadCardText()
{
    QTextDocument* document = ui->redtCard->document();
    RichText::load(*document, card()->Content);
    document->setModified(false);
    WriteTextToCard(true);
}

void TframCard::WriteTextToCard(bool Quiet)
{
    QTextDocument* document = ui->redtCard->document();
    // The flag is cleared whatever happens while the text is written.
    struct ClearModified {
        QTextDocument* document;
        ~ClearModified() { document->setModified(false); }
    } clear{document};

    TCard* shown = card();
    const QString rtf = RichText::toRtf(*document);
    if (rtf == shown->Content)
        return;
    shown->Content = rtf;
    if (!Quiet) {
        shown->Changed = true;
        Module->SetModified(true);
    }
}

void TframCard::SetEditMode(bool Editable)
{
    ui->redtCard->setReadOnly(!Editable);
}

void TframCard::setCardColor(TColor color)
{
    const QColor paint = Colors::toQColor(color, palette());
    for (QWidget* area : {static_cast<QWidget*>(ui->pnlCard), static_cast<QWidget*>(ui->redtCard)}) {
        QPalette p = area->palette();
        p.setColor(QPalette::Window, paint);
        p.setColor(QPalette::Base, paint);
        area->setPalette(p);
    }
    ui->redtCard->viewport()->setAutoFillBackground(true);
}
