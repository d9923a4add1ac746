/*
 * Draws a horizontal row of tabs through the style, keeping each tab's left edge and width only
 * for a measured prefix of the list. That prefix grows on demand and is cut back when a text, the
 * font or the style changes. Adding tabs measures nothing; while the bar is shown, additions post
 * one coalesced layout request. Layout shows two scroll buttons once the measured row passes the
 * widget's width, and a pixel scroll offset (row coordinates minus widget coordinates) is moved by
 * makeVisible, the buttons and touch pads. Painting and hit tests measure only as far as the
 * visible part reaches, and find tabs by binary search over the measured prefix.
 */
#include "app/ScalableTabBar.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QToolButton>
#include <QWheelEvent>

ScalableTabBar::ScalableTabBar(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Needed so mouseMoveEvent arrives without a pressed button and the hover highlight follows
    // the pointer.
    setMouseTracking(true);

    // Builds one scroll button: hidden until layoutScrollButtons finds the row overflows,
    // auto-repeating so a held button keeps calling its scroll slot, and never taking focus from
    // the bar.
    auto makeButton = [this](const char* name, Qt::ArrowType arrow, const QString& accessibleName,
                             void (ScalableTabBar::*scroll)()) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(accessibleName);
        button->hide();
        connect(button, &QToolButton::clicked, this, scroll);
        return button;
    };
    m_leftButton = makeButton("ScrollLeftButton", Qt::LeftArrow, tr("Scroll Left"), &ScalableTabBar::scrollLeft);
    m_rightButton = makeButton("ScrollRightButton", Qt::RightArrow, tr("Scroll Right"), &ScalableTabBar::scrollRight);
}

ScalableTabBar::~ScalableTabBar() = default;

int ScalableTabBar::addTab(const QString& text)
{
    m_tabs.append(Tab{text});
    const int index = count() - 1;
    // The first tab added to an empty bar becomes current at once and is announced; later tabs
    // leave the current one alone.
    if (m_current < 0) {
        m_current = index;
        emit currentChanged(index);
    }
    // Nothing is measured here: a bar that is filled with thousands of tabs
    // before it is shown measures only those it shows.
    if (isVisible())
        requestRelayout(); // once for a run of tabs added while shown
    return index;
}

void ScalableTabBar::removeTab(int index)
{
    if (index < 0 || index >= count())
        return;
    m_tabs.removeAt(index);
    // Every tab from index on now has a new left edge, so their measures are dropped; earlier ones
    // stay valid.
    forgetMeasuresFrom(index);
    // Hover and press are indices that may now name a different tab, so both are cleared.
    m_hover = -1;
    m_pressed = -1;
    if (m_tabs.isEmpty()) {
        m_current = -1;
        m_scrollOffset = 0;
        emit currentChanged(-1);
    } else if (index < m_current) {
        // The same tab stays current; its index changed, which is told as
        // QTabBar tells it.
        --m_current;
        emit currentChanged(m_current);
    } else if (index == m_current) {
        // Cleared first so setCurrentIndex does not return early on an unchanged index. Example:
        // removing current tab 4 of five leaves four tabs, and qMin(4, 3) selects tab 3; removing
        // current tab 1 selects the tab that slid into index 1.
        m_current = -1;
        setCurrentIndex(qMin(index, count() - 1)); // the tab to the right, as QTabBar does
    }
    relayout();
}

QString ScalableTabBar::tabText(int index) const
{
    return index >= 0 && index < count() ? m_tabs[index].text : QString();
}

void ScalableTabBar::setTabText(int index, const QString& text)
{
    // An unchanged text keeps the measures and skips the relayout.
    if (index < 0 || index >= count() || m_tabs[index].text == text)
        return;
    m_tabs[index].text = text;
    // The new text changes this tab's width and so every later left edge.
    forgetMeasuresFrom(index);
    relayout();
}

void ScalableTabBar::requestRelayout()
{
    // The flag coalesces requests: one posted event for any number of calls before it is
    // delivered.
    if (!m_relayoutRequested) {
        m_relayoutRequested = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

bool ScalableTabBar::event(QEvent* event)
{
    // Only a request this bar posted (flag still set) is handled here; relayout clears the flag,
    // so any other layout request falls through to QWidget.
    if (event->type() == QEvent::LayoutRequest && m_relayoutRequested) {
        relayout();
        return true;
    }
    return QWidget::event(event);
}

void ScalableTabBar::relayout()
{
    // Cleared first, so tabs added after this pass post a fresh event.
    m_relayoutRequested = false;
    // Order matters: the buttons decide the scroll area that makeVisible clamps against, and
    // updateGeometry then tells the parent layout the size hint may have changed.
    layoutScrollButtons();
    makeVisible(m_current);
    updateGeometry();
    update();
}

void ScalableTabBar::setCurrentIndex(int index)
{
    // Out-of-range and unchanged indices are ignored, so no signal is emitted for them.
    if (index < 0 || index >= count() || index == m_current)
        return;
    m_current = index;
    // The new current tab is scrolled into view before the signal goes out.
    makeVisible(index);
    update();
    emit currentChanged(index);
}

// Measuring

int ScalableTabBar::tabHeight() const
{
    // Cached; -1 means unknown (after construction or a font or style change). All tabs share one
    // height, computed without text.
    if (m_tabHeight < 0) {
        QStyleOptionTab option;
        option.initFrom(this);
        option.shape = QTabBar::RoundedNorth;
        const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
        m_tabHeight = style()->sizeFromContents(QStyle::CT_TabBarTab, &option,
                                                 QSize(0, fontMetrics().height() + vspace), this).height();
    }
    return m_tabHeight;
}

int ScalableTabBar::tabWidth(const QString& text) const
{
    // What QTabBar asks of the style for a tab without icon or buttons.
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.text = text;
    option.features |= QStyleOptionTab::HasFrame;
    const int hspace = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
    const int vspace = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
    // Caption width with mnemonics shown, plus the style's horizontal padding; the style then adds
    // its frame. Nothing is cached here: measureUpTo stores the result in the tab.
    const QSize contents(fontMetrics().size(Qt::TextShowMnemonic, text).width() + hspace,
                         fontMetrics().height() + vspace);
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this).width();
}

void ScalableTabBar::measureUpTo(int index) const
{
    // Extends the measured prefix one tab at a time, each left edge being the previous tab's left
    // plus width, so measuring tab 5 first measures tabs 0 to 4. Indices at or past count() end
    // the loop.
    for (; m_measured <= index && m_measured < count(); ++m_measured) {
        Tab& tab = m_tabs[m_measured];
        tab.left = m_measured == 0 ? 0 : m_tabs[m_measured - 1].left + m_tabs[m_measured - 1].width;
        tab.width = tabWidth(tab.text);
    }
}

int ScalableTabBar::measureUntil(int x) const
{
    // Stops at the first tab whose right edge passes x, so the result can exceed x. Example:
    // widths 50, 60, 70 and x = 100 measure two tabs and return 110; x = 500 measures all three
    // and returns 180.
    while (m_measured < count() && (m_measured == 0 || m_tabs[m_measured - 1].left + m_tabs[m_measured - 1].width <= x))
        measureUpTo(m_measured);
    // Exclusive right edge of the measured prefix; 0 when nothing is measured.
    return m_measured == 0 ? 0 : m_tabs[m_measured - 1].left + m_tabs[m_measured - 1].width;
}

void ScalableTabBar::forgetMeasuresFrom(int index)
{
    // Only shortens the prefix: an index past m_measured keeps the measures as they are.
    m_measured = qMin(m_measured, index);
}

int ScalableTabBar::preferredWidth(int limit) const
{
    // Can exceed limit by up to one tab's width, since the tab that crosses limit is measured too.
    return measureUntil(limit);
}

QSize ScalableTabBar::sizeHint() const
{
    // No wider than the screen: a row of thousands of tabs is not measured
    // to its end only to say that it does not fit.
    const int screenWidth = screen() ? screen()->geometry().width() : 4096;
    return QSize(preferredWidth(screenWidth), count() > 0 ? tabHeight() : 0);
}

QSize ScalableTabBar::minimumSizeHint() const
{
    // Like QTabBar with scroll buttons: two buttons' width and a bit of a tab.
    if (count() == 0)
        return QSize(0, 0);
    const int button = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, this);
    // Room for both scroll buttons plus 10 pixels of tab.
    return QSize(2 * button + 10, tabHeight());
}

// Geometry and scrolling

bool ScalableTabBar::overflows() const
{
    // True as soon as the measured row passes the width; the row is measured only that far.
    return count() > 0 && measureUntil(width()) > width();
}

int ScalableTabBar::lastTabRight(int beyond) const
{
    // Only whether the row ends before beyond matters to the callers; a row
    // that goes on past it is not measured to its end.
    const int end = measureUntil(beyond);
    // The inclusive last pixel of the row only when the whole row is measured and ends by beyond.
    // Example: a 50, 60, 70 row gives 179 for beyond = 200, but 101 for beyond = 100, since
    // measuring stopped at 110 with a tab left over.
    return m_measured == count() && end <= beyond ? end - 1 : beyond + 1;
}

QRect ScalableTabBar::scrollArea(int index) const
{
    // Where tabs show: the bar less the scroll buttons and, once scrolled,
    // the tear marks at the edges (which QTabBar leaves to the style).
    if (m_leftButton->isHidden())
        return rect();
    // The option carries the current tab's state (or tab 0's), as only the rectangles of buttons
    // and tear marks are asked for.
    QStyleOptionTab option;
    initStyleOption(&option, qMax(0, m_current), false);
    option.rect = rect();
    const QRect leftButton = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    const QRect rightButton = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    const QRect tearLeft = style()->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
    const QRect tearRight = style()->subElementRect(QStyle::SE_TabBarTearIndicatorRight, &option, this);
    // Each button is placed by which half of the bar it starts in: both on the left, both on the
    // right, or one at each end; the tabs get the span the buttons leave.
    const bool leftOnLeft = leftButton.x() < width() / 2;
    const bool rightOnLeft = rightButton.x() < width() / 2;
    int leftEdge = 0;
    int rightEdge = width();
    if (leftOnLeft && rightOnLeft) {
        leftEdge = rightButton.right() + 1;
    } else if (!leftOnLeft && !rightOnLeft) {
        rightEdge = leftButton.left();
    } else {
        leftEdge = leftButton.right() + 1;
        rightEdge = rightButton.left();
    }
    // -m_scrollOffset is where the row starts in widget coordinates; a left tear mark is reserved
    // only when the row does not start exactly at the area's edge and the tab to show is not the
    // first.
    if (index != 0 && leftEdge != -m_scrollOffset && !tearLeft.isNull())
        leftEdge = tearLeft.right() + 1;
    // Likewise on the right: room for a tear mark unless the tab to show is the last or the row
    // ends exactly at the area's right edge.
    if (index != count() - 1 && !tearRight.isNull()
        && rightEdge != lastTabRight(m_scrollOffset + rightEdge + 1) + 1 - m_scrollOffset)
        rightEdge = tearRight.left();
    return QRect(leftEdge, 0, rightEdge - leftEdge, height());
}

QRect ScalableTabBar::tabRect(int index) const
{
    if (index < 0 || index >= count())
        return QRect();
    // Asking for a far tab measures every tab before it.
    measureUpTo(index);
    const Tab& tab = m_tabs[index];
    return QRect(tab.left - m_scrollOffset, 0, tab.width, height());
}

int ScalableTabBar::tabAt(const QPoint& position) const
{
    if (!rect().contains(position))
        return -1;
    // A point on a visible scroll button hits no tab, even where a tab is painted beneath.
    for (const QToolButton* button : {m_leftButton, m_rightButton})
        if (!button->isHidden() && button->geometry().contains(position))
            return -1;
    return tabAtOffset(position.x() + m_scrollOffset);
}

int ScalableTabBar::tabAtOffset(int x) const
{
    // Positions left of the row's start hit nothing, including the gap before the first tab when
    // the scroll offset is negative.
    if (x < 0)
        return -1;
    // Measures just past x, so the tab at x, if any, lies in the searched prefix; x past the whole
    // row gives -1.
    measureUntil(x);
    // Tabs are in order of their left edge: a binary search finds the one at x.
    int low = 0;
    int high = m_measured - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const Tab& tab = m_tabs[middle];
        if (x < tab.left)
            high = middle - 1;
        else if (x >= tab.left + tab.width)
            low = middle + 1;
        else
            return middle;
    }
    return -1;
}

void ScalableTabBar::layoutScrollButtons()
{
    // Without overflow the row starts at the left edge again.
    if (!overflows()) {
        m_leftButton->hide();
        m_rightButton->hide();
        m_scrollOffset = 0;
        return;
    }
    QStyleOption option;
    option.initFrom(this);
    QRect left = style()->subElementRect(QStyle::SE_TabBarScrollLeftButton, &option, this);
    QRect right = style()->subElementRect(QStyle::SE_TabBarScrollRightButton, &option, this);
    // Any room the style gives beyond a button's width is a margin on the tabs' side.
    const int buttonWidth = style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, &option, this);
    left.setWidth(buttonWidth);
    // The left button keeps its left edge and the right one its right edge. Example: a right
    // rectangle spanning 300..339 with a button width of 16 becomes 324..339.
    right.setX(right.right() + 1 - buttonWidth);
    right.setWidth(buttonWidth);
    m_leftButton->setGeometry(left);
    m_rightButton->setGeometry(right);
    // Only on the hidden-to-shown change: left starts disabled, right enabled; the makeVisible
    // that follows in relayout and resizeEvent then sets both from the offset.
    if (m_leftButton->isHidden()) {
        m_leftButton->setEnabled(false);
        m_rightButton->setEnabled(true);
        m_leftButton->show();
        m_rightButton->show();
    }
}

void ScalableTabBar::makeVisible(int index)
{
    if (index < 0 || index >= count())
        return;
    measureUpTo(index);
    // Positions here are in row coordinates; tabEnd is inclusive.
    const int tabStart = m_tabs[index].left;
    const int tabEnd = tabStart + m_tabs[index].width - 1;
    // lastEnd is the row's last pixel if the row ends within the current view or just past this
    // tab, else some value past that reach.
    const int lastEnd = lastTabRight(qMax(m_scrollOffset + width(), tabEnd + 1) + 2);
    const QRect area = scrollArea(index);
    const QRect wholeArea = scrollArea(0);
    // Taking at least 1 makes a tab at 0 always take the first branch below, which aligns the
    // row's start with the area's left edge, even when that makes the offset negative.
    const int shownStart = qMax(1, area.left() + m_scrollOffset);
    const int shownEnd = qMin(lastEnd - 1, area.right() + m_scrollOffset);
    const int before = m_scrollOffset;

    // In order: a tab cut on the left is aligned to the area's left edge; a tab cut on the right
    // is aligned to its right edge; a fully shown tab with empty room after the last tab pulls the
    // row back; and a row no wider than the bar returns to offset 0.
    if (tabStart < shownStart)
        m_scrollOffset = tabStart - area.left();
    else if (tabEnd > shownEnd)
        m_scrollOffset = qMax(0, tabEnd - area.right());
    else if (m_scrollOffset + wholeArea.width() > lastEnd + 1)
        m_scrollOffset = qMax(0, lastEnd - wholeArea.width() + 1); // no empty room after the last tab
    else if (width() >= lastEnd)
        m_scrollOffset = 0;

    // Left scrolling is possible while the row starts left of the area, right scrolling while the
    // last tab ends right of it.
    m_leftButton->setEnabled(m_scrollOffset > -area.left());
    m_rightButton->setEnabled(m_scrollOffset < lastEnd - area.right());
    if (before != m_scrollOffset)
        update();
}

void ScalableTabBar::scrollLeft()
{
    // The last tab that starts left of the shown part comes into view.
    const int x = scrollArea(0).left() + m_scrollOffset;
    const int at = tabAtOffset(x);
    // The tab under x if x cuts it, otherwise the one before; past every measured tab, the last
    // measured one. Example: tabs at 0, 50 and 110 with x = 110 pick tab 1.
    const int index = at >= 0 && m_tabs[at].left < x ? at : (at >= 0 ? at : m_measured) - 1;
    if (index >= 0)
        makeVisible(index);
}

void ScalableTabBar::scrollRight()
{
    // The first tab that ends right of the shown part (and does not start
    // left of it) comes into view.
    const int right = scrollArea(0).right() + m_scrollOffset;
    // Walks forward from the tab under right (tab 0 if none), measuring as it goes, and shows the
    // first tab that ends past right and starts right of the bar's left edge in row coordinates.
    for (int i = qMax(0, tabAtOffset(right)); i < count(); ++i) {
        measureUpTo(i);
        if (m_tabs[i].left + m_tabs[i].width - 1 > right && m_tabs[i].left > m_scrollOffset) {
            makeVisible(i);
            return;
        }
    }
}

// Painting

void ScalableTabBar::initStyleOption(QStyleOptionTab* option, int index, bool withRect) const
{
    option->initFrom(this);
    // Focus and hover from initFrom are widget-wide; they are cleared and set again below only for
    // the current and the hovered tab.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    // Passing false skips tabRect, which measures up to index; the text is read unchecked, so
    // index must name an existing tab.
    if (withRect)
        option->rect = tabRect(index);
    option->row = 0;
    option->shape = QTabBar::RoundedNorth;
    option->text = m_tabs[index].text;
    option->tabIndex = index;
    option->features |= QStyleOptionTab::HasFrame;
    option->documentMode = false;
    if (index == m_pressed)
        option->state |= QStyle::State_Sunken;
    if (index == m_current) {
        option->state |= QStyle::State_Selected;
        if (hasFocus())
            option->state |= QStyle::State_HasFocus;
    }
    if (isActiveWindow())
        option->state |= QStyle::State_Active;
    if (index == m_hover)
        option->state |= QStyle::State_MouseOver;
    // Tells the style which neighbour is selected, so it can draw the joins between tabs.
    if (index > 0 && index - 1 == m_current)
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (index + 1 < count() && index + 1 == m_current)
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;
    const bool first = index == 0;
    const bool last = index == count() - 1;
    option->position = first && last ? QStyleOptionTab::OnlyOneTab
                       : first      ? QStyleOptionTab::Beginning
                       : last       ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
}

void ScalableTabBar::paintEvent(QPaintEvent*)
{
    if (count() == 0)
        return;
    QStylePainter painter(this);
    const bool scrolling = !m_leftButton->isHidden();
    if (scrolling) {
        // The buttons need not cover their whole rectangle: no tab shows through.
        QRegion clip(rect());
        clip -= m_leftButton->geometry();
        clip -= m_rightButton->geometry();
        painter.setClipRegion(clip);
    }

    // Only the tabs in view are drawn (and measured); the current one last,
    // so that it lies over its neighbours as the style expects.
    const int firstShown = qMax(0, tabAtOffset(m_scrollOffset));
    for (int i = firstShown; i < count(); ++i) {
        // Tabs are in row order, so the first one starting past the right edge ends the loop and
        // the measuring.
        if (tabRect(i).left() > width())
            break;
        if (i == m_current)
            continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    // The current tab is drawn only if it lies in view.
    if (m_current >= 0 && tabRect(m_current).intersects(rect())) {
        QStyleOptionTab option;
        initStyleOption(&option, m_current);
        painter.drawControl(QStyle::CE_TabBarTab, option);
    }
    if (!scrolling)
        return;

    // Tear marks where tabs run on past either edge.
    const QRect area = scrollArea(0);
    // The left tear belongs to the first shown tab if the area's left edge cuts it, else to the
    // tab before; -1 when that tab is tab 0 and uncut, so no mark.
    const int cutLeft = m_tabs[firstShown].left < area.left() + m_scrollOffset ? firstShown : firstShown - 1;
    if (cutLeft >= 0) {
        QStyleOptionTab option;
        initStyleOption(&option, cutLeft);
        option.rect = rect();
        option.rect = style()->subElementRect(QStyle::SE_TabBarTearIndicatorLeft, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorTabTearLeft, option);
    }
    // A right tear when the row runs past the area's last pixel; the row is measured only one
    // pixel beyond it.
    if (lastTabRight(area.right() + m_scrollOffset + 1) > area.right() + m_scrollOffset) {
        QStyleOptionTab option;
        initStyleOption(&option, count() - 1, false);
        option.rect = rect();
        option.rect = style()->subElementRect(QStyle::SE_TabBarTearIndicatorRight, &option, this);
        painter.drawPrimitive(QStyle::PE_IndicatorTabTearRight, option);
    }
}

void ScalableTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A tab widget lays its bar out afresh when it is resized: the row
    // starts from its beginning and scrolls only as far as the current tab needs.
    m_scrollOffset = 0;
    // Buttons first: makeVisible clamps against the area they leave.
    layoutScrollButtons();
    makeVisible(m_current);
}

void ScalableTabBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // The cached height and every width depend on font and style, so all measures are dropped.
        m_tabHeight = -1;
        forgetMeasuresFrom(0);
        relayout();
    }
    QWidget::changeEvent(event);
}

// Input

void ScalableTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Kept for the sunken look and for the release test.
    m_pressed = tabAt(event->position().toPoint());
    if (m_pressed < 0) {
        event->ignore();
        return;
    }
    // Styles that select on press do so here; the others select in mouseReleaseEvent.
    if (style()->styleHint(QStyle::SH_TabBar_SelectMouseType, nullptr, this) == QEvent::MouseButtonPress)
        setCurrentIndex(m_pressed);
    update();
}

void ScalableTabBar::mouseMoveEvent(QMouseEvent* event)
{
    const int hover = tabAt(event->position().toPoint());
    if (hover != m_hover) {
        m_hover = hover;
        update();
    }
    QWidget::mouseMoveEvent(event);
}

void ScalableTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const int pressed = m_pressed;
    m_pressed = -1;
    // Selects only when released over the pressed tab and the style selects on release; releasing
    // elsewhere cancels.
    if (pressed >= 0 && tabAt(event->position().toPoint()) == pressed
        && style()->styleHint(QStyle::SH_TabBar_SelectMouseType, nullptr, this) == QEvent::MouseButtonRelease)
        setCurrentIndex(pressed);
    update();
}

void ScalableTabBar::leaveEvent(QEvent* event)
{
    if (m_hover >= 0) {
        m_hover = -1;
        update();
    }
    QWidget::leaveEvent(event);
}

void ScalableTabBar::selectByStep(int step)
{
    // No wrapping: a step past either end does nothing.
    const int target = m_current + step;
    if (target >= 0 && target < count())
        setCurrentIndex(target);
}

void ScalableTabBar::wheelEvent(QWheelEvent* event)
{
    if (!style()->styleHint(QStyle::SH_TabBar_AllowWheelScrolling, nullptr, this)) {
        QWidget::wheelEvent(event);
        return;
    }
    // Devices with pixel deltas scroll the row; only mostly horizontal gestures count.
    if (event->device()->capabilities().testFlag(QInputDevice::Capability::PixelScroll)) {
        // A touch pad scrolls the row; it does not change the flipchart.
        const QPoint pixels = event->pixelDelta();
        const int delta = qAbs(pixels.x()) >= qAbs(pixels.y()) ? pixels.x() : 0;
        if (delta != 0 && overflows()) {
            const QRect area = scrollArea(count() - 1);
            // A beyond of half QWIDGETSIZE_MAX measures the whole row, giving the largest offset
            // that brings the last tab to the area's right edge.
            const int maximum = qMax(0, lastTabRight(QWIDGETSIZE_MAX / 2) - area.right());
            const int before = m_scrollOffset;
            // Moving right on the pad lowers the offset, clamped between 0 and the maximum.
            m_scrollOffset = qBound(0, m_scrollOffset - delta, maximum);
            m_leftButton->setEnabled(m_scrollOffset > -area.left());
            m_rightButton->setEnabled(maximum > m_scrollOffset);
            // An event that moved nothing goes on to QWidget, which passes it to the parent.
            if (before != m_scrollOffset) {
                update();
                event->accept();
                return;
            }
        }
    } else {
        // A wheel turns the tabs one notch at a time, as QTabBar does.
        m_wheelAngle += event->angleDelta();
        // Deltas add up across events until one axis reaches a full step. Example: two events of
        // 60 make 120, one step, and up or left selects the previous tab; the sum is reset only
        // once a step is taken.
        const int xSteps = m_wheelAngle.x() / QWheelEvent::DefaultDeltasPerStep;
        const int ySteps = m_wheelAngle.y() / QWheelEvent::DefaultDeltasPerStep;
        int step = 0;
        if (xSteps > 0 || ySteps > 0)
            step = -1;
        else if (xSteps < 0 || ySteps < 0)
            step = 1;
        if (step != 0) {
            m_wheelAngle = QPoint();
            const int before = m_current;
            selectByStep(step);
            // Accepted only when the current tab changed; at either end the event goes on to
            // QWidget.
            if (m_current != before) {
                event->accept();
                return;
            }
        }
    }
    QWidget::wheelEvent(event);
}

void ScalableTabBar::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // In a right-to-left layout the Right key goes back, so arrows follow the row's direction.
        const bool back = event->key() == (isRightToLeft() ? Qt::Key_Right : Qt::Key_Left);
        selectByStep(back ? -1 : 1);
        return;
    }
    // Other keys are ignored and so propagate to the parent widget.
    event->ignore();
}
