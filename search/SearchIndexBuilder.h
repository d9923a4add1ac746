#pragma once

#include "search/IndexedFlipchart.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>
#include <memory>

// Builds the index entries of flipcharts on a worker thread of low priority,
// one flipchart at a time, so that neither start-up nor the user waits for
// it. The worker sees only its copy of the cards' titles and contents (Qt's
// strings share their data safely between threads), never a window.
class SearchIndexBuilder : public QObject {
    Q_OBJECT

public:
    explicit SearchIndexBuilder(QObject* parent = nullptr);
    // Waits for the flipchart being built; the queued ones are dropped.
    ~SearchIndexBuilder() override;

    // Builds the entry of a flipchart in the background. When the same key
    // is given again before its entry was delivered, only the newest copy
    // is delivered.
    void build(int key, const QString& title, const QList<IndexedFlipchart::CardSource>& cards);
    // Drops what is being built for the key: its entry was made otherwise.
    void forget(int key);
    // Flipcharts given and not delivered yet.
    int pending() const { return int(m_generations.size()); }
    QList<int> pendingKeys() const { return m_generations.keys(); }

signals:
    // On the builder's own thread, in the order the builds finish.
    void built(int key, std::shared_ptr<const IndexedFlipchart> flipchart);

private:
    void deliver(int key, quint64 generation, std::shared_ptr<const IndexedFlipchart> flipchart);

    QThreadPool m_pool;
    // The newest build asked for each key not delivered yet.
    QHash<int, quint64> m_generations;
    quint64 m_nextGeneration = 0;
};
