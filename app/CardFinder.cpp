#include "app/CardFinder.h"

#include "app/OrvaMain.h"
#include "cardview/CardFrame.h"
#include "findview/FindWindow.h"
#include "findview/MatchHighlighter.h"
#include "flipchartview/ModuleFrame.h"
#include "search/TextFolding.h"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include "app/ScalableTabWidget.h"
#include <QTextEdit>

namespace {

// A pause after a change before it is indexed in the background: typing
// commits text now and then, and one copy after the last will do.
constexpr int ChangeDelayMs = 400;
// How often the results are listed again while the index fills.
constexpr int RefreshMs = 200;
// After the first show, so that the first card is painted first.
constexpr int StartDelayMs = 200;

QString count(int n, const char* one, const char* many)
{
    return n == 1 ? QString::fromLatin1(one) : QStringLiteral("%L1 %2").arg(n).arg(QString::fromLatin1(many));
}

} // namespace

CardFinder::CardFinder(TFrmOrvaMain& window, QMenu& menu)
    : QObject(&window)
    , m_window(window)
{
    menu.addSeparator()->setObjectName(QStringLiteral("N6"));
    m_mnuFind = menu.addAction(QStringLiteral("F&ind..."));
    m_mnuFind->setObjectName(QStringLiteral("mnuFind"));
    m_mnuFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    m_mnuFind->setShortcutContext(Qt::WindowShortcut);
    // The menu is a window of its own: the key works through the main window.
    window.addAction(m_mnuFind);
    connect(m_mnuFind, &QAction::triggered, this, [this] { report([this] { mnuFindClick(); }); });

    auto addKey = [&](const char* name, const QKeySequence& key, void (CardFinder::*command)()) {
        auto* action = new QAction(&window);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
        connect(action, &QAction::triggered, this, [this, command] { report([this, command] { (this->*command)(); }); });
    };
    addKey("actFindNext", QKeySequence(Qt::Key_F3), &CardFinder::findNext);
    addKey("actFindPrevious", QKeySequence(Qt::SHIFT | Qt::Key_F3), &CardFinder::findPrevious);

    m_changedTimer.setSingleShot(true);
    m_changedTimer.setInterval(ChangeDelayMs);
    connect(&m_changedTimer, &QTimer::timeout, this, [this] { indexChangedInBackground(); });
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(RefreshMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, [this] {
        if (m_findWindow && m_findWindow->isVisible() && !m_query.isEmpty())
            report([this] { find(m_query); });
    });
    connect(&m_builder, &SearchIndexBuilder::built, this, &CardFinder::flipchartBuilt);
    window.installEventFilter(this);
}

CardFinder::~CardFinder() = default;

FindWindow* CardFinder::findWindow() const
{
    return m_findWindow;
}

bool CardFinder::eventFilter(QObject* watched, QEvent* event)
{
    // The window loads its flipcharts when first shown; indexing starts
    // once that is done and the first card is on the screen.
    if (watched == &m_window && event->type() == QEvent::Show && !m_started) {
        m_started = true;
        QTimer::singleShot(StartDelayMs, this, [this] { report([this] { startIndexing(); }); });
    }
    return QObject::eventFilter(watched, event);
}

bool CardFinder::indexComplete() const
{
    return m_started && !m_modules.isEmpty() && m_changed.isEmpty() && m_builder.pending() == 0;
}

void CardFinder::startIndexing()
{
    if (m_window.programEnded())
        return;
    followTabs();
    indexChangedInBackground();
}

void CardFinder::followTabs()
{
    QSet<TframModule*> known;
    for (const QPointer<TframModule>& module : std::as_const(m_modules))
        known.insert(module.data());
    ScalableTabWidget* tabs = m_window.pgMain();
    for (int i = 0; i < tabs->count(); ++i) {
        TframModule* module = m_window.moduleAt(i);
        if (!module || known.contains(module))
            continue;
        const int key = m_nextKey++;
        m_modules.insert(key, module);
        connect(module, &TframModule::contentChanged, this, [this, key] { flipchartChanged(key); });
        connect(module, &QObject::destroyed, this, [this, key] {
            m_modules.remove(key);
            m_changed.remove(key);
            m_builder.forget(key);
            m_index.removeFlipchart(key);
        });
        m_changed.insert(key);
    }
}

QList<IndexedFlipchart::CardSource> CardFinder::cardsOf(TframModule& module) const
{
    // Copies share the strings' data: cheap here, safe on the worker.
    QList<IndexedFlipchart::CardSource> cards;
    cards.reserve(module.cardCount());
    for (int i = 0; i < module.cardCount(); ++i)
        if (const TCard* card = module.cardAt(i))
            cards.append({card->Title, card->Content});
    return cards;
}

void CardFinder::flipchartChanged(int key)
{
    if (!m_started)
        return;
    m_changed.insert(key);
    m_changedTimer.start();
}

void CardFinder::indexChangedInBackground()
{
    for (const int key : std::as_const(m_changed))
        if (TframModule* module = m_modules.value(key))
            m_builder.build(key, module->Title, cardsOf(*module));
    m_changed.clear();
    if (indexComplete())
        emit indexCompleted();
}

void CardFinder::indexChangedNow()
{
    followTabs();
    // A flipchart indexed before and changed since is being indexed again
    // in the background: its old entry must not answer this query. Those
    // never indexed yet (the first build) are left to the background.
    for (const int key : m_builder.pendingKeys())
        if (m_index.contains(key))
            m_changed.insert(key);
    for (const int key : std::as_const(m_changed)) {
        m_builder.forget(key);
        if (TframModule* module = m_modules.value(key))
            m_index.setFlipchart(key, std::make_shared<const IndexedFlipchart>(module->Title, cardsOf(*module)));
    }
    const bool changed = !m_changed.isEmpty();
    m_changed.clear();
    m_changedTimer.stop();
    if (changed && indexComplete())
        emit indexCompleted();
}

void CardFinder::flipchartBuilt(int key, std::shared_ptr<const IndexedFlipchart> flipchart)
{
    if (!m_modules.contains(key))
        return;
    m_index.setFlipchart(key, std::move(flipchart));
    if (m_findWindow && m_findWindow->isVisible() && !m_query.isEmpty() && !m_refreshTimer.isActive())
        m_refreshTimer.start();
    if (indexComplete())
        emit indexCompleted();
}

void CardFinder::mnuFindClick()
{
    // Text typed into a card and not yet stored is found too.
    m_window.FinishAllCardEdits();
    if (!m_findWindow) {
        m_findWindow = new FindWindow(&m_window);
        connect(m_findWindow, &FindWindow::queryChanged, this,
                [this](const QString& query) { report([this, query] { find(query); }); });
        connect(m_findWindow, &FindWindow::resultActivated, this,
                [this](int row) { report([this, row] { goToHit(row); }); });
        connect(m_findWindow, &FindWindow::nextRequested, this, [this] { report([this] { findNext(); }); });
        connect(m_findWindow, &FindWindow::previousRequested, this,
                [this] { report([this] { findPrevious(); }); });
    }
    m_findWindow->showForTyping();
    find(m_findWindow->edtFind()->text());
}

void CardFinder::find(const QString& query)
{
    indexChangedNow();
    if (query != m_query)
        m_current = -1; // nothing of the new list was gone to yet
    m_query = query;
    m_hits = m_index.find(query, SearchIndex::DefaultLimit, &m_totalHits);
    m_current = qMin(m_current, int(m_hits.size()) - 1);
    showResults();
}

void CardFinder::showResults()
{
    if (!m_findWindow)
        return;
    m_findWindow->setResults(m_hits);
    QString status;
    if (TextFolding::queryWords(m_query).isEmpty())
        status = QStringLiteral("Type words to find them in every flipchart.");
    else if (m_hits.isEmpty())
        status = QStringLiteral("No card found.");
    else if (m_totalHits > m_hits.size())
        status = QStringLiteral("The first %L1 of %L2 cards found.").arg(m_hits.size()).arg(m_totalHits);
    else
        status = count(m_totalHits, "1 card found.", "cards found.");
    if (!indexComplete() && m_started) {
        const int indexed = m_index.flipchartCount();
        status += QStringLiteral(" Still indexing: %L1 of %L2 flipcharts.").arg(indexed).arg(m_modules.size());
    }
    m_findWindow->setStatus(status);
}

void CardFinder::goToHit(int row)
{
    if (!m_changed.isEmpty() && row >= 0 && row < m_hits.size()) {
        // The flipcharts changed since the list was made: find the card again.
        const SearchHit wanted = m_hits[row];
        find(m_query);
        row = -1;
        for (int i = 0; i < m_hits.size() && row < 0; ++i)
            if (m_hits[i].flipchart == wanted.flipchart && m_hits[i].cardTitle == wanted.cardTitle)
                row = i;
    }
    if (row < 0 || row >= m_hits.size())
        return;
    m_current = row;
    if (m_findWindow)
        m_findWindow->setCurrentRow(row);
    const SearchHit hit = m_hits[row];
    TframModule* module = m_modules.value(hit.flipchart);
    ScalableTabWidget* tabs = m_window.pgMain();
    const int tab = module ? tabs->indexOf(module->parentWidget()) : -1;
    if (tab < 0)
        return;
    // The same way as a click on the tab and on the card: what was typed on
    // the tab left behind goes into its cards, edit mode stays as it is.
    if (tabs->currentIndex() != tab)
        tabs->setCurrentIndex(tab);
    if (hit.card >= module->cardCount())
        return;
    QListWidget* list = module->lstCards();
    if (list->currentRow() != hit.card)
        list->setCurrentRow(hit.card);
    else if (module->framCardDocked()->card() != module->cardAt(hit.card))
        m_window.ShowCard(false);
    list->scrollToItem(list->item(hit.card));
    if (module->framCardDocked()->card() == module->cardAt(hit.card))
        MatchHighlighter::highlight(*module->framCardDocked()->redtCard(), TextFolding::queryWords(m_query),
                                    hit.lineNumber);
}

void CardFinder::step(int by)
{
    if (m_hits.isEmpty()) {
        mnuFindClick();
        return;
    }
    const int n = int(m_hits.size());
    if (m_current >= 0) {
        goToHit((m_current + by + n) % n);
        return;
    }
    // The first F3 after typing goes to the result chosen in the list.
    const int chosen = m_findWindow ? m_findWindow->currentRow() : -1;
    goToHit(chosen >= 0 ? chosen : (by > 0 ? 0 : n - 1));
}

void CardFinder::findNext()
{
    step(+1);
}

void CardFinder::findPrevious()
{
    step(-1);
}

void CardFinder::report(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        m_window.HandleException(QString::fromUtf8(e.what()));
    }
}
