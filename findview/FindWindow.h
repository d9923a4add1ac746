#pragma once

#include "search/SearchHit.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

// The small window of "Find...": a line to type into and the cards found,
// listed as the user types. It only shows; the finder behind it searches
// and goes to the cards.
class FindWindow : public QWidget {
    Q_OBJECT

public:
    explicit FindWindow(QWidget* parent);

    QLineEdit* edtFind() const { return m_edtFind; }
    QListWidget* lstResults() const { return m_lstResults; }
    QLabel* lblStatus() const { return m_lblStatus; }

    // Replaces the list; the row that was current stays current when the
    // same card is still found.
    void setResults(const QList<SearchHit>& hits);
    void setStatus(const QString& status);
    int currentRow() const;
    void setCurrentRow(int row);
    // Shows the window, raised, with the query selected for typing over.
    void showForTyping();

signals:
    void queryChanged(const QString& query);
    // Enter, or a click on a result.
    void resultActivated(int row);
    void nextRequested();
    void previousRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_edtFind;
    QListWidget* m_lstResults;
    QLabel* m_lblStatus;
    bool m_placed = false;
};
