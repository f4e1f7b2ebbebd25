/*
 * Gives the main window, the player and the update window the Window role, and the episode panel
 * the Dialog role, matched by object name. The factory is installed once per process.
 */
#include "widgets/accessible_windows.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace pelizo {
namespace {

QAccessibleInterface* windowInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // Returning null leaves child widgets and unmatched windows to other factories or to Qt's
    // default.
    if (!widget || !widget->isWindow())
        return nullptr;
    const QString name = widget->objectName();
    if (name == QLatin1String("MainWindow") || name == QLatin1String("PlayerWindow")
        || name == QLatin1String("UpdateWindow"))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (name == QLatin1String("EpisodePanelWindow"))
        return new QAccessibleWidget(widget, QAccessible::Dialog);
    return nullptr;
}

} // namespace

void installAccessibleWindows()
{
    // The static initialiser runs its lambda only on the first call, so the factory is never
    // installed twice.
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    (void)installed;
}

} // namespace pelizo
