// Posters decoded and scaled off the user-interface thread: QImage may be
// made on any thread, QPixmap only on the one that owns the windows.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace pelizo {

// The format the first bytes of a picture announce ("png", "jpeg", "gif",
// "bmp"), or empty. A reader told the format, and not to guess it, goes
// straight to that format's decoder instead of loading every image plugin to
// ask each whether it knows the bytes.
QByteArray imageFormatOf(const QByteArray& bytes);

// The largest picture read at all: far above any poster, far below what a
// decoder could be made to hold. A header that declares more is refused
// before decoding starts.
constexpr int kMaxPictureSide = 8192;
constexpr qint64 kMaxPicturePixels = 4096 * 2048;

// The picture in `bytes`, decoded at `scaledTo` when the format can (an empty
// size: as it is); a null image when the bytes hold no picture or declare one
// beyond the bounds above.
QImage readPicture(const QByteArray& bytes, QSize scaledTo = {});

// The picture in `bytes` stretched to exactly `size`, in a format the screen
// takes without converting; a null image when the bytes hold no picture (or
// one too large to be a poster).
QImage decodeScaledImage(const QByteArray& bytes, QSize size);

struct Poster {
    QByteArray bytes;
    QImage image; // scaled as asked
};

class PictureBox;

// For the user-interface thread: empties `box`, then downloads (from `url`)
// or takes `bytes`, and decodes the poster at the box's size on a worker.
// The poster shows when it is ready, unless the box is gone or a later
// request for it came first; a picture that fails leaves the box empty.
void showPosterLater(PictureBox* box, const std::string& url);
void showPictureLater(PictureBox* box, const QByteArray& bytes);

// Downloads the poster at `url` and shows it, at the list's icon size, as
// column 0's icon of `item` (if the list, and the item, are still there).
void showListIconLater(QTreeWidgetItem* item, QTreeWidget* list, const std::string& url);

} // namespace pelizo
