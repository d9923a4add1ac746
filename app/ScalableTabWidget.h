#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QStyleOptionTabWidgetFrame;
class ScalableTabBar;

// Pages with a tab each, looking and behaving as a QTabWidget with its tabs
// on top, whose cost stays linear in the number of pages (see
// ScalableTabBar). It offers the part of QTabWidget's interface the main
// window uses, under the same names.
class ScalableTabWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScalableTabWidget(QWidget* parent = nullptr);
    ~ScalableTabWidget() override;

    int addTab(QWidget* page, const QString& caption);
    // Takes the page out; it is not deleted (as with QTabWidget).
    void removeTab(int index);
    int count() const;
    QWidget* widget(int index) const;
    int indexOf(const QWidget* page) const;
    QString tabText(int index) const;
    void setTabText(int index, const QString& caption);

    int currentIndex() const;
    QWidget* currentWidget() const;
    void setCurrentIndex(int index);

    ScalableTabBar* tabBar() const { return m_bar; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void initStyleOption(QStyleOptionTabWidgetFrame* option) const;
    void layoutChildren();
    void requestLayout();
    void showPage(int index);
    void focusPage(QWidget* page);

    ScalableTabBar* m_bar = nullptr;
    QWidget* m_pageArea = nullptr; // holds every page; only the current one is shown
    QList<QWidget*> m_pages;       // in tab order
    QPointer<QWidget> m_shown;
    bool m_layoutRequested = false;
};
