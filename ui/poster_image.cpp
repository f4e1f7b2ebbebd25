#include "ui/poster_image.h"

#include "net/download.h"
#include "ui/ui_thread.h"

#include <QBuffer>
#include <QImageReader>

namespace pelizo {

QImage decodeScaledImage(const QByteArray& bytes, QSize size)
{
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    QByteArray data(bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    // A hostile image must not take the memory: posters are small.
    reader.setAllocationLimit(64);
    // Readers that can decode at a smaller size (JPEG) do; the others decode
    // and then scale smoothly.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

Poster downloadPoster(const std::string& url, QSize size)
{
    return runWhileRepainting<Poster>([url, size] {
        Poster poster;
        poster.bytes = QByteArray::fromStdString(downloadBytes(url));
        poster.image = decodeScaledImage(poster.bytes, size);
        return poster;
    });
}

} // namespace pelizo
