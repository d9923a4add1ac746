#pragma once

#include "search/IndexedFlipchart.h"
#include "search/SearchHit.h"
#include "search/SearchIndex.h"
#include "search/SearchIndexBuilder.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <functional>

class FindWindow;
class QAction;
class QMenu;
class TFrmOrvaMain;
class TframModule;

// "Find..." for the main window: keeps the search index of every flipchart
// current and takes the user from a result to its card.
//
// The index is built on a worker thread once the first card is on the
// screen, from copies of the cards. Every change to a flipchart (an edit, a
// save, a re-read) passes the flipchart's SetModified, which marks it for
// indexing again: soon in the background, and at once before the next query.
class CardFinder : public QObject {
    Q_OBJECT

public:
    // Adds "Find..." to the end of the card list's menu and the keys Ctrl+F,
    // F3 and Shift+F3 to the window.
    CardFinder(TFrmOrvaMain& window, QMenu& menu);
    ~CardFinder() override;

    QAction* mnuFind() const { return m_mnuFind; }
    // Made when first opened.
    FindWindow* findWindow() const;
    const QList<SearchHit>& hits() const { return m_hits; }
    // Every flipchart is in the index and none waits to be indexed again.
    bool indexComplete() const;

    // Opens the find window, with what was typed into the cards indexed.
    void mnuFindClick();
    // Searches and lists the results.
    void find(const QString& query);
    // Goes to the result at row: its flipchart's tab, its card, the match marked.
    void goToHit(int row);
    void findNext();
    void findPrevious();

signals:
    // The whole index is built and current.
    void indexCompleted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startIndexing();
    // Gives every flipchart frame a key of its own, in tab order; frames
    // added since (or gone) are found here.
    void followTabs();
    QList<IndexedFlipchart::CardSource> cardsOf(TframModule& module) const;
    void flipchartChanged(int key);
    void indexChangedInBackground();
    // Indexes the changed flipcharts at once, so that a query sees them.
    void indexChangedNow();
    void flipchartBuilt(int key, std::shared_ptr<const IndexedFlipchart> flipchart);
    void showResults();
    void step(int by);
    void report(const std::function<void()>& command);

    TFrmOrvaMain& m_window;
    QAction* m_mnuFind = nullptr;
    SearchIndex m_index;
    SearchIndexBuilder m_builder;
    bool m_started = false;
    // The key of each flipchart frame in the index. A tab's position is no
    // key: tabs may come and go while the program runs.
    QHash<int, QPointer<TframModule>> m_modules;
    int m_nextKey = 0;
    QSet<int> m_changed;
    QTimer m_changedTimer;  // indexes changed flipcharts after a pause
    QTimer m_refreshTimer;  // lists the results again as the index fills
    QPointer<FindWindow> m_findWindow;
    QString m_query;
    QList<SearchHit> m_hits;
    int m_totalHits = 0;
    int m_current = -1;
};
