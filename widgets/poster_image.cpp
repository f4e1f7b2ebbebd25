#include "widgets/poster_image.h"

#include "net/download.h"
#include "widgets/picture_box.h"
#include "widgets/poster_pool.h"
#include "widgets/ui_thread.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <string_view>

namespace pelizo {
namespace {

// What a decoder may allocate for one picture, in MiB: the largest poster at
// eight bytes a pixel (a 16-bit PNG), a guard should a decoder make more of
// a picture than its header said.
constexpr int kAllocationLimitMiB = static_cast<int>(kMaxPicturePixels * 8 / (1024 * 1024));

QByteArray formatName(PosterFormat format)
{
    switch (format) {
    case PosterFormat::Jpeg:
        return "jpeg";
    case PosterFormat::Png:
        return "png";
    case PosterFormat::Gif:
        return "gif";
    case PosterFormat::Bmp:
        return "bmp";
    case PosterFormat::Webp:
        return "webp";
    case PosterFormat::Unknown:
        break;
    }
    return {};
}

PosterHeader headerOf(const QByteArray& bytes)
{
    return readPosterHeader(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

} // namespace

QByteArray imageFormatOf(const QByteArray& bytes) { return formatName(headerOf(bytes).format); }

QImage readPicture(const QByteArray& bytes, QSize scaledTo)
{
    // Counted and measured before a decoder sees the bytes: a decoder cannot
    // be interrupted, holds memory for the whole declared picture whatever
    // size it is asked to scale to, and makes a pass over it for each scan.
    const PosterHeader header = headerOf(bytes);
    if (!posterWithinBounds(header, static_cast<size_t>(bytes.size())))
        return {};
    QByteArray data(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer, formatName(header.format));
    reader.setAutoDetectImageFormat(false);
    // The decoder's own reading of the header is held to the same bounds.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide
        || qint64(declared.width()) * declared.height() > kMaxPicturePixels)
        return {};
    reader.setAllocationLimit(kAllocationLimitMiB);
    // Readers that can decode at a smaller size (JPEG) do; the others decode
    // and then scale smoothly.
    if (!scaledTo.isEmpty())
        reader.setScaledSize(scaledTo);
    return reader.read();
}

QImage decodeScaledImage(const QByteArray& bytes, QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image = readPicture(bytes, size);
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

namespace {

void decodeLater(PictureBox* box, const std::string& url, bool keepShown)
{
    const PosterRequest request = box->beginRequest();
    const QSize size = box->size();
    if (!keepShown)
        box->setPicture({});
    QPointer<PictureBox> target(box);
    runPosterJob(request, [target, request, size, url, keepShown] {
        QImage poster = decodeScaledImage(QByteArray::fromStdString(downloadBytes(url)), size);
        if (request.superseded() || (poster.isNull() && keepShown))
            return;
        postToUi([target, request, poster = std::move(poster)]() mutable {
            if (target && target->isLatestRequest(request))
                target->setReadyImage(std::move(poster));
        });
    });
}

} // namespace

void showPosterLater(PictureBox* box, const std::string& url) { decodeLater(box, url, false); }

void sharpenPosterLater(PictureBox* box, const std::string& url) { decodeLater(box, url, true); }

void showListIconLater(QTreeWidgetItem* item, QTreeWidget* list, const std::string& url, const PosterRequest& request)
{
    QPointer<QTreeWidget> guard(list);
    const QSize size = list->iconSize();
    // The item is found again by its place: rows may have been rebuilt meanwhile.
    const int row = list->indexOfTopLevelItem(item);
    const QString title = item->text(0);
    runPosterJob(request, [guard, size, row, title, url, request] {
        QImage icon = decodeScaledImage(QByteArray::fromStdString(downloadBytes(url)), size);
        if (icon.isNull() || request.superseded())
            return;
        postToUi([guard, row, title, icon = std::move(icon)] {
            QTreeWidgetItem* target = guard ? guard->topLevelItem(row) : nullptr;
            if (target && target->text(0) == title)
                target->setIcon(0, QIcon(QPixmap::fromImage(icon)));
        });
    });
}

} // namespace pelizo
