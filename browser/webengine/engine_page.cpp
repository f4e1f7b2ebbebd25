/*
 * A page for one browser handle that turns what its frames log into library calls and plays full
 * screen inside its own window. The frame script, once running in a frame, writes marker lines to
 * the console; javaScriptConsoleMessage parses them into frameLoaded calls and mediaChanged
 * reports (state changes, a first picture, a video error), each tagged with this page's browser
 * handle. Pop-up requests are passed to the library rather than opened. Full screen does not
 * detach the view: onFullScreen enlarges the whole window and stretches the view over it,
 * eventFilter keeps it stretched while the window resizes, and an Escape shortcut leaves it again.
 */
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

// Every frame: names itself (kFrameMarker, the name's first
// kMaxFrameNameChars characters), reports what its videos do
// (kMediaMarker: paused, clock, volume), when each shows its first
// picture (kPictureMarker) and when one fails (kVideoErrorMarker), toggles
// full screen on a
// double-click on a video, and takes the player's media commands ("stop"
// pauses every video of every frame, and is no key). The top
// frame's __pelizoCommand acts on its own video and passes the command to
// every frame below; when no frame has a video to act on, the key goes to
// the documents as a key event.
const char* const kFrameScript = R"JS(
(function () {
  if (window.__pelizoFrame) return;
  window.__pelizoFrame = true;
  var isTop = window === window.top;
  try { console.log('pelizo-frame|' + (isTop ? '1' : '0') + '|' + String(window.name).slice(0, 1024)); } catch (e) {}

  function mainVideo() {
    var best = null, score = -1, list = document.getElementsByTagName('video');
    for (var i = 0; i < list.length; ++i) {
      if (!list[i].currentSrc && list[i].readyState === 0) continue; // nothing to play
      var box = list[i].getBoundingClientRect(), s = box.width * box.height + (list[i].paused ? 0 : 1e9);
      if (s > score) { score = s; best = list[i]; }
    }
    return best;
  }
  function act(d) {
    if (d.command === 'stop') {
      var all = document.getElementsByTagName('video');
      for (var k = 0; k < all.length; ++k) all[k].pause();
      return true;
    }
    var v = mainVideo();
    if (!v) return false;
    if (d.command === 'toggle') {
      if (v.paused) { var p = v.play(); if (p && p.catch) p.catch(function () {}); } else v.pause();
    } else if (d.command === 'seek') {
      var end = isFinite(v.duration) ? v.duration : v.currentTime + d.value;
      v.currentTime = Math.max(0, Math.min(end, v.currentTime + d.value));
    } else if (d.command === 'seekTo') {
      v.currentTime = isFinite(v.duration) ? Math.min(d.value, v.duration) : d.value;
    } else if (d.command === 'rate') {
      v.playbackRate = d.value;
    } else if (d.command === 'volume') {
      v.muted = false;
      v.volume = Math.max(0, Math.min(1, Math.round((v.volume + d.value) * 10) / 10));
    } else {
      return false;
    }
    return true;
  }
  function forward(d) {
    for (var i = 0; i < window.frames.length; ++i) try { window.frames[i].postMessage(d, '*'); } catch (e) {}
  }
  function keyEvent(d) {
    var target = document.activeElement || document.body || document;
    ['keydown', 'keyup'].forEach(function (type) {
      target.dispatchEvent(new KeyboardEvent(type, { key: d.key, code: d.code, keyCode: d.keyCode, which: d.keyCode,
                                                     bubbles: true, cancelable: true }));
    });
  }

  var pending = {}, serial = 0;
  if (isTop) {
    window.__pelizoCommand = function (d) {
      d.pelizo = 'media';
      d.id = ++serial;
      var acted = act(d);
      forward(d);
      if (acted || !d.key) return;
      pending[d.id] = true;
      setTimeout(function () {
        if (!pending[d.id]) return;
        delete pending[d.id];
        keyEvent(d);
        d.pelizo = 'key';
        forward(d);
      }, 300);
    };
  }
  window.addEventListener('message', function (e) {
    var d = e.data;
    if (!d || typeof d !== 'object' || typeof d.pelizo !== 'string') return;
    if (d.pelizo === 'ack' && isTop) delete pending[d.id];
    if (isTop || e.source !== window.parent) return;
    if (d.pelizo === 'media') {
      if (act(d)) window.top.postMessage({ pelizo: 'ack', id: d.id }, '*');
      forward(d);
    } else if (d.pelizo === 'key') {
      keyEvent(d);
      forward(d);
    }
  });

  var lastReport = 0;
  function report(e, always) {
    var v = e.target;
    if (!v || v.tagName !== 'VIDEO') return;
    var now = Date.now();
    if (!always && now - lastReport < 500) return;
    lastReport = now;
    var length = isFinite(v.duration) ? v.duration.toFixed(2) : '0';
    console.log('pelizo-media|' + (v.paused ? 1 : 0) + '|' + v.currentTime.toFixed(2) + '|' + v.volume.toFixed(2) +
                '|' + length);
  }
  // Each video's first picture on screen, once (kPictureMarker).
  function watchFirstPicture(v) {
    if (!v || v.tagName !== 'VIDEO' || v.__pelizoPicture) return;
    v.__pelizoPicture = true;
    var told = false;
    function tell() {
      if (told) return;
      told = true;
      console.log('pelizo-picture|' + (v.paused ? 1 : 0) + '|' + v.currentTime.toFixed(2) + '|' +
                  v.volume.toFixed(2) + '|' + (isFinite(v.duration) ? v.duration.toFixed(2) : '0'));
    }
    if (v.requestVideoFrameCallback) v.requestVideoFrameCallback(tell);
    else v.addEventListener('timeupdate', function () { if (v.currentTime > 0) tell(); });
  }
  var present = document.getElementsByTagName('video');
  for (var n = 0; n < present.length; ++n) watchFirstPicture(present[n]);
  ['loadstart', 'play'].forEach(function (type) {
    document.addEventListener(type, function (e) { watchFirstPicture(e.target); }, true);
  });
  document.addEventListener('timeupdate', function (e) { report(e, false); }, true);
  // A video that cannot play says so at once: its own error, or that of the
  // last of its sources (the element itself reports none then).
  document.addEventListener('error', function (e) {
    var t = e.target, v = t && t.tagName === 'SOURCE' ? t.parentElement : t;
    if (!v || v.tagName !== 'VIDEO') return;
    if (t !== v && t.nextElementSibling && t.nextElementSibling.tagName === 'SOURCE') return;
    console.log('pelizo-video-error|' + (v.error ? v.error.code : 0));
  }, true);
  ['play', 'pause', 'seeked', 'volumechange', 'ended'].forEach(function (type) {
    document.addEventListener(type, function (e) { report(e, true); }, true);
  });
  document.addEventListener('dblclick', function (e) {
    if (e.defaultPrevented || !e.target || e.target.tagName !== 'VIDEO') return;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (e.target.requestFullscreen) e.target.requestFullscreen();
  });
})();
)JS";

// The library pointer and browser handle are kept for the page's life; every report below names
// the browser by this handle, not by the page.
EnginePage::EnginePage(QWebEngineProfile* profile, WebEngineLibrary* library, std::int64_t browser, QObject* parent)
    : QWebEnginePage(profile, parent), library_(library), browser_(browser)
{
    // The request is neither accepted nor opened; only its address, converted to the library's
    // text, reaches the library with this browser's handle.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        // Not opened here: the handler decides, and shows the target in this browser.
        library_->newWindowRequested(browser_, library_->fromQt(request.requestedUrl().toString()));
    });
    // Both entering and leaving full screen arrive here, told apart by the request's toggleOn.
    connect(this, &QWebEnginePage::fullScreenRequested, this, &EnginePage::onFullScreen);
}

// Level, line and source are ignored, so any console line that starts with a marker counts,
// whoever logged it. Markers are tried in the order picture, media, video error, frame; any other
// message is dropped.
void EnginePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&)
{
    // Picture and media lines share one layout, so one parser serves both and only firstPicture
    // tells them apart.
    const bool picture = message.startsWith(QLatin1String(kPictureMarker));
    if (picture || message.startsWith(QLatin1String(kMediaMarker))) {
        const char* marker = picture ? kPictureMarker : kMediaMarker;
        const QStringList fields = message.mid(static_cast<int>(std::strlen(marker))).split('|');
        // Exactly four fields or nothing: "pelizo-media|0|12.50|0.80|300.00" splits into 0, 12.50,
        // 0.80 and 300.00, while a line with a fifth field is dropped.
        if (fields.size() != 4)
            return;
        MediaReport report;
        report.firstPicture = picture;
        bool ok[4] = {};
        // Any non-zero integer means paused; a flag such as "yes" fails to parse and so sinks the
        // whole report.
        report.paused = fields[0].toInt(&ok[0]) != 0;
        report.position = fields[1].toDouble(&ok[1]);
        report.volume = fields[2].toDouble(&ok[2]);
        report.duration = fields[3].toDouble(&ok[3]);
        // A single unparsable field drops the report rather than passing zeroes on.
        if (ok[0] && ok[1] && ok[2] && ok[3])
            library_->mediaChanged(browser_, report);
        return;
    }
    // An error report carries only the code; the other fields keep their defaults (paused, clock
    // 0) and say nothing, as failed marks.
    if (message.startsWith(QLatin1String(kVideoErrorMarker))) {
        MediaReport report;
        bool ok = false;
        report.error = message.mid(static_cast<int>(std::strlen(kVideoErrorMarker))).toInt(&ok);
        // Codes outside 0 to 4, or text that is not an integer, are ignored;
        // "pelizo-video-error|3" gives failed with error 3.
        if (ok && report.error >= 0 && report.error <= 4) {
            report.failed = true;
            library_->mediaChanged(browser_, report);
        }
        return;
    }
    if (!message.startsWith(QLatin1String(kFrameMarker)))
        return;
    // After the marker come one flag character and a separator, so for "pelizo-frame|0|ads" rest
    // is "0|ads", the name is "ads" and the frame is not main; only a leading '1' marks the main
    // frame, and a name containing '|' is kept whole.
    const QString rest = message.mid(static_cast<int>(std::strlen(kFrameMarker)));
    library_->frameLoaded(browser_, rest.mid(2), rest.startsWith('1'));
}

void EnginePage::onFullScreen(QWebEngineFullScreenRequest request)
{
    // The widget showing this page and the top-level window holding it; without either there is
    // nothing to enlarge, so the request is refused and the page stays as it is.
    auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(this));
    QWidget* window = view ? view->window() : nullptr;
    if (!window) {
        request.reject();
        return;
    }
    // Once accepted, the page itself enters or leaves full screen; the branches below only change
    // the window and the view.
    request.accept();
    if (request.toggleOn()) {
        // The view's place within its parent and whether the window was maximised are saved here,
        // to be restored on the way out.
        normalGeometry_ = view->geometry();
        wasMaximised_ = window->isMaximized();
        fullScreenView_ = view;
        // From here on every resize of the window stretches the view again (eventFilter); the
        // setGeometry below covers the size the window has now.
        window->installEventFilter(this);
        window->showFullScreen();
        view->setGeometry(window->rect());
        // Raised so the view lies over any sibling widgets in the window.
        view->raise();
        // The shortcut is made once and belongs to the window; if the window is destroyed, the
        // guarded pointer goes null and a new shortcut is made next time. Triggering
        // ExitFullScreen makes the engine ask to leave full screen, which comes back here with
        // toggleOn false.
        if (!escape_) {
            escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
            connect(escape_, &QShortcut::activated, this, [this] { triggerAction(QWebEnginePage::ExitFullScreen); });
        }
        escape_->setEnabled(true);
    } else {
        // Switched off so that, outside full screen, the Escape key is not taken by the shortcut.
        if (escape_)
            escape_->setEnabled(false);
        // Cleared before the window shrinks back, so eventFilter stops stretching the view over
        // the window's new size and the saved geometry below stands.
        fullScreenView_ = nullptr;
        window->removeEventFilter(this);
        // The window returns to maximised or normal as it was on entry, then the view to its saved
        // place.
        wasMaximised_ ? window->showMaximized() : window->showNormal();
        view->setGeometry(normalGeometry_);
    }
}

bool EnginePage::eventFilter(QObject* watched, QEvent* event)
{
    // fullScreenView_ is a guarded pointer, null once the view is gone or full screen has ended,
    // so only the window of a live full-screen view is acted on.
    if (event->type() == QEvent::Resize && fullScreenView_ && watched == fullScreenView_->window())
        fullScreenView_->setGeometry(fullScreenView_->window()->rect());
    // The event is never consumed, so the window still handles its own resize.
    return QWebEnginePage::eventFilter(watched, event);
}

} // namespace pelizo::browser
