#pragma once

#include <QImage>
#include <QString>

// A picture as the card shows it.
struct Picture {
    QImage image;             // ARGB32 premultiplied where it has transparency
    bool transparent = false; // whether it is drawn transparently
};

// Reads the clip art pictures cards show. Clip art comes from a shared
// directory anyone can write to, so every reader refuses damaged files and
// pictures too large to hold with an OrvaError instead of crashing or running
// out of memory.
namespace PictureLoader {

// Loads by the file name's extension, whatever its letter case: bmp, ico,
// jpg/jpeg, gif, emf/wmf. A BMP is drawn with the colour of its bottom-left
// pixel transparent; icons and metafiles keep their own transparency; a GIF
// is transparent where its first frame says so and outside that frame.
// fitWithin, when given, is the largest size the picture will be shown at: a
// JPEG is then decoded no larger than needed to fill it (never smaller).
Picture load(const QString& path, QSize fitWithin = QSize());

} // namespace PictureLoader
