// Posters decoded and scaled off the user-interface thread: QImage may be
// made on any thread, QPixmap only on the one that owns the windows.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string>

namespace pelizo {

// The format the first bytes of a picture announce ("png", "jpeg", "gif",
// "bmp"), or empty. A reader told the format, and not to guess it, goes
// straight to that format's decoder instead of loading every image plugin to
// ask each whether it knows the bytes.
QByteArray imageFormatOf(const QByteArray& bytes);

// The picture in `bytes` stretched to exactly `size`, in a format the screen
// takes without converting; a null image when the bytes hold no picture (or
// one too large to be a poster).
QImage decodeScaledImage(const QByteArray& bytes, QSize size);

struct Poster {
    QByteArray bytes;
    QImage image; // scaled as asked
};

// For the user-interface thread: downloads and decodes the poster on a
// worker while the windows keep repainting, and returns it.
Poster downloadPoster(const std::string& url, QSize size);

} // namespace pelizo
