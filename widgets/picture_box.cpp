/*
 * Shows either the picture or, while there is none, the placeholder, stretched to the box, and
 * rescales whenever the picture, the placeholder or the size changes. Enter, double-clicks and
 * arrow keys become signals, and a highlight frame marks the focus. showScaled is the one place
 * that decides what the underlying QLabel displays.
 */
#include "widgets/picture_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pelizo {

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void PictureBox::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    showScaled();
}

void PictureBox::setReadyImage(QImage image)
{
    // A null image becomes a null pixmap, so showScaled then falls back to the placeholder or
    // clears the box.
    picture_ = image.isNull() ? QPixmap() : QPixmap::fromImage(std::move(image));
    showScaled();
}

PictureBox* PictureBox::copy() const
{
    // Copies the look and the placeholder but not the picture, so the sibling starts out showing
    // its placeholder or nothing.
    auto* box = new PictureBox(parentWidget());
    box->setObjectName(objectName());
    box->setGeometry(geometry());
    box->setFrameStyle(frameStyle());
    box->setStyleSheet(styleSheet());
    box->setCursor(cursor());
    box->setToolTip(toolTip());
    box->setPlaceholder(placeholder_);
    box->setFocusPolicy(focusPolicy());
    box->setAccessibleName(accessibleName());
    // Dynamic properties include "tag", so the sibling keeps the template's tag.
    for (const QByteArray& name : dynamicPropertyNames())
        box->setProperty(name.constData(), property(name.constData()));
    return box;
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The label's own handling runs first, then the signal.
    QLabel::mouseDoubleClickEvent(event);
    emit doubleClicked(this);
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    // Arrows give a step of one column or row, for example Up gives (0, -1) and Right gives (1,
    // 0); every other key goes to QLabel.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate();
        return;
    case Qt::Key_Left:
        emit stepRequested(this, -1, 0);
        return;
    case Qt::Key_Right:
        emit stepRequested(this, 1, 0);
        return;
    case Qt::Key_Up:
        emit stepRequested(this, 0, -1);
        return;
    case Qt::Key_Down:
        emit stepRequested(this, 0, 1);
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

// The focus shows as a frame in the skin's highlight colour, inside the box.
void PictureBox::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 3));
    painter.setBrush(Qt::NoBrush);
    // Inset so that the wide pen's stroke stays inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void PictureBox::setPlaceholder(const QPixmap& placeholder)
{
    placeholder_ = placeholder;
    showScaled();
}

void PictureBox::showScaled()
{
    // The placeholder is used only while there is no picture. A pixmap already at the box's size
    // is shown as it is, without rescaling; a 200x300 placeholder in a 100x150 box is stretched
    // smoothly, ignoring the aspect ratio.
    if (picture_.isNull() && !placeholder_.isNull())
        setPixmap(placeholder_.size() == size()
                      ? placeholder_
                      : placeholder_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    else if (picture_.isNull())
        clear();
    else if (picture_.size() == size())
        setPixmap(picture_); // scaled already, off this thread
    else
        setPixmap(picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace pelizo
