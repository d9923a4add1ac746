#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

class QStyleOptionTab;
class QToolButton;

// A row of tabs drawn by the style exactly as a QTabBar draws them, but whose
// cost grows with the number of tabs only once: adding a tab measures and
// lays out nothing, and a tab's width is measured the first time the row
// needs it. QTabBar lays out every tab again on each insert, which makes a
// data directory of thousands of flipcharts quadratic to open.
// Horizontal (north) tabs, no icons, no close buttons, no moving: what the
// main window uses.
class ScalableTabBar : public QWidget {
    Q_OBJECT

public:
    explicit ScalableTabBar(QWidget* parent = nullptr);
    ~ScalableTabBar() override;

    int addTab(const QString& text);
    void removeTab(int index);
    int count() const { return int(m_tabs.size()); }

    QString tabText(int index) const;
    void setTabText(int index, const QString& text);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

    // The tab's rectangle in this widget, scrolling included (empty for a
    // tab that does not exist).
    QRect tabRect(int index) const;
    int tabAt(const QPoint& position) const;

    // The width the tabs want, measuring no further than limit: what a tab
    // widget needs to place the bar without measuring thousands of captions.
    int preferredWidth(int limit) const;

    int tabHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Tab {
        QString text;
        int left = 0;   // valid for tabs before m_measured
        int width = 0;  // valid for tabs before m_measured
    };

    // Measures tabs up to and including index (the widths of earlier tabs
    // are kept until a text, the font or the style changes).
    void measureUpTo(int index) const;
    // Measures tabs until they reach x or all are measured; returns the
    // right edge of the last tab measured.
    int measureUntil(int x) const;
    void forgetMeasuresFrom(int index);
    int tabWidth(const QString& text) const;

    // The right edge of the last tab when the row ends at or before beyond;
    // otherwise some value past beyond (the row is not measured further).
    int lastTabRight(int beyond) const;
    int tabAtOffset(int x) const; // x in the row, scrolling not counted
    // The part of the bar that shows tabs: all of it, or what the scroll
    // buttons and tear marks leave when index is to be brought into view.
    QRect scrollArea(int index) const;
    bool overflows() const;
    void relayout();
    void requestRelayout();
    void layoutScrollButtons();
    void makeVisible(int index);
    void scrollLeft();
    void scrollRight();
    void initStyleOption(QStyleOptionTab* option, int index, bool withRect = true) const;
    void selectByStep(int step);

    mutable QList<Tab> m_tabs;
    mutable int m_measured = 0;
    mutable int m_tabHeight = -1;
    int m_current = -1;
    int m_pressed = -1;
    int m_hover = -1;
    int m_scrollOffset = 0;
    bool m_relayoutRequested = false;
    QPoint m_wheelAngle;
    QToolButton* m_leftButton = nullptr;
    QToolButton* m_rightButton = nullptr;
};
