#include "flipchartview/ModuleFrame.h"

#include "cardview/CardFrame.h"
#include "cardview/FloatingCard.h"
#include "flipchart/FlipchartData.h"
#include "flipchart/DiskVersion.h"
#include "flipchart/FlipchartKey.h"
#include "flipchart/FlipchartMerge.h"
#include "flipchart/FlipchartWriter.h"
#include "flipchart/NamingConvention.h"
#include "flipchartview/CardListItem.h"
#include "flipchartview/SaveCheck.h"
#include "platform/AtomicFile.h"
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
            (void)SaveFlipchart();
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
    // Before any repair below: the base of a merge is what the file holds.
    m_base = flipchartData();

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

SaveOutcome TframModule::SaveFlipchart()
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

    const FlipchartData ours = flipchartData();
    SavePlan plan;
    // Another save landing while this one writes is taken in as well; a
    // file that never holds still for long is left to the user to retry.
    for (int attempt = 1;; ++attempt) {
        plan = SaveCheck::prepare(m_dialogs, FileName, Title, m_base, m_fileIdentity, ours);
        if (plan.action != SavePlan::Action::Write)
            break;
        try {
            m_fileIdentity = FlipchartWriter::saveIfUnchanged(FileName, plan.flipchart, programFileName(),
                                                              plan.expected);
            break;
        } catch (const FileChangedError&) {
            if (attempt == 5)
                throw;
        } catch (const OrvaError& e) {
            if (renameError.isEmpty())
                throw;
            throw OrvaError(e.message() + u'\n' + renameError);
        }
    }

    switch (plan.action) {
    case SavePlan::Action::Cancel:
        return SaveOutcome::NotSaved;
    case SavePlan::Action::TakeDisk:
        EditMode = false;
        if (!ReloadFromDisk()) {
            SetModified(false);
            emit fileWithdrawn();
        }
        return SaveOutcome::TookDiskVersion;
    case SavePlan::Action::Write:
        break;
    }

    m_base = plan.flipchart;
    if (plan.merged) {
        showFlipchart(plan.flipchart);
        emit flipchartReplaced();
    }
    for (int i = 0; i < cardCount(); ++i) {
        cardAt(i)->SavedContent = cardAt(i)->Content;
        cardAt(i)->Changed = false;
    }
    SetModified(false);
    if (!renameError.isEmpty())
        throw OrvaError(renameError + QStringLiteral(" The flipchart was saved under its old name."));
    return SaveOutcome::Saved;
}

FlipchartData TframModule::flipchartData() const
{
    FlipchartData flipchart;
    flipchart.Title = Title;
    flipchart.Password = Password;
    flipchart.Key = Key;
    flipchart.Appearance = m_appearance;
    for (int i = 0; i < cardCount(); ++i)
        WriteCard(flipchart, *cardAt(i));
    return flipchart;
}

bool TframModule::changedOnDisk() const
{
    return !m_fileIdentity.stillAt(FileName);
}

bool TframModule::ReloadFromDisk()
{
    const DiskVersion disk = DiskVersion::of(FileName, m_fileIdentity);
    switch (disk.state) {
    case DiskVersion::State::Unchanged:
        m_fileIdentity = disk.identity.contentHash().isEmpty() ? m_fileIdentity : disk.identity;
        return true;
    case DiskVersion::State::Gone:
    case DiskVersion::State::Unreadable:
        ReadError = disk.problem;
        return false;
    case DiskVersion::State::Changed:
        break;
    }
    m_fileIdentity = disk.identity;
    m_base = disk.flipchart;
    showFlipchart(disk.flipchart);
    SetModified(false);
    emit flipchartReplaced();
    return true;
}

void TframModule::showFlipchart(const FlipchartData& data)
{
    Title = data.Title;
    Password = data.Password;
    Key = data.Key;
    m_appearance = data.Appearance;
    SetCardColor(m_appearance.cardColor);
    showListAppearance();

    auto fresh = [](const TCard& card) {
        auto made = std::make_unique<TCard>(card);
        made->SavedContent = made->Content;
        made->FloatingWindow = nullptr;
        made->Changed = false;
        return made;
    };
    if (!ui) {
        // No list and no views yet: nothing holds on to these cards.
        const TCard* selected = m_pendingRow >= 0 && m_pendingRow < int(m_pendingCards.size())
                                    ? m_pendingCards[m_pendingRow].get() : nullptr;
        QList<TCard> shown;
        for (const auto& card : m_pendingCards)
            shown << *card;
        const std::vector<int> match = FlipchartMerge::matchCards(shown, data.Cards);
        const int selectedNow = selected ? match[m_pendingRow] : -1;
        m_pendingCards.clear();
        for (const TCard& card : data.Cards)
            m_pendingCards.push_back(fresh(card));
        m_pendingRow = selectedNow >= 0 ? selectedNow : (data.Cards.isEmpty() ? -1 : 0);
        return;
    }

    QListWidget* list = ui->lstCards;
    const QSignalBlocker quiet(list);
    list->setUpdatesEnabled(false);
    const int selectedRow = list->currentRow();
    std::vector<QListWidgetItem*> items;
    QList<TCard> shown;
    while (list->count() > 0) {
        items.push_back(list->takeItem(0));
        shown << *static_cast<CardListItem*>(items.back())->card();
    }
    const std::vector<int> match = FlipchartMerge::matchCards(shown, data.Cards);

    // Cards that stay keep their objects (their views and windows hold on
    // to them) and take the new title and text; the others go.
    std::vector<QListWidgetItem*> placed(data.Cards.size(), nullptr);
    for (size_t i = 0; i < items.size(); ++i) {
        TCard* card = static_cast<CardListItem*>(items[i])->card();
        if (match[i] < 0) {
            for (TframCard* view : cardViews())
                if (view->card() == card)
                    view->unbind();
            if (TFrmFloatingCard* window = card->FloatingWindow)
                window->close();
            delete items[i];
            continue;
        }
        const TCard& now = data.Cards[match[i]];
        card->Title = now.Title;
        card->Content = now.Content;
        card->SavedContent = now.Content;
        card->ClipArt = now.ClipArt;
        card->Changed = false;
        items[i]->setText(now.Title);
        placed[match[i]] = items[i];
    }
    for (size_t j = 0; j < placed.size(); ++j)
        list->addItem(placed[j] ? placed[j] : new CardListItem(fresh(data.Cards[j])));
    const int selectedNow = selectedRow >= 0 && selectedRow < int(match.size()) ? match[selectedRow] : -1;
    if (list->count() > 0)
        list->setCurrentRow(selectedNow >= 0 ? selectedNow : qBound(0, selectedRow, list->count() - 1));
    list->setUpdatesEnabled(true);

    // Every view still showing a card shows it as it is now; the docked
    // view whose card went shows the one selected now.
    for (TframCard* view : cardViews()) {
        TCard* card = view->card();
        if (!card || (view->Floating && !view->window()->isVisible()))
            continue;
        for (int i = 0; i < cardCount(); ++i)
            if (cardAt(i) == card)
                view->DisplayCard(i, view->Floating);
    }
    if (m_framCardDocked && !m_framCardDocked->card() && list->currentRow() >= 0)
        m_framCardDocked->DisplayCard(list->currentRow(), false);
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
