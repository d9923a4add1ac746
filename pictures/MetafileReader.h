#pragma once

#include <QByteArrayView>
#include <QColor>
#include <QtGlobal>
#include <cstring>

// Reads little-endian fields from one metafile record. Metafiles come from
// anywhere, so a read past the end never touches memory: it yields zero and
// clears ok(), and the caller drops the record once it sees that.
class MetafileReader {
public:
    MetafileReader() = default;
    explicit MetafileReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    bool ok() const { return m_ok; }
    qsizetype position() const { return m_pos; }
    qsizetype size() const { return m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    QByteArrayView bytes() const { return m_bytes; }

    void seek(qsizetype position)
    {
        if (position < 0 || position > m_bytes.size()) {
            m_ok = false;
            m_pos = m_bytes.size();
            return;
        }
        m_pos = position;
    }
    void skip(qint64 count)
    {
        if (count < 0 || count > remaining()) {
            m_ok = false;
            m_pos = m_bytes.size();
            return;
        }
        m_pos += qsizetype(count);
    }

    quint8 u8() { return quint8(read<1>()); }
    quint16 u16() { return quint16(read<2>()); }
    qint16 i16() { return qint16(read<2>()); }
    quint32 u32() { return quint32(read<4>()); }
    qint32 i32() { return qint32(read<4>()); }
    float f32()
    {
        const quint32 bits = u32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // A COLORREF: red, green, blue and a flags byte that picks palette
    // entries, which are read as plain colours here.
    QColor colourRef()
    {
        const quint8 red = u8();
        const quint8 green = u8();
        const quint8 blue = u8();
        u8();
        return QColor(red, green, blue);
    }

    // The next count bytes, or an empty view (and !ok()) when fewer remain.
    QByteArrayView take(qint64 count)
    {
        if (count < 0 || count > remaining()) {
            m_ok = false;
            m_pos = m_bytes.size();
            return {};
        }
        const QByteArrayView view = m_bytes.sliced(m_pos, qsizetype(count));
        m_pos += qsizetype(count);
        return view;
    }

    // Count bytes at an offset from the start, for records that point into themselves.
    QByteArrayView at(qint64 offset, qint64 count) const
    {
        if (offset < 0 || count < 0 || offset > m_bytes.size() || count > m_bytes.size() - offset)
            return {};
        return m_bytes.sliced(qsizetype(offset), qsizetype(count));
    }

    // Whether count items of itemSize bytes each can still be read.
    bool fits(qint64 count, qint64 itemSize) const
    {
        return count >= 0 && itemSize > 0 && count <= remaining() / itemSize;
    }

private:
    template <int N>
    quint32 read()
    {
        if (remaining() < N) {
            m_ok = false;
            m_pos = m_bytes.size();
            return 0;
        }
        quint32 value = 0;
        for (int i = 0; i < N; ++i)
            value |= quint32(quint8(m_bytes[m_pos + i])) << (8 * i);
        m_pos += N;
        return value;
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};
