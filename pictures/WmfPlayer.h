#pragma once

#include "platform/CodePages.h"

#include <QByteArray>
#include <QRectF>

class MetafileCanvas;
class MetafileReader;
class MetafileWork;
class QPainter;

// Plays Windows metafiles, with or without the placeable header that gives
// the picture's size. Without it, the size comes from the window the
// metafile sets up before drawing, or else from what it draws.
class WmfPlayer {
public:
    static constexpr quint32 PlaceableKey = 0x9ac6cdd7;

    static bool isWmf(const QByteArray& bytes);

    // Throws OrvaError when the header is broken.
    explicit WmfPlayer(const QByteArray& bytes);

    QSizeF naturalSize() const;
    void play(QPainter& painter, const QRectF& target);
    // Plays until the work is spent.
    void play(QPainter& painter, const QRectF& target, MetafileWork& work);

private:
    void run(MetafileCanvas& canvas);
    void startState(MetafileCanvas& canvas, const QRectF& frame) const;
    void findFrame();
    void record(MetafileCanvas& canvas, quint16 function, MetafileReader& reader,
                qint64 words);
    QString decodeText(MetafileCanvas& canvas, QByteArrayView bytes);

    QByteArray m_bytes;
    qsizetype m_recordsStart = 0;
    QRectF m_frame; // device units
    double m_unitsPerInch = 96;
    CodePages m_codePages;
};
