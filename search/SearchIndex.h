#pragma once

#include "search/IndexedFlipchart.h"
#include "search/SearchHit.h"

#include <QList>
#include <map>
#include <memory>

// The cards of every flipchart, ready to be searched. A flipchart is put in
// (or replaced) whole under a key that orders it among the others: the
// program uses its tab's position, orva-tool the file's position in the
// directory listing.
//
// A card matches when every word of the query begins a word of its title or
// text, ignoring case and accents. Cards whose title holds every word come
// first, then the others; within each group flipcharts and cards keep their
// order.
class SearchIndex {
public:
    static constexpr int DefaultLimit = 200;

    void setFlipchart(int key, std::shared_ptr<const IndexedFlipchart> flipchart);
    void removeFlipchart(int key);
    bool contains(int key) const { return m_flipcharts.count(key) != 0; }
    int flipchartCount() const { return int(m_flipcharts.size()); }

    // The best limit hits for the query; total, when given, receives how
    // many cards match in all.
    QList<SearchHit> find(QStringView query, int limit = DefaultLimit, int* total = nullptr) const;

private:
    std::map<int, std::shared_ptr<const IndexedFlipchart>> m_flipcharts;
};
