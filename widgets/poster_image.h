// Posters decoded and scaled off the user-interface thread: QImage may be
// made on any thread, QPixmap only on the one that owns the windows. Every
// poster the windows show is fetched and decoded in the poster pool
// (poster_pool.h), and only if its file is within the bounds of
// app/poster_file.h.
#pragma once

#include "app/poster_file.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace pelizo {

class PictureBox;
class PosterRequest;

// The format the first bytes of a poster announce ("jpeg", "png", "gif",
// "bmp", "webp"), or empty for any other. A reader told the format, and not
// to guess it, goes straight to that format's decoder instead of loading
// every image plugin to ask each whether it knows the bytes.
QByteArray imageFormatOf(const QByteArray& bytes);

// The picture in `bytes`, decoded at `scaledTo` when the format can (an empty
// size: as it is); a null image when the bytes hold no poster, or one beyond
// the bounds of app/poster_file.h, as its header or its decoder tells.
QImage readPicture(const QByteArray& bytes, QSize scaledTo = {});

// The picture in `bytes` stretched to exactly `size`, in a format the screen
// takes without converting; a null image when the bytes hold no poster.
QImage decodeScaledImage(const QByteArray& bytes, QSize size);

// For the user-interface thread: empties `box`, then downloads the poster at
// `url` and decodes it at the box's size in the poster pool, the box being
// its place. The poster shows when it is ready, unless the box is gone or a
// later request for it came first; a poster that fails leaves the box empty.
void showPosterLater(PictureBox* box, const std::string& url);

// As showPosterLater, but `box` keeps what it shows until the poster is
// there, and keeps it when the poster fails: a tile's small picture shown
// larger until the same poster comes at this size.
void sharpenPosterLater(PictureBox* box, const std::string& url);

// For the user-interface thread: downloads the poster at `url` in the poster
// pool and shows it, at the list's icon size, as column 0's icon of `item`
// (if the list, and the item, are still there). `request` is the list's: a
// later one drops the icons not started yet.
void showListIconLater(QTreeWidgetItem* item, QTreeWidget* list, const std::string& url, const PosterRequest& request);

} // namespace pelizo
