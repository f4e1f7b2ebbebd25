// Loaded into a running Pelizo with LD_PRELOAD by the start-up benchmark: it
// drives the real windows the way a user would (pages, details, the player)
// and prints, to stderr, the process's resident memory at each milestone.
// It finds controls by their names only, so it drives any build of Pelizo.
//
//   PELIZO_BENCH_DRIVE=browse   first grid, 10 listing pages, 10 details
//   PELIZO_BENCH_DRIVE=player   a series of 21+ episodes played: 20 episodes
//                               stepped, then 10 closings and reopenings
//   PELIZO_BENCH_DRIVE=first-frame
//                               the first title's first episode played after
//                               reading its details PELIZO_BENCH_READ_MS,
//                               then, the player closed, played again
//   PELIZO_BENCH_DRIVE=play     the first title's first episode on line 1;
//                               says whether the player's picture moves over
//                               two seconds (saved to PELIZO_BENCH_SHOT when
//                               set), then leaves it playing for
//                               PELIZO_BENCH_PLAY_MS (the package check looks
//                               at its renderer meanwhile)
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

namespace {

long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

void say(const QString& what)
{
    std::fprintf(stderr, "bench-drive: %s rss_kib=%ld\n", qPrintable(what), residentKib());
    std::fflush(stderr);
}

QWidget* mainWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("pelizo::MainWindow"))
            return top;
    return nullptr;
}

QWidget* player()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("pelizo::PlayerWindow") && top->isVisible())
            return top;
    return nullptr;
}

template <typename T>
T* named(QWidget* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromUtf8(name)) : nullptr;
}

// Tiles are the picture boxes named like the first, told apart by their tag.
std::vector<QLabel*> tiles()
{
    std::vector<QLabel*> found(35, nullptr);
    if (QWidget* w = mainWindow())
        for (QLabel* box : w->findChildren<QLabel*>(QStringLiteral("图片框1"))) {
            const int tag = box->property("tag").toInt();
            if (tag >= 1 && tag <= 35)
                found[size_t(tag - 1)] = box;
        }
    return found;
}

void doubleClick(QWidget* target)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, {});
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    QApplication::sendEvent(target, &twice);
}

// One step: an action, then a condition polled until it holds, then a pause.
struct Step {
    std::function<void()> act;
    std::function<bool()> done;
    int holdMs = 0;
};

class Driver : public QObject {
public:
    Driver(QString mode, QObject* parent) : QObject(parent), mode_(std::move(mode))
    {
        connect(&timer_, &QTimer::timeout, this, &Driver::tick);
        timer_.start(20);
        build();
    }

private:
    void tick()
    {
        if (busy_ || next_ >= steps_.size())
            return;
        const qint64 now = clock_.isValid() ? clock_.elapsed() : 0;
        if (!clock_.isValid())
            clock_.start();
        Step& step = steps_[next_];
        if (!acted_) {
            acted_ = true;
            started_ = now;
            busy_ = true;
            if (step.act)
                step.act();
            busy_ = false;
        }
        if (holdUntil_ < 0) {
            if (step.done && !step.done()) {
                if (now - started_ > 60000) {
                    say(QStringLiteral("gave-up at step %1").arg(next_));
                    steps_.clear();
                }
                return;
            }
            holdUntil_ = now + step.holdMs;
        }
        if (now < holdUntil_)
            return;
        holdUntil_ = -1;
        acted_ = false;
        ++next_;
    }

    // The grid shows page `page`: the visible tiles come first and each
    // carries a picture that was not there before the load began; the tiles
    // past the page's end are hidden.
    bool gridDone(const QString& pageText)
    {
        auto* label = named<QLabel>(mainWindow(), "透明标签_页数");
        if (!label || !label->text().startsWith(pageText + "/"))
            return false;
        const std::vector<QLabel*> boxes = tiles();
        bool hiddenSeen = false;
        int shown = 0;
        for (QLabel* box : boxes) {
            if (!box)
                return false;
            if (!box->isVisible()) {
                hiddenSeen = true;
                continue;
            }
            const QPixmap pixmap = box->pixmap();
            if (hiddenSeen || pixmap.isNull() || before_.count(pixmap.cacheKey()))
                return false;
            ++shown;
        }
        return shown > 0;
    }

    void snapshot()
    {
        before_.clear();
        for (QLabel* box : tiles())
            if (box && !box->pixmap().isNull())
                before_.insert(box->pixmap().cacheKey());
    }

    bool detailsDone()
    {
        QWidget* w = mainWindow();
        auto* sources = named<QComboBox>(w, "组合框_来源");
        auto* episodes = named<QTreeWidget>(w, "超级列表框_剧集");
        return sources && episodes && sources->count() > 0 && episodes->topLevelItemCount() > 0;
    }

    void openTile(int k)
    {
        QWidget* w = mainWindow();
        if (auto* tabs = named<QTabWidget>(w, "高级选择夹1"))
            tabs->setCurrentIndex(0);
        else if (auto* anyTabs = w ? w->findChild<QTabWidget*>() : nullptr)
            anyTabs->setCurrentIndex(0);
        if (QLabel* box = tiles()[size_t(k - 1)])
            doubleClick(box);
    }

    QTreeWidget* episodeList() { return named<QTreeWidget>(mainWindow(), "超级列表框_剧集"); }

    void playRow(int row)
    {
        QTreeWidget* list = episodeList();
        if (!list || !list->topLevelItem(row))
            return;
        QTreeWidgetItem* item = list->topLevelItem(row);
        list->setCurrentItem(item);
        emit list->itemDoubleClicked(item, 0);
    }

    // A click on the row's middle: a press and a release, and with `twice`
    // the second press as a double-click.
    void clickRow(int row, bool twice)
    {
        QTreeWidget* list = episodeList();
        QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
        if (!item)
            return;
        QWidget* viewport = list->viewport();
        const QPointF at = QRectF(list->visualItemRect(item)).center();
        const QPointF global = viewport->mapToGlobal(at);
        QMouseEvent press(twice ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                          Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(viewport, &press);
        QApplication::sendEvent(viewport, &release);
    }

    bool playerLoaded()
    {
        QWidget* p = player();
        if (!p)
            return false;
        for (QWidget* child : p->findChildren<QWidget*>())
            if (child->inherits("QWebEngineView")) {
                // (a page prepared ahead of the player shows a blank one first)
                url_ = child->property("url").toUrl().toString();
                return !url_.isEmpty() && url_ != QLatin1String("about:blank");
            }
        return false;
    }

    // What the player's browser view shows now.
    QImage viewPicture()
    {
        if (QWidget* p = player())
            for (QWidget* child : p->findChildren<QWidget*>())
                if (child->inherits("QWebEngineView"))
                    return child->grab().toImage();
        return {};
    }

    void build()
    {
        steps_.push_back({[this] { before_.clear(); }, [this] { return gridDone(QStringLiteral("1")); }, 500});
        steps_.push_back({[] { say(QStringLiteral("first-grid")); }, {}, 0});
        if (mode_ == QLatin1String("browse")) {
            const int pages[] = {2, 3, 2, 1, 2, 3, 2, 1, 2, 3};
            int shown = 1;
            for (int page : pages) {
                const bool forward = page > shown;
                shown = page;
                steps_.push_back({[this, forward] {
                                      snapshot();
                                      if (auto* b = named<QAbstractButton>(mainWindow(), forward ? "下一页" : "上一页"))
                                          b->click();
                                  },
                                  [this, page] { return gridDone(QString::number(page)); }, 100});
            }
            steps_.push_back({[] { say(QStringLiteral("after-10-pages")); }, {}, 500});
            for (int k = 1; k <= 10; ++k)
                steps_.push_back({[this, k] { openTile(k); }, [this] { return detailsDone(); }, 200});
            steps_.push_back({[] { say(QStringLiteral("after-10-details")); }, {}, 0});
            steps_.push_back({[] { say(QStringLiteral("done")); }, {}, 0});
            return;
        }
        const int settle = std::getenv("PELIZO_BENCH_PLAY_MS") ? std::atoi(std::getenv("PELIZO_BENCH_PLAY_MS")) : 8000;
        if (mode_ == QLatin1String("play")) {
            steps_.push_back({[this] { openTile(1); }, [this] { return detailsDone(); }, 200});
            steps_.push_back({[this] { playRow(0); }, [this] { return playerLoaded(); }, 0});
            steps_.push_back({[this] { say(QStringLiteral("playing 0 url=") + url_); }, {}, 3000});
            steps_.push_back({[this] { frame_ = viewPicture(); }, {}, 2000});
            steps_.push_back({[this] {
                                  const QImage now = viewPicture();
                                  const QString shot = qEnvironmentVariable("PELIZO_BENCH_SHOT");
                                  if (!shot.isEmpty())
                                      now.save(shot);
                                  say(QStringLiteral("picture-moves=%1").arg(!now.isNull() && now != frame_ ? 1 : 0));
                              },
                              {},
                              settle});
            steps_.push_back({[] { say(QStringLiteral("done")); }, {}, 0});
            return;
        }
        if (mode_ == QLatin1String("first-frame")) {
            // The first title read for PELIZO_BENCH_READ_MS, its first
            // episode played; the player closed, and after a moment the
            // episode played again. The program's timings say when the
            // first picture of each showed.
            // With PELIZO_BENCH_CLICK_MS the double-click is made as a user
            // makes it: a click, and the second press that many
            // milliseconds later; without, it is the double-click event alone.
            const int reading = std::atoi(qgetenv("PELIZO_BENCH_READ_MS").constData());
            const int clicks = std::atoi(qgetenv("PELIZO_BENCH_CLICK_MS").constData());
            steps_.push_back({[this] { openTile(1); }, [this] { return detailsDone(); }, reading});
            if (clicks > 0) {
                steps_.push_back({[this] { clickRow(0, false); }, {}, clicks});
                steps_.push_back({[this] { clickRow(0, true); }, [this] { return playerLoaded(); }, 4000});
            } else {
                steps_.push_back({[this] { playRow(0); }, [this] { return playerLoaded(); }, 4000});
            }
            steps_.push_back({[this] { say(QStringLiteral("first-play url=") + url_); }, {}, 0});
            steps_.push_back({[] {
                                  if (QWidget* p = player())
                                      p->close();
                              },
                              [] { return !player() && mainWindow() && mainWindow()->isVisible(); }, 300});
            steps_.push_back({[this] { playRow(0); }, [this] { return playerLoaded(); }, 4000});
            steps_.push_back({[this] { say(QStringLiteral("second-play url=") + url_); }, {}, 0});
            steps_.push_back({[] { say(QStringLiteral("done")); }, {}, 0});
            return;
        }
        // The player: the first title of page 1 with more than 20 episodes.
        for (int k = 1; k <= 35; ++k)
            steps_.push_back({[this, k] {
                                  if (!chosen_)
                                      openTile(k);
                              },
                              [this] { return chosen_ || detailsDone(); }, 0});
        // (each of those steps ends by checking the count)
        for (size_t i = 2; i < steps_.size(); ++i) {
            auto done = steps_[i].done;
            steps_[i].done = [this, done] {
                if (!done())
                    return false;
                if (!chosen_ && episodeList() && episodeList()->topLevelItemCount() > 20)
                    chosen_ = true;
                return true;
            };
        }
        steps_.push_back({[this] { playRow(0); }, [this] { return playerLoaded(); }, settle});
        steps_.push_back({[this] { say(QStringLiteral("playing 0 url=") + url_); }, {}, 2500});
        for (int e = 1; e <= 20; ++e) {
            steps_.push_back({[] {
                                  if (auto* b = named<QAbstractButton>(player(), "下一集"))
                                      b->click();
                              },
                              [this] { return playerLoaded(); }, settle});
            steps_.push_back({[this, e] { say(QStringLiteral("episode %1 url=").arg(e) + url_); }, {}, 2500});
        }
        for (int c = 1; c <= 10; ++c) {
            steps_.push_back({[] {
                                  if (QWidget* p = player())
                                      p->close();
                              },
                              [] { return !player() && mainWindow() && mainWindow()->isVisible(); }, 1000});
            steps_.push_back({[this, c] { playRow(c % 20); }, [this] { return playerLoaded(); }, settle});
            steps_.push_back({[this, c] { say(QStringLiteral("cycle %1 url=").arg(c) + url_); }, {}, 2500});
        }
        steps_.push_back({[] { say(QStringLiteral("done")); }, {}, 0});
    }

    QString mode_;
    QTimer timer_;
    QElapsedTimer clock_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    bool acted_ = false;
    bool busy_ = false;
    bool chosen_ = false;
    qint64 started_ = 0;
    qint64 holdUntil_ = -1;
    std::set<qint64> before_;
    QString url_;
    QImage frame_;
};

// Starts once the main window's created handler is over and the event loop
// runs: the page label is the first thing the loader writes.
void startDriver()
{
    const QString mode = qEnvironmentVariable("PELIZO_BENCH_DRIVE");
    if (mode.isEmpty() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    auto* waiter = new QTimer(QCoreApplication::instance());
    QObject::connect(waiter, &QTimer::timeout, [waiter, mode] {
        auto* label = named<QLabel>(mainWindow(), "透明标签_页数");
        if (!label || label->text().isEmpty())
            return;
        waiter->stop();
        waiter->deleteLater();
        new Driver(mode, QCoreApplication::instance());
    });
    waiter->start(20);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriver)
