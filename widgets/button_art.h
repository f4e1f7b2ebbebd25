// The pictures of the title strip's buttons, drawn at start-up.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace pelizo {

enum class PictureState { Normal, Hot, Selected };

// A 94 x 72 big button: an emblem over its caption.
QPixmap bigButtonPicture(const QString& caption, QChar emblem, PictureState state);

enum class StripGlyph { Menu, Minimise, Close };
// A 22 x 22 button of the strip.
QPixmap stripButtonPicture(StripGlyph glyph, PictureState state);

// The strip's background.
QPixmap titleStripPicture(int width, int height);

// A poster not (yet) there: a film frame on a card of translucent grey, so
// that it sits on every skin's background.
QPixmap placeholderPoster(QSize size);

// The application's icon.
QPixmap applicationIcon(int size);

} // namespace pelizo
