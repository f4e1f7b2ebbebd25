// One browser's page: reports frames and pop-up requests to the library and
// plays full screen inside its window.
#pragma once

#include <QPointer>
#include <QRect>
#include <QWebEnginePage>
#include <cstdint>

class QShortcut;
class QWebEngineFullScreenRequest;

namespace pelizo::browser {

class WebEngineLibrary;

// What the script injected into every frame logs once the frame's document
// is ready: the marker, "1" for the main frame or "0", "|", the frame's name.
inline constexpr const char* kFrameMarker = "pelizo-frame|";
// What it logs when a video plays, pauses, moves or changes its volume: the
// marker, then "1" or "0" for paused, the clock, the volume and the length
// (0 while unknown), by "|".
inline constexpr const char* kMediaMarker = "pelizo-media|";
// What it logs, with the same fields, when a video's first picture is on
// screen (or, in an engine without frame callbacks, its clock first moves).
inline constexpr const char* kPictureMarker = "pelizo-picture|";
// What it logs when a video, or a source of one, reports an error: the marker
// and the error's code (MediaError: 1 aborted, 2 network, 3 decode, 4 not
// supported; 0 when the element gives none).
inline constexpr const char* kVideoErrorMarker = "pelizo-video-error|";
extern const char* const kFrameScript;

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, WebEngineLibrary* library, std::int64_t browser, QObject* parent);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    // While full screen, the video covers the whole window, whatever size
    // the window takes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onFullScreen(QWebEngineFullScreenRequest request);

    WebEngineLibrary* library_;
    std::int64_t browser_;
    QRect normalGeometry_;
    bool wasMaximised_ = false;
    QPointer<QShortcut> escape_;
    QPointer<QWidget> fullScreenView_;
};

} // namespace pelizo::browser
