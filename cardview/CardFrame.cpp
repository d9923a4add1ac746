#include "cardview/CardFrame.h"

#include "cardview/FloatingCard.h"
#include "cardview/PictureBox.h"
#include "pictures/ClipArtFolder.h"
#include "pictures/PictureLoader.h"
#include "platform/Colors.h"
#include "platform/OrvaDialogs.h"
#include "platform/TextRules.h"
#include "richtext/RichText.h"
#include "richtext/RtfReader.h"
#include "ui_CardFrame.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMenu>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {

const QString PictureFilter = QStringLiteral(
    "All (*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.jpg;*.jpeg;*.bmp;*.emf;*.wmf|JPEG Image File "
    "(*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Enhanced Metafiles "
    "(*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");


// Focus that moves to another control of the same window, not to a popup
// menu or another window.
bool leavesWithinWindow(const QEvent* event)
{
    const auto reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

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
    // The title editor: the title's font in the window-text colour on yellow.
    // The title bar's white is not the window-text colour, and a dark theme's
    // light window text would not read on yellow: black then.
    ui->edtCardTitle->setFont(titleFont);
    QPalette editPalette = ui->pnlEditTitle->palette();
    QColor editText = QApplication::palette().color(QPalette::WindowText);
    if (editText.lightness() > 128)
        editText = Qt::black;
    editPalette.setColor(QPalette::Window, Qt::yellow);
    editPalette.setColor(QPalette::Base, Qt::yellow);
    editPalette.setColor(QPalette::Text, editText);
    editPalette.setColor(QPalette::WindowText, editText);
    ui->pnlEditTitle->setPalette(editPalette);
    ui->edtCardTitle->setPalette(editPalette);
    ui->pnlEditTitleLeftFiller->setAutoFillBackground(true);
    ui->pnlEditTitleLeftFiller->setPalette(editPalette);

    ui->pnlTitleBorder->hide();
    ui->pnlClipart->hide();
    ui->pnlClipart->setAutoFillBackground(true);
    ui->pnlBorderText->setAutoFillBackground(true);
    ui->pnlFillerTop->setAutoFillBackground(true);

    ui->redtCard->setFont(RichText::defaultCardFont());
    ui->redtCard->document()->setDefaultFont(RichText::defaultCardFont());
    ui->redtCard->setLineWrapMode(QTextEdit::WidgetWidth);

    buildMenu();
    // A right-click anywhere on the view opens the card menu, never one of
    // Qt's own (the title editor's, the scroll bars').
    for (QWidget* area : {static_cast<QWidget*>(ui->pnlCard), static_cast<QWidget*>(ui->lblTitle),
                          static_cast<QWidget*>(ui->redtCard), static_cast<QWidget*>(ui->imgCard),
                          static_cast<QWidget*>(ui->pnlClipart), static_cast<QWidget*>(ui->pnlEditTitle),
                          static_cast<QWidget*>(ui->edtCardTitle),
                          static_cast<QWidget*>(ui->redtCard->verticalScrollBar()),
                          static_cast<QWidget*>(ui->redtCard->horizontalScrollBar())}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this, [this, area](const QPoint& at) {
            m_pmnuCard->popup(area->mapToGlobal(at));
        });
    }
    // Shift+F10, as on every desktop, opens it at the caret.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QRect caret = ui->redtCard->cursorRect();
        m_pmnuCard->popup(ui->redtCard->viewport()->mapToGlobal(caret.bottomLeft()));
    });
    ui->lblTitle->installEventFilter(this);
    ui->edtCardTitle->installEventFilter(this);
    ui->redtCard->installEventFilter(this);

    SetEditMode(false);
    setCardColor(OrvaColors::clWhite);
}

TframCard::~TframCard() = default;

void TframCard::buildMenu()
{
    m_pmnuCard = new QMenu(this);
    m_pmnuCard->setObjectName(QStringLiteral("pmnuCard"));
    connect(m_pmnuCard, &QMenu::aboutToShow, this, [this] { runCommand([this] { pmnuCardPopup(); }); });

    auto add = [this](QMenu* menu, const char* name, const QString& caption, auto handler) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this,
                [this, action, handler] { runCommand([&] { handler(this, action); }); });
        return action;
    };
    auto separator = [this](const char* name) {
        m_pmnuCard->addSeparator()->setObjectName(QString::fromLatin1(name));
    };
    add(m_pmnuCard, "mnuBold", QStringLiteral("&Bold"), [](TframCard* v, QAction*) { v->mnuBoldClick(); });
    add(m_pmnuCard, "mnuItalic", QStringLiteral("&Italic"), [](TframCard* v, QAction*) { v->mnuItalicClick(); });
    add(m_pmnuCard, "mnuUnderline", QStringLiteral("&Underline"),
        [](TframCard* v, QAction*) { v->mnuUnderlineClick(); });
    separator("N1");
    QMenu* font = m_pmnuCard->addMenu(QStringLiteral("Font"));
    font->menuAction()->setObjectName(QStringLiteral("mnuFont"));
    add(font, "mnuFontTimes", QStringLiteral("Times New Roman"),
        [](TframCard* v, QAction* a) { v->mnuFontNameClick(a); });
    add(font, "mnuFontDialog", QStringLiteral("Dialog"), [](TframCard* v, QAction* a) { v->mnuFontNameClick(a); });
    QMenu* size = m_pmnuCard->addMenu(QStringLiteral("&Size"));
    size->menuAction()->setObjectName(QStringLiteral("mnuSize"));
    for (const char* name : {"mnuSize10", "mnuSize12", "mnuSize14", "mnuSize18"})
        add(size, name, QString::fromLatin1(name).right(2), [](TframCard* v, QAction* a) { v->mnuSizeClick(a); });
    add(m_pmnuCard, "mnuTextColour", QStringLiteral("Text C&olor"),
        [](TframCard* v, QAction*) { v->mnuTextColourClick(); });
    add(m_pmnuCard, "mnuCardColour", QStringLiteral("Back&ground Color"),
        [](TframCard* v, QAction*) { v->mnuCardColourClick(); });
    separator("N2");
    add(m_pmnuCard, "mnuCut", QStringLiteral("Cu&t"), [](TframCard* v, QAction*) { v->mnuCutClick(); });
    add(m_pmnuCard, "mnuCopy", QStringLiteral("&Copy"), [](TframCard* v, QAction*) { v->mnuCopyClick(); });
    add(m_pmnuCard, "mnuPaste", QStringLiteral("&Paste"), [](TframCard* v, QAction*) { v->mnuPasteClick(); });
    separator("N3");
    add(m_pmnuCard, "mnuRenameCard", QStringLiteral("&Rename Card"),
        [](TframCard* v, QAction*) { v->mnuRenameCardClick(); });
    add(m_pmnuCard, "mnuInsertImage", QStringLiteral("Insert I&mage"),
        [](TframCard* v, QAction*) { v->mnuInsertImageClick(); });
    add(m_pmnuCard, "mnuRemoveImage", QStringLiteral("R&emove Image"),
        [](TframCard* v, QAction*) { v->mnuRemoveImageClick(); });
    separator("N4");
    add(m_pmnuCard, "mnuResetText", QStringLiteral("reset te&xt"),
        [](TframCard* v, QAction*) { v->mnuResetTextClick(); });
}

void TframCard::runCommand(const std::function<void()>& command)
{
    if (Host && Host->dialogs())
        Host->dialogs()->runCommand(command);
    else
        command();
}

QAction* TframCard::menuItem(const QString& name) const
{
    return m_pmnuCard->findChild<QAction*>(name);
}

QLabel* TframCard::lblTitle() const
{
    return ui->lblTitle;
}

QTextEdit* TframCard::redtCard() const
{
    return ui->redtCard;
}

QWidget* TframCard::pnlClipart() const
{
    return ui->pnlClipart;
}

QWidget* TframCard::pnlEditTitle() const
{
    return ui->pnlEditTitle;
}

TCard* TframCard::card() const
{
    if (!Host)
        return nullptr;
    if (Floating) {
        // The card whose window this view sits in, wherever it now stands.
        const QWidget* own = window();
        for (int i = 0; i < Host->cardCount(); ++i) {
            TCard* candidate = Host->cardAt(i);
            if (candidate->FloatingWindow && static_cast<QWidget*>(candidate->FloatingWindow) == own) {
                const_cast<TframCard*>(this)->CardIndex = i;
                return candidate;
            }
        }
        return nullptr;
    }
    // The card it was given, wherever that card now stands. The host unbinds
    // the view before that card is freed, so the pointer is never stale.
    if (!m_card)
        return nullptr;
#ifndef NDEBUG
    // Touching the card makes one freed under the view a use-after-free that
    // AddressSanitizer reports, rather than a silent comparison of addresses.
    [[maybe_unused]] const volatile qsizetype touched = m_card->Title.size();
#endif
    if (Host->cardAt(CardIndex) == m_card)
        return m_card;
    for (int i = 0; i < Host->cardCount(); ++i) {
        if (Host->cardAt(i) == m_card) {
            const_cast<TframCard*>(this)->CardIndex = i;
            return m_card;
        }
    }
    return nullptr;
}

void TframCard::DisplayCard(int Index, bool Floating)
{
    // What was typed for the card shown so far goes into that card first.
    CommitPendingEdits();
    CardIndex = Index;
    this->Floating = Floating;
    m_card = Host ? Host->cardAt(Index) : nullptr;
    if (!m_card)
        return;
    ShowTitle();
    LoadCardText();
    showPicture();
    if (Floating)
        window()->show();
}

void TframCard::ShowTitle()
{
    TCard* shown = card();
    ui->lblTitle->setText(shown->Title);
    Host->setCardTitle(CardIndex, shown->Title);
    ui->edtCardTitle->setText(shown->Title);
    if (Floating)
        window()->setWindowTitle(Host->flipchartTitle());
    ui->pnlTitleBorder->show();
}

void TframCard::LoadCardText()
{
    // The text is built in a document of its own and handed to the editor
    // whole. The editor then lays out what it shows at once and the rest in
    // the background; text loaded into the editor's own document would be
    // laid out to its end before the first paint. The editor's text control
    // owns the new document as it owned the old one, and frees the old one.
    QTextDocument* previous = ui->redtCard->document();
    auto* document = new QTextDocument(previous->parent());
    document->setDefaultFont(previous->defaultFont());
    document->setUndoRedoEnabled(previous->isUndoRedoEnabled());
    const QString content = card()->Content;
    RichText::load(*document, content);
    // A card with one very long word would freeze the window at word boundaries.
    ui->redtCard->setWordWrapMode(RichText::wrapModeFor(*document));
    // Marks made on the old text (found words) go with it: Qt would look
    // them up in a document that no longer exists.
    ui->redtCard->setExtraSelections({});
    ui->redtCard->setDocument(document);
    document->setModified(false);
    // Plain text becomes RTF at once. RTF stays as it was until the user edits
    // the text: the editor may not render every construct another editor
    // wrote, and a card merely looked at must lose nothing at the next save.
    if (!RtfReader::isRtf(content))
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
    if (!shown)
        return; // the card is gone: nothing to write into
    const QString rtf = RichText::toRtf(*document);
    if (rtf == shown->Content)
        return;
    shown->Content = rtf;
    if (!Quiet) {
        shown->Changed = true;
        Host->SetModified(true);
        Host->notifyCardTextWritten(shown, this);
    }
}

void TframCard::CommitTextIfModified()
{
    if (ui->redtCard->document()->isModified())
        WriteTextToCard(false);
}

void TframCard::CommitTitleIfEditing()
{
    if (!ui->pnlEditTitle->isHidden())
        EndTitleEdit();
}

void TframCard::CommitPendingEdits()
{
    CommitTitleIfEditing();
    CommitTextIfModified();
}

void TframCard::unbind()
{
    m_card = nullptr;
    CardIndex = -1;
    ShowTitleEditor(false);
    ui->pnlTitleBorder->hide();
    ui->lblTitle->clear();
    ui->edtCardTitle->clear();
    ui->redtCard->clear();
    ui->redtCard->document()->setModified(false);
    ui->imgCard->clear();
    ui->pnlClipart->hide();
}

void TframCard::cardTextChanged(TCard* changed)
{
    if (changed && card() == changed && !ui->redtCard->document()->isModified())
        LoadCardText();
}

QString TframCard::clipArtDirectory() const
{
    return Host->DataDirectory() + QStringLiteral("ClipArt");
}

QString TframCard::clipArtPath(const QString& fileName) const
{
    return ClipArtFolder(clipArtDirectory()).pathOf(fileName);
}

void TframCard::loadPicture(const QString& path)
{
    // The loader checks the file it really opens, so a link swapped in after
    // the name was resolved still reads nothing outside ClipArt.
    const Picture picture = PictureLoader::load(path, pictureSize(), clipArtDirectory());
    ui->imgCard->setPicture(picture);
    ui->pnlClipart->show();
    // A picture drawn only in part is shown as far as it got, and said so
    // once the card is on the screen.
    if (!picture.incomplete.isEmpty() && Host->dialogs())
        QTimer::singleShot(0, this, [dialogs = Host->dialogs(), message = picture.incomplete] {
            dialogs->reportException(message);
        });
}

void TframCard::showPicture()
{
    // Never the previous card's picture, whatever happens below.
    ui->imgCard->clear();
    ui->pnlClipart->hide();
    const TCard* shown = card();
    const QString path = clipArtPath(shown->ClipArt);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return; // the name stays in the card and is saved again as it was
    loadPicture(path);
}

QSize TframCard::pictureSize() const
{
    // The picture area has a fixed height; twice that leaves room for a
    // high-resolution screen. Its width follows the window.
    const int height = ui->pnlClipart->maximumHeight() - 20;
    return QSize(4096, 2 * height);
}

void TframCard::SetEditMode(bool Editable)
{
    for (const char* name : {"mnuBold", "mnuItalic", "mnuUnderline", "mnuSize", "mnuTextColour",
                             "mnuCardColour", "mnuCut", "mnuPaste", "mnuRenameCard", "mnuInsertImage",
                             "mnuRemoveImage"})
        menuItem(QString::fromLatin1(name))->setVisible(Editable);
    menuItem(QStringLiteral("mnuCopy"))->setVisible(true);
    menuItem(QStringLiteral("mnuFont"))->setVisible(false);
    menuItem(QStringLiteral("mnuResetText"))->setVisible(false);
    menuItem(QStringLiteral("N4"))->setVisible(false);
    ui->redtCard->setReadOnly(!Editable);
    // Only a flipchart in edit mode takes a title; what the editor held was
    // committed by whoever ended edit mode, or is being cancelled.
    if (!Editable)
        ShowTitleEditor(false);
    update();
}

void TframCard::setCardColor(TColor color)
{
    m_cardColor = color;
    const QColor paint = Colors::toQColor(color, palette());
    // Text without a colour of its own is drawn in the desktop's text colour,
    // unless that would not read on the card's colour (a dark theme's light
    // text on a white card): then in black or white.
    QColor text = QApplication::palette().color(QPalette::Text);
    if (qAbs(text.lightness() - paint.lightness()) < 96)
        text = paint.lightness() > 128 ? QColor(Qt::black) : QColor(Qt::white);
    for (QWidget* area : {static_cast<QWidget*>(ui->pnlCard), static_cast<QWidget*>(ui->pnlBorderText),
                          static_cast<QWidget*>(ui->pnlFillerTop), static_cast<QWidget*>(ui->pnlClipart),
                          static_cast<QWidget*>(ui->redtCard)}) {
        QPalette p = area->palette();
        p.setColor(QPalette::Window, paint);
        p.setColor(QPalette::Base, paint);
        p.setColor(QPalette::Text, text);
        area->setPalette(p);
    }
    ui->redtCard->viewport()->setAutoFillBackground(true);
}

bool TframCard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblTitle && event->type() == QEvent::MouseButtonDblClick) {
        runCommand([this] { lblTitleDblClick(); });
        return true;
    }
    if (event->type() == QEvent::FocusOut && leavesWithinWindow(event)) {
        if (watched == ui->edtCardTitle)
            runCommand([this] { CommitTitleIfEditing(); });
        else if (watched == ui->redtCard)
            runCommand([this] { CommitTextIfModified(); });
    }
    return QWidget::eventFilter(watched, event);
}

void TframCard::lblTitleDblClick()
{
    if (Host && Host->isEditMode())
        ShowTitleEditor(true);
}

void TframCard::mnuRenameCardClick()
{
    ShowTitleEditor(true);
}

void TframCard::ShowTitleEditor(bool Show)
{
    auto* titleArea = static_cast<QStackedLayout*>(ui->pnlTitleArea->layout());
    if (!Show) {
        titleArea->setCurrentWidget(ui->lblTitle);
        return;
    }
    titleArea->setCurrentWidget(ui->pnlEditTitle);
    ui->edtCardTitle->setFocus(Qt::OtherFocusReason);
    ui->edtCardTitle->deselect();
    ui->edtCardTitle->end(false);
}

void TframCard::EndTitleEdit()
{
    ShowTitleEditor(false);
    const QString typed = ui->edtCardTitle->text();
    const QStringView trimmed = trimmedControls(typed);
    // A blank or unchanged title is dropped without a word.
    if (trimmed.isEmpty() || trimmed == ui->lblTitle->text() || !card())
        return;
    ApplyTitle();
    Host->SetModified(true);
}

void TframCard::ApplyTitle()
{
    const QString typed = ui->edtCardTitle->text();
    ui->lblTitle->setText(typed);
    Host->setCardTitle(CardIndex, typed);
    card()->Title = typed;
}

void TframCard::toggleStyle(Style style)
{
    auto has = [style](const QTextCharFormat& format) {
        switch (style) {
        case Style::Bold:
            return format.fontWeight() >= QFont::Bold;
        case Style::Italic:
            return format.fontItalic();
        case Style::Underline:
            return format.fontUnderline();
        }
        return false;
    };
    // The selection has the style when all of it has it.
    const QTextCursor cursor = ui->redtCard->textCursor();
    bool on = true;
    if (cursor.hasSelection()) {
        QTextCursor probe(ui->redtCard->document());
        for (int pos = cursor.selectionStart() + 1; pos <= cursor.selectionEnd() && on; ++pos) {
            probe.setPosition(pos);
            on = has(probe.charFormat());
        }
    } else {
        on = has(cursor.charFormat());
    }
    QTextCharFormat change;
    switch (style) {
    case Style::Bold:
        change.setFontWeight(on ? QFont::Normal : QFont::Bold);
        break;
    case Style::Italic:
        change.setFontItalic(!on);
        break;
    case Style::Underline:
        change.setFontUnderline(!on);
        break;
    }
    // Only this style changes; each character keeps its other styles. Without
    // a selection it applies to what is typed next.
    ui->redtCard->mergeCurrentCharFormat(change);
    Host->SetModified(true);
}

void TframCard::mnuBoldClick()
{
    toggleStyle(Style::Bold);
}

void TframCard::mnuItalicClick()
{
    toggleStyle(Style::Italic);
}

void TframCard::mnuUnderlineClick()
{
    toggleStyle(Style::Underline);
}

void TframCard::applyToSelectionOrAll(const QTextCharFormat& format)
{
    QTextCursor cursor = ui->redtCard->textCursor();
    if (cursor.hasSelection()) {
        cursor.mergeCharFormat(format);
        return;
    }
    // Without a selection the whole text takes it, and the caret stays put.
    QTextCursor all(ui->redtCard->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    ui->redtCard->mergeCurrentCharFormat(format);
}

void TframCard::mnuSizeClick(QObject* Sender)
{
    bool ok = false;
    const int size = Sender ? Sender->objectName().right(2).toInt(&ok) : 0;
    QTextCharFormat format;
    format.setFontPointSize(ok ? size : 10);
    applyToSelectionOrAll(format);
    Host->SetModified(true);
}

void TframCard::mnuFontNameClick(QObject* Sender)
{
    const auto* item = qobject_cast<QAction*>(Sender);
    if (!item)
        return;
    QTextCharFormat format;
    format.setFontFamilies(QStringList{item->text()});
    applyToSelectionOrAll(format);
}

void TframCard::mnuTextColourClick()
{
    QTextCursor cursor = ui->redtCard->textCursor();
    if (!cursor.hasSelection())
        return;
    const QBrush current = cursor.charFormat().foreground();
    const std::optional<QColor> chosen = Host->dialogs()->chooseColor(
        current.style() == Qt::NoBrush ? palette().color(QPalette::Text) : current.color());
    if (!chosen)
        return;
    QTextCharFormat format;
    format.setForeground(*chosen);
    cursor.mergeCharFormat(format);
    Host->SetModified(true);
}

void TframCard::mnuCardColourClick()
{
    const std::optional<QColor> chosen =
        Host->dialogs()->chooseColor(Colors::toQColor(m_cardColor, palette()));
    if (chosen)
        Host->SetCardColor(Colors::fromQColor(*chosen));
}

void TframCard::mnuCutClick()
{
    if (!ui->pnlEditTitle->isHidden())
        ui->edtCardTitle->cut();
    else
        ui->redtCard->cut();
    Host->SetModified(true);
}

void TframCard::mnuCopyClick()
{
    if (!ui->pnlEditTitle->isHidden())
        ui->edtCardTitle->copy();
    else
        ui->redtCard->copy();
}

void TframCard::mnuPasteClick()
{
    if (!ui->pnlEditTitle->isHidden())
        ui->edtCardTitle->paste();
    else
        ui->redtCard->paste();
    Host->SetModified(true);
}

void TframCard::mnuResetTextClick()
{
    TCard* shown = card();
    if (!shown)
        return;
    shown->Content = shown->SavedContent;
    LoadCardText();
}

void TframCard::mnuInsertImageClick()
{
    TCard* shown = card();
    if (!shown)
        return;
    OpenFileRequest request;
    request.title = QStringLiteral("Insert Image");
    request.initialDirectory = Host->DataDirectory() + QStringLiteral("ClipArt");
    request.filter = PictureFilter;
    request.preview = [](const QString& path) {
        return PictureLoader::load(path, QSize(256, 256)).image;
    };
    const std::optional<QString> chosen = Host->dialogs()->openFile(request);
    if (!chosen)
        return;
    // By name: the card always refers to, and shows, the ClipArt directory's file.
    const QString name = QFileInfo(*chosen).fileName();
    const QString path = clipArtPath(name);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        Host->dialogs()->message(MessageKind::Error,
                                   QStringLiteral("Please select an image from the ClipArt directory"),
                                   MessageButtons::OkCancel);
        return;
    }
    shown->ClipArt = name;
    loadPicture(path);
    Host->SetModified(true);
}

void TframCard::mnuRemoveImageClick()
{
    TCard* shown = card();
    if (!shown)
        return;
    if (Host->dialogs()->message(MessageKind::Confirmation,
                                   QStringLiteral("Remove the image from this card?"),
                                   MessageButtons::YesNoCancel)
        != MessageAnswer::Yes)
        return;
    shown->ClipArt.clear();
    ui->imgCard->clear();
    ui->pnlClipart->hide();
    Host->SetModified(true);
}

void TframCard::pmnuCardPopup()
{
    QAction* insert = menuItem(QStringLiteral("mnuInsertImage"));
    menuItem(QStringLiteral("mnuRemoveImage"))->setEnabled(insert->isEnabled() && !ui->pnlClipart->isHidden());
}
