#include "widgets/poster_image.h"

#include "net/download.h"
#include "widgets/picture_box.h"
#include "widgets/ui_thread.h"

#include <QBuffer>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

namespace pelizo {

QByteArray imageFormatOf(const QByteArray& bytes)
{
    static const struct {
        const char* signature;
        qsizetype length;
        const char* format;
    } kSignatures[] = {{"\x89PNG\r\n\x1a\n", 8, "png"},
                       {"\xff\xd8\xff", 3, "jpeg"},
                       {"GIF87a", 6, "gif"},
                       {"GIF89a", 6, "gif"},
                       {"BM", 2, "bmp"}};
    for (const auto& known : kSignatures)
        if (bytes.startsWith(QByteArrayView(known.signature, known.length)))
            return known.format;
    return {};
}

QImage readPicture(const QByteArray& bytes, QSize scaledTo)
{
    if (bytes.isEmpty())
        return {};
    QByteArray data(bytes);
    QBuffer buffer(&data);
    const QByteArray format = imageFormatOf(bytes);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    // The size the header declares, read before any decoding: a decoder
    // holds memory for the whole declared picture (a progressive JPEG six
    // bytes a pixel) whatever size it is asked to scale to, and a small file
    // may declare a huge one.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide
        || qint64(declared.width()) * declared.height() > kMaxPicturePixels)
        return {};
    // A second guard on what comes out, should a header understate it.
    reader.setAllocationLimit(64);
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

void decodeLater(PictureBox* box, std::function<QByteArray()> fetch)
{
    const unsigned request = box->beginRequest();
    const QSize size = box->size();
    box->setPicture({});
    QPointer<PictureBox> target(box);
    startWorker([target, request, size, fetch = std::move(fetch)] {
        Poster poster;
        poster.bytes = fetch();
        poster.image = decodeScaledImage(poster.bytes, size);
        postToUi([target, request, poster = std::move(poster)]() mutable {
            if (target && target->isLatestRequest(request))
                target->setPoster(std::move(poster));
        });
    });
}

} // namespace

void showPosterLater(PictureBox* box, const std::string& url)
{
    decodeLater(box, [url] { return QByteArray::fromStdString(downloadBytes(url)); });
}

void showPictureLater(PictureBox* box, const QByteArray& bytes)
{
    decodeLater(box, [bytes] { return bytes; });
}

void showListIconLater(QTreeWidgetItem* item, QTreeWidget* list, const std::string& url)
{
    QPointer<QTreeWidget> guard(list);
    const QSize size = list->iconSize();
    // The item is found again by its place: rows may have been rebuilt meanwhile.
    const int row = list->indexOfTopLevelItem(item);
    const QString title = item->text(0);
    startWorker([guard, size, row, title, url] {
        QImage icon = decodeScaledImage(QByteArray::fromStdString(downloadBytes(url)), size);
        if (icon.isNull())
            return;
        postToUi([guard, row, title, icon = std::move(icon)] {
            QTreeWidgetItem* target = guard ? guard->topLevelItem(row) : nullptr;
            if (target && target->text(0) == title)
                target->setIcon(0, QIcon(QPixmap::fromImage(icon)));
        });
    });
}

} // namespace pelizo
