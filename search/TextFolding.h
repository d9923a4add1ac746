#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// The form text takes for finding: letters in lower case (full case
// folding, so "ß" is "ss"), without accents ("é" is "e"), compatibility
// forms spelt out ("ﬁ" is "fi", full-width letters are the usual ones), and
// every character that is neither a letter nor a digit a space. A query and
// the text it is matched against are folded alike, so "Café-Bar" finds
// "cafe bar" and the other way round.
namespace TextFolding {

// The folded text. When origins is given it receives, for every folded
// character, the position in text of the character it came from.
QString fold(QStringView text, QList<qsizetype>* origins = nullptr);

// The folded text as UTF-8, the form the index scans.
QByteArray foldToUtf8(QStringView text);

// The query's words, folded, in the order typed; empty words dropped.
QStringList queryWords(QStringView query);

// Whether a match may begin at a character of this script anywhere in a
// word: Chinese, Japanese and Thai, among others, put no spaces between
// words, so every character of them may start one.
bool isWordlessScript(char32_t codePoint);

// Where a folded word matches the text as the start of a word, as a range
// of text: start and length, or start -1 when it does not. Searches from
// position from of text onwards.
struct Match {
    qsizetype start = -1;
    qsizetype length = 0;
};
Match findWordStart(QStringView text, QStringView foldedWord, qsizetype from = 0);

} // namespace TextFolding
