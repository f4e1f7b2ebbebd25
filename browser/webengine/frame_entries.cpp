// The frame entry points: loading, scripts, and a frame's name and address.
#include "browser/webengine/webengine_library.h"

#include "browser/engine_command_line.h"

#include <QWebEngineView>

namespace pelizo::browser {

// The main frame loads through the view; any other frame is sent by a script in the page's top
// document that sets window.frames[name].location, with the name single-quoted and its quotes
// escaped, and the address fully encoded. For a frame named ad this runs try {
// window.frames['ad'].location = '…'; } catch (e) {}, so a missing or cross-origin frame fails
// silently.
void WebEngineLibrary::elibLoadURL(std::int64_t frame, const std::string& address)
{
    QWebEngineView* view = frameView(frame);
    if (!view)
        return;
    const FrameObject& object = *frameOf(frame);
    const QUrl url = urlOf(address);
    if (object.main)
        view->load(url);
    else
        view->page()->runJavaScript(QStringLiteral("try { window.frames[%1].location = %2; } catch (e) {}")
                                        .arg(QString("'%1'").arg(toQt(object.name).replace("'", "\\'")),
                                             QString("'%1'").arg(url.toString(QUrl::FullyEncoded))));
}

void WebEngineLibrary::elibExecuteJavaScript(std::int64_t frame, const std::string& script)
{
    // The frame handle only finds its browser's view: the script runs in that page's top document
    // whatever frame was named, and its result is not awaited.
    if (QWebEngineView* view = frameView(frame))
        view->page()->runJavaScript(toQt(script));
}

std::int64_t WebEngineLibrary::elibIsMain(std::int64_t frame)
{
    const FrameObject* object = frameOf(frame);
    return object && object->main ? 1 : 0;
}

std::int64_t WebEngineLibrary::elibGetName(std::int64_t frame, OutBuffer buffer, std::int64_t)
{
    const FrameObject* object = frameOf(frame);
    // The name as the frame reported it; the size argument is unused.
    return object ? putText(object->name, buffer) : 0;
}

std::int64_t WebEngineLibrary::elibGetURL(std::int64_t frame, OutBuffer buffer, std::int64_t)
{
    QWebEngineView* view = frameView(frame);
    // The view's address, which is that of the browser's page even for a sub-frame handle.
    return view ? putText(fromQt(view->url().toString()), buffer) : 0;
}

} // namespace pelizo::browser
