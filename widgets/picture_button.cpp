/*
 * Paints one of three pixmaps stretched over the whole button, adding a dashed focus frame. The
 * pressed picture shows while the button is held down, the hot one while the mouse is over it, and
 * otherwise the normal one. Entering and leaving repaint the button, so the hot picture follows
 * the mouse.
 */
#include "widgets/picture_button.h"

#include <QPainter>
#include <QPen>

namespace pelizo {

PictureButton::PictureButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Needed for underMouse to be tracked and for hover events to reach the enter and leave
    // handlers.
    setAttribute(Qt::WA_Hover);
}

void PictureButton::setPictures(const QPixmap& normal, const QPixmap& hot, const QPixmap& pressed)
{
    normal_ = normal;
    hot_ = hot;
    pressed_ = pressed;
    update();
}

void PictureButton::setNormalPicture(const QPixmap& picture)
{
    normal_ = picture;
    update();
}

void PictureButton::setHotPicture(const QPixmap& picture)
{
    hot_ = picture;
    update();
}

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Pressed wins over hot; an unset pressed or hot picture falls through to the next choice.
    const QPixmap& shown = isDown() && !pressed_.isNull() ? pressed_
                                                          : (underMouse() && !hot_.isNull() ? hot_ : normal_);
    painter.drawPixmap(rect(), shown);
    // The strip's pictures show the keyboard's focus as every button does:
    // a dashed frame, here in the strip's own light text colour.
    if (hasFocus()) {
        QPen pen(palette().color(QPalette::BrightText));
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void PictureButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void PictureButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

} // namespace pelizo
