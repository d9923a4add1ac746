#include "app/ScalableTabWidget.h"

#include "app/ScalableTabBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTabBar>

ScalableTabWidget::ScalableTabWidget(QWidget* parent)
    : QWidget(parent)
    , m_bar(new ScalableTabBar(this))
    , m_pageArea(new QWidget(this))
{
    m_bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    m_pageArea->setObjectName(QStringLiteral("qt_tabwidget_stackedwidget"));
    setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding, QSizePolicy::TabWidget));
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(m_bar);
    connect(m_bar, &ScalableTabBar::currentChanged, this, &ScalableTabWidget::showPage);
}

ScalableTabWidget::~ScalableTabWidget()
{
    // The pages go with the page area; their tabs need not go one by one.
    m_pages.clear();
    m_shown = nullptr;
}

int ScalableTabWidget::addTab(QWidget* page, const QString& caption)
{
    // The page waits hidden in the page area until its tab is current. A
    // QStackedWidget would move it to the bottom of its thousands of
    // siblings on every add.
    if (page->parentWidget() != m_pageArea)
        page->setParent(m_pageArea);
    page->hide();
    m_pages.append(page);
    // A page deleted without removeTab takes its tab with it, as in a QTabWidget.
    connect(page, &QObject::destroyed, this, [this, page] {
        if (const int index = int(m_pages.indexOf(page)); index >= 0)
            removeTab(index);
    });
    const int index = m_bar->addTab(caption); // the first tab becomes current and shows its page
    if (isVisible())
        requestLayout(); // once for a run of tabs added while shown
    return index;
}

void ScalableTabWidget::removeTab(int index)
{
    QWidget* page = widget(index);
    if (!page)
        return;
    // The page stays where it is, hidden, as QTabWidget leaves it.
    m_pages.removeAt(index);
    disconnect(page, &QObject::destroyed, this, nullptr);
    if (m_shown == page) {
        m_shown = nullptr;
        page->hide();
    }
    m_bar->removeTab(index);
    if (isVisible())
        layoutChildren();
}

int ScalableTabWidget::count() const
{
    return m_bar->count();
}

QWidget* ScalableTabWidget::widget(int index) const
{
    return m_pages.value(index);
}

int ScalableTabWidget::indexOf(const QWidget* page) const
{
    return int(m_pages.indexOf(const_cast<QWidget*>(page)));
}

QString ScalableTabWidget::tabText(int index) const
{
    return m_bar->tabText(index);
}

void ScalableTabWidget::setTabText(int index, const QString& caption)
{
    m_bar->setTabText(index, caption);
    if (isVisible())
        layoutChildren();
}

int ScalableTabWidget::currentIndex() const
{
    return m_bar->currentIndex();
}

QWidget* ScalableTabWidget::currentWidget() const
{
    return m_shown;
}

void ScalableTabWidget::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(index);
}

void ScalableTabWidget::showPage(int index)
{
    QWidget* next = m_pages.value(index);
    if (next != m_shown) {
        QWidget* previous = m_shown;
        // Where the keyboard was on the page that goes, it goes on to the one that comes.
        const QPointer<QWidget> focus = window()->focusWidget();
        const bool focusWasOnPage = focus && previous && previous->isAncestorOf(focus);
        if (previous) {
            previous->clearFocus();
            previous->hide();
        }
        m_shown = next;
        if (next) {
            next->setGeometry(m_pageArea->rect());
            next->raise();
            next->show();
            if (focusWasOnPage)
                focusPage(next);
        }
    }
    if (isVisible())
        update(); // the frame's gap follows the current tab
    emit currentChanged(index);
}

void ScalableTabWidget::focusPage(QWidget* page)
{
    // The page's own focus widget, else its first control that takes the
    // keyboard by Tab, else the page itself, as QStackedWidget chooses.
    if (QWidget* last = page->focusWidget()) {
        last->setFocus();
        return;
    }
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if ((child->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !child->focusProxy()
            && child->isVisibleTo(page) && child->isEnabled()) {
            child->setFocus();
            return;
        }
    }
    page->setFocus();
}

void ScalableTabWidget::initStyleOption(QStyleOptionTabWidgetFrame* option) const
{
    // What QTabWidget gives the style for tabs on top, in a frame.
    option->initFrom(this);
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option->shape = QTabBar::RoundedNorth;
    option->tabBarSize = m_bar->count() > 0 ? QSize(m_bar->preferredWidth(width()), m_bar->tabHeight())
                                            : QSize(0, 0);
    option->leftCornerWidgetSize = QSize(0, 0);
    option->rightCornerWidgetSize = QSize(0, 0);
    option->tabBarRect = m_bar->geometry();
    QRect selected = m_bar->tabRect(m_bar->currentIndex());
    selected.moveTopLeft(selected.topLeft() + m_bar->pos());
    option->selectedTabRect = selected;
}

void ScalableTabWidget::requestLayout()
{
    if (!m_layoutRequested) {
        m_layoutRequested = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

bool ScalableTabWidget::event(QEvent* event)
{
    // Posted by us for added tabs, or by the bar when its size hint changed.
    if (event->type() == QEvent::LayoutRequest)
        layoutChildren();
    return QWidget::event(event);
}

void ScalableTabWidget::layoutChildren()
{
    m_layoutRequested = false;
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    m_bar->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this));
    m_pageArea->setGeometry(style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this));
    if (m_shown)
        m_shown->setGeometry(m_pageArea->rect());
    update();
}

void ScalableTabWidget::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.rect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void ScalableTabWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void ScalableTabWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutChildren();
}

void ScalableTabWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        layoutChildren();
}

void ScalableTabWidget::keyPressEvent(QKeyEvent* event)
{
    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs, as in a QTabWidget.
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && count() > 1
        && event->modifiers() & Qt::ControlModifier) {
        const int step = (event->key() == Qt::Key_Backtab || event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
        setCurrentIndex((currentIndex() + step + count()) % count());
        if (!QApplication::focusWidget())
            m_bar->setFocus();
        return;
    }
    event->ignore();
}

QSize ScalableTabWidget::sizeHint() const
{
    // The pages are all alike: the current one stands for them, so a hint
    // does not visit thousands of pages.
    const QWidget* page = currentWidget();
    const QSize pageHint = page ? page->sizeHint() : QSize();
    const QSize barHint = m_bar->count() > 0 ? m_bar->sizeHint().boundedTo(QSize(200, 200)) : QSize();
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.state = QStyle::State_None;
    const QSize size(qMax(pageHint.width(), barHint.width()), pageHint.height() + barHint.height());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

QSize ScalableTabWidget::minimumSizeHint() const
{
    const QWidget* page = currentWidget();
    const QSize pageHint = page ? page->minimumSizeHint() : QSize();
    const QSize barHint = m_bar->minimumSizeHint();
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.state = QStyle::State_None;
    const QSize size(qMax(pageHint.width(), barHint.width()), pageHint.height() + barHint.height());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}
