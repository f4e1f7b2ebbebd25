// Keeps the screen from going dark while a video plays: an inhibition asked
// of the desktop's portal (org.freedesktop.portal.Inhibit) where one runs,
// else of its screen saver (org.freedesktop.ScreenSaver), and given back on
// pause, end and close. Without a session bus, or a desktop that offers
// neither, it does nothing. Every call is asynchronous: the player never
// waits on the bus.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

namespace pelizo {

class ScreenAwake : public QObject {
    Q_OBJECT
public:
    explicit ScreenAwake(QObject* parent = nullptr);
    ~ScreenAwake() override; // gives back what is held

    // Playing: the screen stays on; not playing: it may go dark again.
    void setPlaying(bool playing);
    bool held() const { return cookie_ != 0 || !request_.path().isEmpty(); }

    static constexpr const char* kReason = "正在播放视频";

private:
    void ask(bool portal);
    void giveBack();
    void onAnswer(QDBusPendingCallWatcher* call, bool portal);

    bool wanted_ = false;
    bool asking_ = false;
    quint32 cookie_ = 0;      // the screen saver's
    QDBusObjectPath request_; // the portal's
};

} // namespace pelizo
