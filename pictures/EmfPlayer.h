#pragma once

#include "platform/CodePages.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

class MetafileCanvas;
class MetafileReader;
class MetafileWork;
class QPainter;

// Plays enhanced metafiles. Their header gives the picture's frame in
// hundredths of a millimetre and the size of the device they were made on,
// which together say how device units map onto the frame.
class EmfPlayer {
public:
    static bool isEmf(const QByteArray& bytes);

    // Throws OrvaError when the header is broken.
    explicit EmfPlayer(const QByteArray& bytes);

    QSizeF naturalSize() const { return m_naturalSize; }
    void play(QPainter& painter, const QRectF& target);
    // Plays until the work is spent.
    void play(QPainter& painter, const QRectF& target, MetafileWork& work);

private:
    void record(MetafileCanvas& canvas, quint32 type, MetafileReader& reader);
    void text(MetafileCanvas& canvas, MetafileReader& reader, bool wide);
    void smallText(MetafileCanvas& canvas, MetafileReader& reader);
    void blit(MetafileCanvas& canvas, quint32 type, MetafileReader& reader);

    QByteArray m_bytes;
    qsizetype m_recordsStart = 0;
    QRectF m_frame; // device units
    QSizeF m_naturalSize;
    QSizeF m_unitsPerMillimetre;
    CodePages m_codePages;
};
