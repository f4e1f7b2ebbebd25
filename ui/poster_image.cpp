/*
 * Makes posters from downloaded bytes. imageFormatOf names the format from the leading bytes, and
 * decodeScaledImage decodes with that format, stretches the image to the asked size and converts
 * it. downloadPoster runs the download and the decode together through runWhileRepainting, keeping
 * the raw bytes beside the image.
 */
#include "ui/poster_image.h"

#include "net/download.h"
#include "ui/ui_thread.h"

#include <QBuffer>
#include <QImageReader>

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
    // Signatures are tried in table order and the first that begins the data wins; data shorter
    // than every signature matches none.
    for (const auto& known : kSignatures)
        if (bytes.startsWith(QByteArrayView(known.signature, known.length)))
            return known.format;
    return {};
}

QImage decodeScaledImage(const QByteArray& bytes, QSize size)
{
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    // QBuffer needs a non-const QByteArray pointer, so the const input is copied into a local it
    // can wrap.
    QByteArray data(bytes);
    QBuffer buffer(&data);
    const QByteArray format = imageFormatOf(bytes);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
    // A hostile image must not take the memory: posters are small.
    reader.setAllocationLimit(64);
    // Readers that can decode at a smaller size (JPEG) do; the others decode
    // and then scale smoothly.
    reader.setScaledSize(size);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that ignored the scaled size returns the natural size; this stretch, ignoring
    // aspect ratio, makes the result exactly `size` either way.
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
