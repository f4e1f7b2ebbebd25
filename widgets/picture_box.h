// A picture box: shows an image decoded from bytes, stretched to its size,
// carries a tag and reports double-clicks.
#pragma once

#include "widgets/poster_image.h"

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <string>

namespace pelizo {

class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // Decodes and shows the image; bytes that are no image leave the box
    // without a picture.
    void setImageBytes(const std::string& bytes);
    void setPicture(const QPixmap& picture);
    // An image already decoded (and usually scaled to the box) by a worker,
    // with the bytes it came from; a null image leaves the box without a
    // picture.
    void setReadyImage(QImage image, const QByteArray& sourceBytes);
    void setPoster(Poster poster) { setReadyImage(std::move(poster.image), poster.bytes); }
    // The bytes of the picture shown, when it came from bytes.
    QByteArray sourceBytes() const { return source_; }
    QPixmap picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // What the box shows while it has no picture (a poster that is still on
    // its way, or failed); the box has no picture all the same.
    void setPlaceholder(const QPixmap& placeholder);
    bool showsPlaceholder() const { return picture_.isNull() && !placeholder_.isNull(); }

    // Numbers the requests for a picture that arrives later, so that only the
    // latest lands.
    unsigned beginRequest() { return ++request_; }
    bool isLatestRequest(unsigned request) const { return request == request_; }

    int tag() const { return property("tag").toInt(); }
    void setTag(int tag) { setProperty("tag", tag); }

    // A sibling with the same place, size and look; the owner connects the
    // template's handlers to it.
    PictureBox* copy() const;

signals:
    // A double-click, or Enter while the box has the focus.
    void doubleClicked(PictureBox* box);
    // An arrow key while the box has the focus: columns and rows to move.
    void stepRequested(PictureBox* box, int columns, int rows);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showScaled();
    QPixmap picture_;
    QPixmap placeholder_;
    QByteArray source_;
    unsigned request_ = 0;
};

} // namespace pelizo
