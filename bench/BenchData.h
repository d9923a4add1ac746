#pragma once

#include "flipchart/FlipchartData.h"

#include <QString>

namespace BenchData {

// RTF card text of about the size and shape real cards have: a font and
// colour table, a few formatted paragraphs.
QString cardContent(int cardNumber);

// A valid flipchart of the given number of cards, keyed for fileName.
FlipchartData flipchart(const QString& fileName, const QString& title, int cards);

} // namespace BenchData
