/*
 * A tool window for searching every flipchart. Typing emits queryChanged, and the owner answers
 * through setResults and setStatus. A click, Return or Enter emits resultActivated with a row,
 * which follows the order of the hits given. F3 and Shift+F3 emit nextRequested and
 * previousRequested. The edit and the list pass their keys through eventFilter first, so the
 * arrows and Return work while the caret stays in the edit.
 */
#include "findview/FindWindow.h"

#include "findview/FindResultDelegate.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

FindWindow::FindWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("FrmFind"));
    setWindowTitle(QStringLiteral("Find"));
    resize(460, 380);

    m_edtFind = new QLineEdit(this);
    m_edtFind->setObjectName(QStringLiteral("edtFind"));
    m_edtFind->setPlaceholderText(QStringLiteral("Words to find in every flipchart"));
    m_edtFind->setClearButtonEnabled(true);
    m_lstResults = new QListWidget(this);
    m_lstResults->setObjectName(QStringLiteral("lstResults"));
    m_lstResults->setItemDelegate(new FindResultDelegate(m_lstResults));
    m_lstResults->setUniformItemSizes(true);
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_edtFind);
    layout->addWidget(m_lstResults, 1);
    layout->addWidget(m_lblStatus);

    connect(m_edtFind, &QLineEdit::textChanged, this, &FindWindow::queryChanged);
    connect(m_lstResults, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { emit resultActivated(m_lstResults->row(item)); });
    m_edtFind->installEventFilter(this);
    m_lstResults->installEventFilter(this);

    // The same keys as in the main window, so that F3 goes on from here.
    auto addKey = [this](const QKeySequence& key, void (FindWindow::*signal)()) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // The keys act whenever this window is active, whichever of its children has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, signal);
        addAction(action);
    };
    addKey(QKeySequence(Qt::Key_F3), &FindWindow::nextRequested);
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), &FindWindow::previousRequested);
}

void FindWindow::setResults(const QList<SearchHit>& hits)
{
    // The selected result is remembered by its flipchart and card numbers rather than its row,
    // since a new query can move it.
    const int oldRow = currentRow();
    QPair<int, int> oldCard{-1, -1};
    if (oldRow >= 0) {
        const QListWidgetItem* item = m_lstResults->item(oldRow);
        // UserRole + 100 keeps clear of the delegate's roles, which are UserRole + 1 to UserRole +
        // 7.
        oldCard = {item->data(Qt::UserRole).toInt(), item->data(Qt::UserRole + 100).toInt()};
    }
    // Signals are blocked and painting is paused while the list is emptied and refilled, so none
    // of the interim current-row changes is sent.
    const QSignalBlocker quiet(m_lstResults);
    m_lstResults->setUpdatesEnabled(false);
    m_lstResults->clear();
    int keep = -1;
    for (const SearchHit& hit : hits) {
        // The plain text of the entry serves screen readers and copying.
        auto* item = new QListWidgetItem(QStringLiteral("%1 › %2: %3").arg(hit.flipchartTitle, hit.cardTitle, hit.line));
        item->setData(Qt::UserRole, hit.flipchart);
        item->setData(Qt::UserRole + 100, hit.card);
        item->setData(FindResultDelegate::FlipchartTitleRole, hit.flipchartTitle);
        item->setData(FindResultDelegate::CardTitleRole, hit.cardTitle);
        item->setData(FindResultDelegate::TitleMatchStartRole, qlonglong(hit.titleMatchStart));
        item->setData(FindResultDelegate::TitleMatchLengthRole, qlonglong(hit.titleMatchLength));
        item->setData(FindResultDelegate::LineRole, hit.line);
        item->setData(FindResultDelegate::LineMatchStartRole, qlonglong(hit.lineMatchStart));
        item->setData(FindResultDelegate::LineMatchLengthRole, qlonglong(hit.lineMatchLength));
        item->setToolTip(hit.line);
        m_lstResults->addItem(item);
        // There is no break, so when a card has several hits the selection lands on its last one.
        if (hit.flipchart == oldCard.first && hit.card == oldCard.second)
            keep = m_lstResults->count() - 1;
    }
    // Otherwise the first result is chosen, or no row when there are no results.
    m_lstResults->setCurrentRow(keep >= 0 ? keep : (hits.isEmpty() ? -1 : 0));
    m_lstResults->setUpdatesEnabled(true);
}

void FindWindow::setStatus(const QString& status)
{
    m_lblStatus->setText(status);
}

int FindWindow::currentRow() const
{
    return m_lstResults->currentRow();
}

void FindWindow::setCurrentRow(int row)
{
    // A row set by code sends none of the list's signals. An out-of-range row such as -1 has no
    // item, so nothing scrolls.
    const QSignalBlocker quiet(m_lstResults);
    m_lstResults->setCurrentRow(row);
    if (QListWidgetItem* item = m_lstResults->item(row))
        m_lstResults->scrollToItem(item);
}

void FindWindow::showForTyping()
{
    // The window is placed only on its first showing; afterwards it comes back where it was left.
    if (!m_placed && parentWidget()) {
        // Beside the main window's right edge, over its cards rather than its list.
        m_placed = true;
        const QRect main = parentWidget()->window()->frameGeometry();
        move(main.right() - width() - 24, main.top() + 60);
    }
    show();
    raise();
    activateWindow();
    m_edtFind->setFocus();
    // Selecting the old query lets the next typing replace it.
    m_edtFind->selectAll();
}

bool FindWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no row chosen, Return takes the first. The key is swallowed even when there are no
        // results.
        if (m_lstResults->count() > 0) {
            if (currentRow() < 0)
                setCurrentRow(0);
            emit resultActivated(currentRow());
        }
        return true;
    case Qt::Key_Escape:
        hide();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // This applies only in the edit; in the list the arrows keep their own handling. qBound
        // keeps the row in range: Up on row 0 stays on 0, and Down from no row (-1) goes to 0.
        if (watched == m_edtFind && m_lstResults->count() > 0) {
            // The arrows move through the results while typing goes on.
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            setCurrentRow(qBound(0, currentRow() + step, m_lstResults->count() - 1));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
