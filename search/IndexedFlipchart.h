#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// What the index holds of one flipchart: the plain text of every card (RTF
// decoded) and one folded copy of all titles and texts, which a query
// scans. Built once from a copy of the cards, on any thread, and never
// changed afterwards: an edited flipchart gets a new one.
class IndexedFlipchart {
public:
    struct CardSource {
        QString title;
        QString content; // RTF, or plain text, as the card holds it
    };
    // A card that holds every word of a query.
    struct CardMatch {
        int card = -1;
        bool allInTitle = false;
    };

    IndexedFlipchart(const QString& title, const QList<CardSource>& cards);

    const QString& title() const { return m_title; }
    int cardCount() const { return int(m_cardTitles.size()); }
    const QString& cardTitle(int card) const { return m_cardTitles[card]; }
    const QString& cardText(int card) const { return m_cardTexts[card]; }

    // The cards whose title or text holds each word (folded, UTF-8) at the
    // start of a word, in card order. At most 64 words count.
    QList<CardMatch> match(const QList<QByteArray>& words) const;

private:
    struct Span {
        qsizetype titleBegin;
        qsizetype textBegin;
        qsizetype end;
    };
    // Marks the word's bit in the cards that hold it: all cards, or one.
    // anywhere: the word may match inside a word (scripts without spaces).
    void scanAll(const QByteArray& word, bool anywhere, int bit, std::vector<quint64>& titleMasks,
                 std::vector<quint64>& anyMasks) const;
    void scanCard(int card, const QByteArray& word, bool anywhere, int bit, std::vector<quint64>& titleMasks,
                  std::vector<quint64>& anyMasks) const;

    QString m_title;
    QStringList m_cardTitles;
    QStringList m_cardTexts;
    // Per card: folded title, "\n", folded text, "\n". Folded text holds no
    // line break, so a word never matches across a title, a text or a card.
    QByteArray m_folded;
    std::vector<Span> m_spans;
};
