#pragma once

#include <QImage>
#include <QString>

// A picture as the card shows it.
struct Picture {
    Picture() = default;
    Picture(QImage image, bool transparent)
        : image(std::move(image))
        , transparent(transparent)
    {
    }

    QImage image;             // ARGB32 premultiplied where it has transparency
    bool transparent = false; // whether it is drawn transparently
    // Set when the picture is shown only in part (a metafile that asked for
    // more drawing than a card picture may take): the message for the error
    // report, naming the file and why.
    QString incomplete;
};

// Reads the clip art pictures cards show. Clip art comes from a shared
// directory anyone can write to, so every reader refuses damaged files and
// pictures too large to hold with an OrvaError instead of crashing or running
// out of memory.
namespace PictureLoader {

// The largest picture file read. Clip art is rarely above a few megabytes;
// a photograph from a camera stays well below this.
constexpr qint64 MaxFileSize = 256 * 1024 * 1024;

// Loads by the file name's extension, whatever its letter case: bmp, ico,
// jpg/jpeg, gif, emf/wmf. A BMP is drawn with the colour of its bottom-left
// pixel transparent; icons and metafiles keep their own transparency; a GIF
// is transparent where its first frame says so and outside that frame.
// fitWithin, when given, is the largest size the picture will be shown at: a
// JPEG is then decoded no larger than needed to fill it (never smaller), and
// a metafile is drawn at no more than that size. Only a regular file (links
// resolved) of at most MaxFileSize bytes is read; Qt resource paths (":/...")
// are the program's own and read as they are.
Picture load(const QString& path, QSize fitWithin = QSize());

// The same, reading the file only if, once links are resolved, it lies
// inside the directory confineTo (checked on the file opened, so a link
// swapped in meanwhile does not get past): for the ClipArt directory, whose
// pictures must not lead anywhere else.
Picture load(const QString& path, QSize fitWithin, const QString& confineTo);

} // namespace PictureLoader
