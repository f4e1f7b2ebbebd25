#include "browser/webengine/engine_page.h"

#include "browser/webengine/webengine_library.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <cstring>

namespace pelizo::browser {

const char* const kFrameScript = R"JS(
(function () {
  try { console.log('pelizo-frame|' + (window === window.top ? '1' : '0') + '|' + window.name); } catch (e) {}
})();
)JS";

EnginePage::EnginePage(QWebEngineProfile* profile, WebEngineLibrary* library, std::int64_t browser, QObject* parent)
    : QWebEnginePage(profile, parent), library_(library), browser_(browser)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // Not opened here: the handler decides, and shows the target in this browser.
        library_->newWindowRequested(browser_, library_->fromQt(request.requestedUrl().toString()));
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this, &EnginePage::onFullScreen);
}

void EnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&)
{
    if (!message.startsWith(QLatin1String(kFrameMarker)))
        return;
    const QString rest = message.mid(static_cast<int>(std::strlen(kFrameMarker)));
    library_->frameLoaded(browser_, library_->fromQt(rest.mid(2)), rest.startsWith('1'));
}

void EnginePage::onFullScreen(QWebEngineFullScreenRequest request)
{
    auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(this));
    QWidget* window = view ? view->window() : nullptr;
    if (!window) {
        request.reject();
        return;
    }
    request.accept();
    if (request.toggleOn()) {
        normalGeometry_ = view->geometry();
        wasMaximised_ = window->isMaximized();
        fullScreenView_ = view;
        window->installEventFilter(this);
        window->showFullScreen();
        view->setGeometry(window->rect());
        view->raise();
        if (!escape_) {
            escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
            connect(escape_, &QShortcut::activated, this, [this] { triggerAction(QWebEnginePage::ExitFullScreen); });
        }
        escape_->setEnabled(true);
    } else {
        if (escape_)
            escape_->setEnabled(false);
        fullScreenView_ = nullptr;
        window->removeEventFilter(this);
        wasMaximised_ ? window->showMaximized() : window->showNormal();
        view->setGeometry(normalGeometry_);
    }
}

bool EnginePage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && fullScreenView_ && watched == fullScreenView_->window())
        fullScreenView_->setGeometry(fullScreenView_->window()->rect());
    return QWebEnginePage::eventFilter(watched, event);
}

} // namespace pelizo::browser
