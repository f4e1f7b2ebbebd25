#include "player/engine_warmup.h"

#include "app/data_folder.h"
#include "browser/binding/binding.h"
#include "player/player_window.h"
#include "widgets/qt_text.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFile>

namespace pelizo {
namespace {

int gReadingMs = EngineWarmup::kReadingMs;
int gRestingMs = EngineWarmup::kRestingMs;
int gReleaseAfterMs = EngineWarmup::kReleaseAfterMs;
bool gPressStarts = true;

} // namespace

browser::BrowserSettings playerBrowserSettings(const std::string& dataFolder)
{
    browser::BrowserSettings settings;
    // The profile lives with the user's application data: the run directory
    // is often read-only. A folder that cannot be made this user's own leaves
    // the engine a profile in memory.
    if (ensurePrivateFolder(dataFolder))
        settings.profileFolder = fromQt(QFile::decodeName(QByteArray::fromStdString(dataFolder))
                                        + QStringLiteral("/User Data"));
    settings.locale = PlayerWindow::kLocale;
    settings.reservedNumber = 1;
    settings.acceptLanguages = "zh-CN,zh";
    return settings;
}

void EngineWarmup::setDelays(int readingMs, int restingMs, int releaseAfterMs, bool pressStarts)
{
    gPressStarts = pressStarts;
    gReadingMs = readingMs;
    gRestingMs = restingMs;
    gReleaseAfterMs = releaseAfterMs;
}

EngineWarmup::EngineWarmup(std::string dataFolder, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder))
{
    for (QTimer* timer : {&reading_, &resting_, &release_})
        timer->setSingleShot(true);
    connect(&reading_, &QTimer::timeout, this, &EngineWarmup::start);
    connect(&resting_, &QTimer::timeout, this, &EngineWarmup::start);
    connect(&release_, &QTimer::timeout, this, &EngineWarmup::release);
}

EngineWarmup::~EngineWarmup()
{
    // Before the engine's profile goes at exit.
    release();
}

void EngineWarmup::watchEpisodeList(QAbstractItemView* list)
{
    list->viewport()->setMouseTracking(true);
    list->viewport()->installEventFilter(this);
    list_ = list;
    list->installEventFilter(this);
}

bool EngineWarmup::eventFilter(QObject* watched, QEvent* event)
{
    // Keys that move through the episodes are the keyboard's resting pointer.
    if (watched == list_) {
        if (event->type() == QEvent::KeyPress && shown_)
            resting_.start(gRestingMs);
        return QObject::eventFilter(watched, event);
    }
    // Only a pointer that moved counts: a list that appears under a pointer
    // left where it was gets an enter event, and that is no intent.
    if (event->type() == QEvent::MouseMove && shown_)
        resting_.start(gRestingMs);
    else if (event->type() == QEvent::Leave)
        resting_.stop();
    // A press on an episode is the first half of the double-click that plays
    // it: the engine starts in the time the second click takes, once the
    // press itself is handled.
    else if (event->type() == QEvent::MouseButtonPress && shown_ && gPressStarts)
        QTimer::singleShot(0, this, &EngineWarmup::start);
    return QObject::eventFilter(watched, event);
}

void EngineWarmup::detailsShown()
{
    shown_ = true;
    release_.stop();
    // (Asked again even when a page was prepared: the player may have taken it.)
    reading_.start(gReadingMs);
}

void EngineWarmup::detailsHidden()
{
    shown_ = false;
    reading_.stop();
    resting_.stop();
    // Under the player the page was taken; elsewhere it waits a while.
    if (engineUp_)
        release_.start(gReleaseAfterMs);
}

void EngineWarmup::start()
{
    if (!shown_ || stepQueued_)
        return;
    step();
}

// One step per turn of the event loop, each checking that the user is still
// on the details page: loading the engine's module, starting the engine
// with its profile, then the page.
void EngineWarmup::step()
{
    stepQueued_ = false;
    if (!shown_)
        return;
    if (!moduleLoaded_) {
        moduleLoaded_ = browser::browserLibraryVersion() != 0;
        if (!moduleLoaded_)
            return; // no engine to start
    } else if (!engineUp_) {
        browser::initialiseBrowserLibrary(playerBrowserSettings(dataFolder_), browser::browserEvents());
        engineUp_ = true;
    } else {
        prepared_ = browser::prepareBrowser();
        return;
    }
    stepQueued_ = true;
    QTimer::singleShot(0, this, &EngineWarmup::step);
}

void EngineWarmup::release()
{
    release_.stop();
    prepared_ = false;
    if (engineUp_)
        browser::releasePreparedBrowser();
}

} // namespace pelizo
