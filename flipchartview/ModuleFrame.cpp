#include "flipchartview/ModuleFrame.h"

#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchart/NamingConvention.h"
#include "flipchartview/CardListItem.h"
#include "platform/Colors.h"
#include "platform/OrvaDialogs.h"
#include "platform/OrvaError.h"
#include "platform/OrvaGlobals.h"
#include "ui_ModuleFrame.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

namespace {

QString programFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}


} // namespace

TframModule::TframModule(QWidget* parent)
    : QWidget(parent)
{
}

// The controls are made when the frame is first shown or asked for them:
// most tabs of a big data directory are never opened, and until then their
// cards wait in a plain list.
void TframModule::ensureUi()
{
    if (ui)
        return;
    ui = std::make_unique<Ui::TframModule>();
    ui->setupUi(this);
    ui->lstCards->setMinimumWidth(1);
    ui->Splitter1->setStretchFactor(0, 0);
    showListAppearance();
    {
        const QSignalBlocker quiet(ui->lstCards);
        for (std::unique_ptr<TCard>& card : m_pendingCards)
            ui->lstCards->addItem(new CardListItem(std::move(card)));
        ui->lstCards->setCurrentRow(m_pendingRow);
    }
    m_pendingCards.clear();

    connect(ui->lstCards, &QListWidget::currentRowChanged, this, [this] { lstCardsClick(); });
    connect(ui->lstCards, &QListWidget::itemDoubleClicked, this, [this] { lstCardsDblClick(); });
    connect(ui->lstCards, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (m_popupMenu)
            m_popupMenu->popup(ui->lstCards->viewport()->mapToGlobal(at));
    });
    // The keyboard's ways to the same: Shift+F10 opens the menu at the
    // selected card, Enter opens the card's window as a double-click does.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), ui->lstCards);
    menuKey->setContext(Qt::WidgetShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        if (!m_popupMenu)
            return;
        const QRect item = ui->lstCards->visualItemRect(ui->lstCards->currentItem());
        m_popupMenu->popup(ui->lstCards->viewport()->mapToGlobal(item.isValid() ? item.bottomLeft() : QPoint()));
    });
    ui->lstCards->installEventFilter(this);
}

TframModule::~TframModule() = default;

QListWidget* TframModule::lstCards()
{
    ensureUi();
    return ui->lstCards;
}

TframCard* TframModule::framCardDocked()
{
    ensureUi();
    if (!m_framCardDocked) {
        m_framCardDocked = new TframCard;
        m_framCardDocked->setObjectName(QStringLiteral("framCardDocked"));
        m_framCardDocked->Host = this;
        m_framCardDocked->setAutoFillBackground(true);
        m_framCardDocked->setCardColor(GetCardColor());
        m_framCardDocked->SetEditMode(EditMode);
        ui->Splitter1->addWidget(m_framCardDocked);
        ui->Splitter1->setStretchFactor(1, 1);
        ui->Splitter1->setSizes({216, qMax(1, width() - 216)});
    }
    return m_framCardDocked;
}

void TframModule::setEnvironment(OrvaDialogs* dialogs, const QString& dataDirectory)
{
    m_dialogs = dialogs;
    m_dataDirectory = dataDirectory;
}

QList<TframCard*> TframModule::cardViews() const
{
    QList<TframCard*> views;
    if (m_framCardDocked)
        views << m_framCardDocked;
    for (int i = 0; i < cardCount(); ++i)
        if (TFrmFloatingCard* window = cardAt(i)->FloatingWindow)
            views << window->framCard1();
    return views;
}

void TframModule::notifyCardTextWritten(TCard* card, TframCard* writer)
{
    for (TframCard* view : cardViews())
        if (view != writer)
            view->cardTextChanged(card);
}

void TframModule::selectCardQuietly(int index)
{
    if (!ui) {
        m_pendingRow = index;
        return;
    }
    const QSignalBlocker quiet(ui->lstCards);
    ui->lstCards->setCurrentRow(index);
}

bool TframModule::eventFilter(QObject* watched, QEvent* event)
{
    if (ui && watched == ui->lstCards && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->lstCards->currentRow() >= 0) {
            lstCardsDblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TframModule::showEvent(QShowEvent* event)
{
    framCardDocked();
    QWidget::showEvent(event);
}

int TframModule::cardCount() const
{
    return ui ? ui->lstCards->count() : int(m_pendingCards.size());
}

TCard* TframModule::cardAt(int index) const
{
    if (!ui)
        return index >= 0 && index < int(m_pendingCards.size()) ? m_pendingCards[index].get() : nullptr;
    const auto* item = static_cast<CardListItem*>(ui->lstCards->item(index));
    return item ? item->card() : nullptr;
}

void TframModule::setCardTitle(int index, const QString& title)
{
    if (!ui)
        return; // the card's own title is what the list shows once made
    if (QListWidgetItem* item = ui->lstCards->item(index))
        item->setText(title);
}

void TframModule::lstCardsClick()
{
    emit cardClicked();
}

void TframModule::lstCardsDblClick()
{
    emit cardDoubleClicked();
}

void TframModule::LoadFlipchart(const QString& fileName)
{
    if (fileName != FileName)
        FileName = fileName;
    bool read = false;
    if (!FileName.isEmpty() && QFileInfo(FileName).isFile()) {
        SetFontIsDefault(true);
        SetBackgroundIsDefault(true);
        read = ReadFlipchart();
    }
    // Only edit-marker mode leaves a read flipchart modified: re-keyed or
    // renamed. A repair that cannot be saved (a rename refused, a folder
    // without write access) costs this flipchart nothing: it is shown as it
    // was read, and the problem is reported with the others after loading.
    if (read && LoadedValid && Modified) {
        try {
            SaveFlipchart();
        } catch (const std::exception& e) {
            LoadProblems << QString::fromUtf8(e.what());
        }
    }
    if (cardCount() > 0)
        selectCardQuietly(0);
}

bool TframModule::ReadFlipchart()
{
    // The file is read before anything changes: a file that cannot be read
    // again leaves the flipchart, its edit mode and its changes as they were.
    std::vector<FlipchartNode> nodes;
    try {
        FlipchartFileContents contents = FlipchartReader::readFileWithIdentity(FileName);
        nodes = std::move(contents.nodes);
        // What the file was, so that a save never writes through a link
        // planted in its place since.
        m_fileIdentity = contents.identity;
        ReadError.clear();
    } catch (const std::exception& e) {
        // Not readable or not well-formed: shown nowhere, and never written.
        ReadError = QString::fromUtf8(e.what());
        return false;
    }

    LoadedValid = false;
    EditMode = false;
    PendingFileName.clear();
    SetCardColor(OrvaColors::clWhite);

    // Nothing may hold on to the cards that go: the views let go of them, and
    // the windows of those cards are hidden for good.
    for (TframCard* view : cardViews()) {
        view->SetEditMode(false);
        view->unbind();
    }
    for (int i = 0; i < cardCount(); ++i)
        if (TFrmFloatingCard* window = cardAt(i)->FloatingWindow)
            window->hide();
    const int selectedRow = ui ? ui->lstCards->currentRow() : m_pendingRow;
    m_pendingCards.clear();
    m_pendingRow = -1;
    if (ui) {
        // The list is redrawn once, not per card; the cards of the last read
        // go with their entries.
        const QSignalBlocker quiet(ui->lstCards);
        ui->lstCards->setUpdatesEnabled(false);
        ui->lstCards->clear();
        for (const FlipchartNode& node : nodes)
            ReadNode(node);
        ui->lstCards->setUpdatesEnabled(true);
    } else {
        for (const FlipchartNode& node : nodes)
            ReadNode(node);
    }
    // The same place in the list stays selected, now on the card as read.
    if (cardCount() > 0 && selectedRow >= 0)
        selectCardQuietly(qMin(selectedRow, cardCount() - 1));
    showListAppearance();
    SetModified(false);

    if (LoadedValid) {
        if (EditModeFileFound) {
            applyNamingConvention();
            RefreshKey();
        }
        LoadedValid = KeyIsValid();
    }
    return true;
}

void TframModule::removeCard(int index)
{
    TCard* card = cardAt(index);
    if (!card)
        return;
    for (TframCard* view : cardViews())
        if (view->card() == card)
            view->unbind();
    if (TFrmFloatingCard* window = card->FloatingWindow)
        window->close();
    QListWidget* list = lstCards();
    const QSignalBlocker quiet(list);
    delete list->takeItem(index); // the entry frees its card
}

bool TframModule::ConfirmSave()
{
    if (cardCount() > 0 || !m_dialogs)
        return true;
    return m_dialogs->message(MessageKind::Warning,
                              QStringLiteral("The flipchart \"%1\" has no card left. A flipchart "
                                             "without a card is not shown again, so after this save "
                                             "it will be gone from the program.\n\nSave it anyway?")
                                  .arg(Title),
                              MessageButtons::YesNo)
           == MessageAnswer::Yes;
}

void TframModule::ReadNode(const FlipchartNode& node)
{
    if (const auto* element = std::get_if<CardElement>(&node)) {
        auto card = std::make_unique<TCard>(cardFromElement(*element));
        if (ui)
            ui->lstCards->addItem(new CardListItem(std::move(card)));
        else
            m_pendingCards.push_back(std::move(card));
        LoadedValid = true;
    } else if (const auto* element = std::get_if<FlipchartElement>(&node)) {
        Title = element->title.value_or(Title);
        Password = element->password.value_or(Password);
        Key = element->key.value_or(Key);
    } else if (const auto* element = std::get_if<AppearanceElement>(&node)) {
        m_appearance.apply(*element);
        if (element->cardColor)
            SetCardColor(m_appearance.cardColor);
        if (element->backgroundColor)
            SetBackgroundIsDefault(false);
        if (element->fontName)
            SetFontIsDefault(false);
    }
}

// "Safety+Fire drill.xml" is to become "Safety.xml" titled "Fire drill". The
// key is recomputed from the name the file still has.
void TframModule::applyNamingConvention()
{
    const NamingConvention::Rename rename = NamingConvention::forFileName(QFileInfo(FileName).fileName());
    if (!rename.applies)
        return;
    PendingFileName = rename.fileName;
    if (!rename.title.isEmpty())
        Title = rename.title;
    if (!rename.problem.isEmpty())
        LoadProblems << rename.problem;
    SetModified(true);
}

void TframModule::SaveFlipchart()
{
    // A rename that fails (most often because a file of the new name exists)
    // leaves the flipchart under its old name: it is saved there, the rename
    // stays pending, and the user is told. Never two files for one
    // flipchart, and never one written over another.
    QString renameError;
    if (!PendingFileName.isEmpty()) {
        const QString renamed = QFileInfo(FileName).dir().filePath(PendingFileName);
        QFile file(FileName);
        if (file.rename(renamed)) {
            FileName = renamed;
            PendingFileName.clear();
        } else {
            renameError = QStringLiteral("Cannot rename %1 to %2: %3.")
                              .arg(QFileInfo(FileName).fileName(), PendingFileName, file.errorString());
        }
    }

    FlipchartData flipchart;
    flipchart.Title = Title;
    flipchart.Password = Password;
    flipchart.Key = Key;
    flipchart.Appearance = m_appearance;
    for (int i = 0; i < cardCount(); ++i) {
        TCard* card = cardAt(i);
        WriteCard(flipchart, *card);
        card->Changed = false;
    }
    try {
        m_fileIdentity = FlipchartWriter::save(FileName, flipchart, programFileName(), m_fileIdentity);
    } catch (const OrvaError& e) {
        if (renameError.isEmpty())
            throw;
        throw OrvaError(e.message() + u'\n' + renameError);
    }

    for (int i = 0; i < cardCount(); ++i)
        cardAt(i)->SavedContent = cardAt(i)->Content;
    SetModified(false);
    if (!renameError.isEmpty())
        throw OrvaError(renameError + QStringLiteral(" The flipchart was saved under its old name."));
}

void TframModule::WriteCard(FlipchartData& flipchart, const TCard& card) const
{
    TCard& written = flipchart.Cards.emplace_back();
    written.Title = card.Title;
    written.Content = card.Content;
    written.ClipArt = card.ClipArt;
}

void TframModule::SetModified(bool value)
{
    Modified = value;
    emit contentChanged();
}

void TframModule::SetFontIsDefault(bool value)
{
    m_appearance.fontIsDefault = value;
    SetModified(true);
}

void TframModule::SetBackgroundIsDefault(bool value)
{
    m_appearance.backgroundIsDefault = value;
    SetModified(true);
}

void TframModule::SetCardColor(TColor color)
{
    m_appearance.cardColor = color;
    for (TframCard* view : cardViews())
        view->setCardColor(color);
    SetModified(true);
}

TColor TframModule::GetCardColor() const
{
    return m_appearance.cardColorIsDefault() ? OrvaColors::clWhite : m_appearance.cardColor;
}

void TframModule::setListFont(const ListFont& font)
{
    m_appearance.listFont = font;
    showListAppearance();
}

void TframModule::setListColor(TColor color)
{
    m_appearance.listColor = color;
    showListAppearance();
}

void TframModule::showListAppearance()
{
    if (!ui)
        return; // shown when the list is made
    const ListFont& look = m_appearance.listFont;
    ui->lstCards->setFont(toQFont(look));

    QPalette palette = ui->lstCards->palette();
    palette.setColor(QPalette::Base, Colors::toQColor(m_appearance.listColor, palette));
    palette.setColor(QPalette::Text, Colors::toQColor(look.color, palette));
    ui->lstCards->setPalette(palette);
}

void TframModule::RepaintCardList()
{
    if (ui)
        ui->lstCards->viewport()->repaint();
}

QString TframModule::ComputeKey() const
{
    return FlipchartKey::compute(FileName, Title);
}

void TframModule::RefreshKey()
{
    if (!KeyIsValid()) {
        Key = ComputeKey();
        SetModified(true);
    }
}

bool TframModule::KeyIsValid() const
{
    return Key == ComputeKey();
}
