#pragma once

#include "flipchart/FlipchartAppearance.h"
#include "flipchart/FlipchartReader.h"
#include "flipchart/OrvaClasses.h"

#include <QList>
#include <QString>

// The card a "card" element describes: its legacy content converted to RTF,
// its saved content set, unchanged and without a window.
TCard cardFromElement(const CardElement& element);

// A flipchart held without any window: what a file says once its elements
// have been applied in order, and what the writer writes. The flipchart frame
// keeps the same state in its controls; the companion tool and the tests use
// this one.
struct FlipchartData {
    QString Title;
    QString Password; // digest; empty for none
    QString Key;
    FlipchartAppearance Appearance;
    QList<TCard> Cards;

    // Applies one element the way the frame does: a card is appended (legacy
    // content converted to RTF), a "flipchart" element replaces the attributes
    // it carries, an "appearance" element its settings.
    void apply(const FlipchartNode& node);

    // Reads a whole file onto a fresh flipchart. Throws FileReadError (an
    // OrvaError) when the file cannot be read, whatever the reason, and
    // XmlParseError when it is not well-formed.
    static FlipchartData readFile(const QString& path);

    // At least one card and a key that matches the file name and title.
    bool isValidFor(const QString& filePath) const;
};
