#include "widgets/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace pelizo {

bool setUpApplication(QApplication& app)
{
    QApplication::setApplicationName(QStringLiteral("pelizo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pelizo"));
    // The application is Chinese throughout: Qt's own buttons and menus too.
    auto* qtTexts = new QTranslator(&app);
    if (!qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    return QApplication::installTranslator(qtTexts);
}

} // namespace pelizo
