#include "search/SearchIndexBuilder.h"

#include <QMetaObject>
#include <QThread>

SearchIndexBuilder::SearchIndexBuilder(QObject* parent)
    : QObject(parent)
{
    // One thread: the machine is shared with the user's own work, and the
    // user interface thread must stay free for the first card.
    m_pool.setMaxThreadCount(1);
    m_pool.setThreadPriority(QThread::LowPriority);
}

SearchIndexBuilder::~SearchIndexBuilder()
{
    m_pool.clear();
    m_pool.waitForDone();
}

void SearchIndexBuilder::build(int key, const QString& title,
                               const QList<IndexedFlipchart::CardSource>& cards)
{
    const quint64 generation = ++m_nextGeneration;
    m_generations.insert(key, generation);
    m_pool.start([this, key, generation, title, cards] {
        std::shared_ptr<const IndexedFlipchart> flipchart;
        try {
            flipchart = std::make_shared<const IndexedFlipchart>(title, cards);
        } catch (const std::exception&) {
            return; // out of memory: the flipchart stays unindexed
        }
        // The builder outlives this task (its destructor waits), and an
        // event posted to it is dropped should it be deleted first.
        QMetaObject::invokeMethod(
            this, [this, key, generation, flipchart] { deliver(key, generation, flipchart); },
            Qt::QueuedConnection);
    });
}

void SearchIndexBuilder::forget(int key)
{
    m_generations.remove(key);
}

void SearchIndexBuilder::deliver(int key, quint64 generation, std::shared_ptr<const IndexedFlipchart> flipchart)
{
    const auto newest = m_generations.constFind(key);
    if (newest == m_generations.constEnd() || *newest != generation)
        return; // a newer copy is on its way, or the entry was made otherwise
    m_generations.remove(key);
    emit built(key, std::move(flipchart));
}
