#include "widgets/skin_look.h"

#include "skin/skin_data.h"
#include "skin/skin_engine.h"

#include <QApplication>
#include <QPalette>
#include <QStringDecoder>
#include <QStyle>
#include <QThread>

namespace pelizo {

// A palette role arrives as a number: bits 0-7 the role, bits 8-9 the group
// (0 every group, then active, disabled, inactive). The style sheet is UTF-8.
bool applySkinOutput(const skin::SkinOutput& output)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return false; // widgets are touched on their own thread only
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString style = utf8.decode(QByteArrayView(output.styleSheet.data(), qsizetype(output.styleSheet.size())));
    if (utf8.hasError())
        return false;

    // Each skin starts from the style's own palette, so nothing of the
    // previous skin stays behind.
    QPalette palette = QApplication::style()->standardPalette();
    constexpr QPalette::ColorGroup kGroups[4] = {QPalette::All, QPalette::Active, QPalette::Disabled,
                                                 QPalette::Inactive};
    for (const auto& [role, rgb] : output.colours) {
        const uint32_t number = role & 0xFF, group = role >> 8;
        if (number >= QPalette::NColorRoles || number == QPalette::NoRole || group > 3)
            return false;
        palette.setColor(kGroups[group], QPalette::ColorRole(number), QColor::fromRgb(0xFF000000u | (rgb & 0xFFFFFFu)));
    }
    QApplication::setPalette(palette);
    app->setStyleSheet(style);
    return true;
}

bool chooseSkin(int which)
{
    const skin::AttachedSkin attached = skin::attachSkin(skin::skinData(which), std::string(), 0, 0, 0);
    skin::restSkinEngine();
    return attached.output && applySkinOutput(*attached.output);
}

} // namespace pelizo
