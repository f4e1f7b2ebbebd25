/*
 * Hands out integer handles for widgets. Each handle is stored on its widget as a property, so a
 * widget keeps its number. A process-wide map leads from a number back to its widget through
 * QPointer, which becomes null when the widget is destroyed.
 */
#include "player/window_handles.h"

#include <QPointer>
#include <QWidget>
#include <map>

namespace pelizo::browser {
namespace {

std::map<int, QPointer<QWidget>>& handles()
{
    static std::map<int, QPointer<QWidget>> map;
    return map;
}

} // namespace

int windowHandleOf(QWidget* widget)
{
    if (!widget)
        return 0;
    const QVariant known = widget->property("pelizoWindowHandle");
    if (known.isValid())
        return known.toInt();
    // Numbers start at 0x1001 and only grow, so 0 never names a widget and no handle is handed out
    // twice.
    static int next = 0x1000;
    const int handle = ++next;
    widget->setProperty("pelizoWindowHandle", handle);
    handles()[handle] = widget;
    return handle;
}

QWidget* widgetOfHandle(int handle)
{
    const auto it = handles().find(handle);
    // Destroyed widgets stay in the map; their QPointer then yields nullptr.
    return it == handles().end() ? nullptr : it->second.data();
}

} // namespace pelizo::browser
