/*
 * Draws, with QPainter, the pixmaps of the big buttons, the title strip's small buttons, the
 * strip's background, the placeholder poster and the application icon. The functions share no
 * state apart from accentFor(): each builds a fresh pixmap from its arguments. The button and icon
 * pixmaps start transparent; the strip and the poster card are filled completely.
 */
#include "widgets/button_art.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace pelizo {
namespace {

// Hot and Selected get translucent white, with Selected more opaque (alpha 110 against 60); any
// other state gets fully transparent black, so the plate filled with it leaves nothing visible.
QColor accentFor(PictureState state)
{
    switch (state) {
    case PictureState::Hot:
        return QColor(255, 255, 255, 60);
    case PictureState::Selected:
        return QColor(255, 255, 255, 110);
    default:
        return QColor(0, 0, 0, 0);
    }
}

} // namespace

QPixmap bigButtonPicture(const QString& caption, QChar emblem, PictureState state)
{
    QPixmap pixmap(94, 72);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The strip shows rows 11 to 54 of the button; everything sits there.
    QPainterPath plate;
    // The plate covers x 8 to 86 and y 12 to 53, which stays inside the rows 11 to 54 that the
    // strip shows.
    plate.addRoundedRect(QRectF(8, 12, 78, 41), 6, 6);
    p.fillPath(plate, accentFor(state));
    if (state == PictureState::Selected) {
        p.setPen(QPen(QColor(255, 255, 255, 220), 2));
        // Only a selected button gets this 2-pixel underline at y 52, just inside the plate's
        // bottom edge.
        p.drawLine(24, 52, 70, 52);
    }
    QFont emblemFont = p.font();
    emblemFont.setPixelSize(18);
    emblemFont.setBold(true);
    p.setFont(emblemFont);
    p.setPen(Qt::white);
    // The emblem's band (y 12 to 34) and the caption's band (y 33 to 50) share one row, and the
    // caption stays above the underline.
    p.drawText(QRect(0, 12, 94, 22), Qt::AlignCenter, QString(emblem));
    QFont captionFont = p.font();
    captionFont.setPixelSize(12);
    // The bold of a selected caption is the only change in the text's weight between states.
    captionFont.setBold(state == PictureState::Selected);
    p.setFont(captionFont);
    p.drawText(QRect(0, 33, 94, 17), Qt::AlignCenter, caption);
    return pixmap;
}

QPixmap stripButtonPicture(StripGlyph glyph, PictureState state)
{
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight covers only rows 10 to 21, the part that shows; Close is highlighted red, the
    // others white.
    if (state != PictureState::Normal)
        p.fillRect(QRect(0, 10, 22, 12), glyph == StripGlyph::Close ? QColor(220, 60, 60) : QColor(255, 255, 255, 70));
    // The buttons stand partly above the strip's top edge: the glyphs keep
    // to rows 11 to 21, which are always shown.
    p.setPen(QPen(Qt::white, 2));
    switch (glyph) {
    case StripGlyph::Menu:
        // Three bars at y 12, 15 and 18 all fall inside the visible rows 11 to 21.
        for (int y : {12, 15, 18})
            p.drawLine(6, y, 16, y);
        break;
    case StripGlyph::Minimise:
        p.drawLine(6, 18, 16, 18);
        break;
    case StripGlyph::Close:
        // The cross runs from (7,12) to (15,20) and mirrors that, an 8-pixel square within the
        // visible rows.
        p.drawLine(7, 12, 15, 20);
        p.drawLine(15, 12, 7, 20);
        break;
    }
    return pixmap;
}

QPixmap titleStripPicture(int width, int height)
{
    // No transparent fill is needed here because the gradient rectangle covers every pixel.
    QPixmap pixmap(width, height);
    QPainter p(&pixmap);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(22, 120, 200));
    gradient.setColorAt(1, QColor(40, 170, 220));
    p.fillRect(pixmap.rect(), gradient);
    return pixmap;
}

QPixmap placeholderPoster(QSize size)
{
    const QColor mark(128, 128, 128);
    QPixmap pixmap(size);
    pixmap.fill(QColor(128, 128, 128, 40));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A strip of film: a frame with sprocket holes down both sides.
    const qreal w = size.width() * 0.44;
    const qreal h = w * 0.8;
    const QRectF frame((size.width() - w) / 2, (size.height() - h) / 2, w, h);
    QColor ink = mark;
    ink.setAlpha(150);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    // Holes are a tenth of the frame's width (4.4 pixels above), and the four of them start at
    // 14%, 36%, 58% and 80% of its height, so the last ends at about 92%.
    const qreal hole = w / 10;
    for (int i = 0; i < 4; ++i) {
        const qreal y = frame.top() + h * (0.14 + 0.22 * i);
        p.drawRect(QRectF(frame.left() + hole * 0.6, y, hole, hole));
        p.drawRect(QRectF(frame.right() - hole * 1.6, y, hole, hole));
    }
    return pixmap;
}

QPixmap applicationIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, QColor(22, 120, 200));
    gradient.setColorAt(1, QColor(40, 190, 230));
    QPainterPath plate;
    // The corner radius is a sixth of the side: about 10.7 pixels for size 64.
    plate.addRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    p.fillPath(plate, gradient);
    QPainterPath play;
    // The triangle's vertices are fractions of the size, so the play mark scales with the icon.
    play.moveTo(size * 0.38, size * 0.28);
    play.lineTo(size * 0.38, size * 0.72);
    play.lineTo(size * 0.74, size * 0.5);
    play.closeSubpath();
    p.fillPath(play, Qt::white);
    return pixmap;
}

} // namespace pelizo
