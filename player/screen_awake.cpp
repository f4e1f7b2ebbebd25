/*
 * Holds a screen-idle inhibition on the session bus while playback is wanted, tracked by three
 * things: wanted_ (what the player last asked for), asking_ (a call in flight) and the held token,
 * which is a portal request path or a screen-saver cookie. setPlaying starts one asynchronous ask,
 * portal first, and onAnswer falls back to the screen saver when the portal answers with an error.
 * onAnswer stores the token and gives it back at once if playback stopped while the desktop was
 * answering. giveBack releases whatever is held and clears it, so calling it twice sends nothing
 * the second time.
 */
#include "player/screen_awake.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace pelizo {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
constexpr quint32 kIdleFlag = 8; // the portal's "idle": the session going idle, the screen dark

} // namespace

ScreenAwake::ScreenAwake(QObject* parent) : QObject(parent) {}

ScreenAwake::~ScreenAwake()
{
    wanted_ = false;
    giveBack();
}

void ScreenAwake::setPlaying(bool playing)
{
    // Repeated reports of the same state do nothing, so a stream of play reports costs no bus
    // traffic.
    if (playing == wanted_)
        return;
    wanted_ = playing;
    // No second ask while one is in flight or one is already held; onAnswer checks wanted_ when
    // the answer lands.
    if (playing && !held() && !asking_)
        ask(true);
    else if (!playing)
        giveBack(); // one still being asked for is given back when it comes
}

// The portal first; where it is not running, or cannot inhibit, the screen
// saver. A desktop with neither answers with an error, and nothing is held.
void ScreenAwake::ask(bool portal)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nothing is asked and asking_ stays false, so a later play after a
    // pause tries again.
    if (!bus.isConnected())
        return;
    QDBusMessage call;
    if (portal) {
        call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit, QStringLiteral("Inhibit"));
        // The portal's Inhibit takes a parent window identifier (empty here), the flags, and an
        // options map carrying the reason.
        call << QString() << kIdleFlag
             << QVariantMap{{QStringLiteral("reason"), QString::fromUtf8(kReason)}};
    } else {
        call = QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, QStringLiteral("Inhibit"));
        // The screen saver's Inhibit takes an application name and a reason, and answers with a
        // cookie.
        call << QStringLiteral("Pelizo") << QString::fromUtf8(kReason);
    }
    // Set before the call goes out, so setPlaying does not start a second one meanwhile.
    asking_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, portal](QDBusPendingCallWatcher* w) { onAnswer(w, portal); });
}

void ScreenAwake::onAnswer(QDBusPendingCallWatcher* call, bool portal)
{
    // deleteLater, because the watcher is the sender whose signal is still being delivered.
    call->deleteLater();
    asking_ = false;
    if (portal) {
        const QDBusPendingReply<QDBusObjectPath> reply = *call;
        if (reply.isError()) {
            // Falls back only if playback is still wanted; if it paused meanwhile, nothing more is
            // asked.
            if (wanted_)
                ask(false);
            return;
        }
        // Closing this request object later is what ends the portal's inhibition.
        request_ = reply.value();
    } else {
        const QDBusPendingReply<quint32> reply = *call;
        // On an error cookie_ stays 0, so held() stays false and nothing is retried until playback
        // stops and starts again.
        if (!reply.isError())
            cookie_ = reply.value();
    }
    // Paused or closed while the desktop answered.
    if (!wanted_)
        giveBack();
}

void ScreenAwake::giveBack()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A cookie of 0 means none is held, the same test held() uses.
    if (cookie_ != 0) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kSaverService, kSaverPath, kSaverService, QStringLiteral("UnInhibit"));
        call << cookie_;
        // Fire and forget: the answer is not watched.
        bus.asyncCall(call);
        cookie_ = 0;
    }
    if (!request_.path().isEmpty()) {
        bus.asyncCall(QDBusMessage::createMethodCall(kPortalService, request_.path(),
                                                     QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Close")));
        // Reset so held() turns false and a second giveBack sends nothing.
        request_ = QDBusObjectPath();
    }
}

} // namespace pelizo
