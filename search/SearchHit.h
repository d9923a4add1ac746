#pragma once

#include <QString>

// One card that a query found, with what the results list shows of it.
struct SearchHit {
    int flipchart = -1;       // the flipchart's key in the index (its tab)
    QString flipchartTitle;
    int card = -1;            // position in the flipchart's card list
    QString cardTitle;
    bool inTitle = false;     // the title holds every word of the query
    // Where the card title holds the first word that it holds; -1 if none.
    qsizetype titleMatchStart = -1;
    qsizetype titleMatchLength = 0;
    // The first line of text that holds a word of the query (shortened
    // around the match when long), or the first line when only the title
    // matched; -1 as lineNumber for a card without text.
    int lineNumber = -1;
    QString line;
    qsizetype lineMatchStart = -1; // in line; -1 when the line holds no match
    qsizetype lineMatchLength = 0;
};
