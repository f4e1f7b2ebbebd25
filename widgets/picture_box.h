// A picture box: shows an image, stretched to its size, carries a tag and
// reports double-clicks.
#pragma once

#include "widgets/poster_pool.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace pelizo {

class PictureBox : public QLabel {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setPicture(const QPixmap& picture);
    // An image already decoded (and usually scaled to the box) by a worker;
    // a null image leaves the box without a picture. The box keeps the
    // picture it shows, never the bytes it came from.
    void setReadyImage(QImage image);
    QPixmap picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // What the box shows while it has no picture (a poster that is still on
    // its way, or failed); the box has no picture all the same.
    void setPlaceholder(const QPixmap& placeholder);
    bool showsPlaceholder() const { return picture_.isNull() && !placeholder_.isNull(); }

    // The box is the place of the posters asked for it (poster_pool.h): only
    // the latest request lands, and the others are dropped unstarted.
    PosterRequest beginRequest() { return posters_.next(); }
    bool isLatestRequest(const PosterRequest& request) const { return posters_.isLatest(request); }

    int tag() const { return property("tag").toInt(); }
    void setTag(int tag) { setProperty("tag", tag); }

    // A sibling with the same place, size and look; the owner connects the
    // template's handlers to it.
    PictureBox* copy() const;

    // What Enter and a double-click do, for a screen reader's press.
    Q_INVOKABLE void activate() { emit doubleClicked(this); }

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
    PosterPlace posters_;
};

} // namespace pelizo
