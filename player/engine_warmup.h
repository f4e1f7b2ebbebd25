// Starts the browser engine ahead of the player, when the user looks about to
// play: a details page read for a moment, the pointer resting on its episode
// list, or a press on an episode (the first half of a double-click). The engine loads, opens its profile and prepares a
// page with its renderer running, one step per turn of the event loop, so that the double-click finds all of it up.
// Plain browsing (the grid, details glanced at and left) loads nothing. A prepared page the user leaves for long is
// closed again; the engine itself stays loaded, as it cannot be unloaded.
#pragma once

#include "browser/library_interface.h"

#include <QObject>
#include <QTimer>
#include <string>

class QAbstractItemView;

namespace pelizo {

// The browser settings the player's engine starts with; the profile lives
// below `dataFolder` (made this user's own), or in memory when it cannot.
browser::BrowserSettings playerBrowserSettings(const std::string& dataFolder);

class EngineWarmup : public QObject {
    Q_OBJECT
public:
    // How long a details page is read, or the pointer rests on the episode
    // list, before the engine starts; how long the user may browse
    // elsewhere before a prepared page is closed.
    static constexpr int kReadingMs = 1000;
    static constexpr int kRestingMs = 300;
    static constexpr int kReleaseAfterMs = 60000;

    EngineWarmup(std::string dataFolder, QObject* parent);
    ~EngineWarmup() override;

    // The pointer moving over `list` (its viewport), pressing on it, or
    // keys pressed in it count as intent.
    void watchEpisodeList(QAbstractItemView* list);
    // The details page came on screen, or went (back to browsing, or
    // under the player).
    void detailsShown();
    void detailsHidden();
    // True once a page was prepared (the player may have taken it since).
    bool prepared() const { return prepared_; }

    // Tests shorten the waits, or leave the press out.
    static void setDelays(int readingMs, int restingMs, int releaseAfterMs, bool pressStarts = true);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void step();
    void release();

    const std::string dataFolder_;
    const QObject* list_ = nullptr; // compared only, never followed
    QTimer reading_;
    QTimer resting_;
    QTimer release_;
    bool shown_ = false;
    bool moduleLoaded_ = false;
    bool engineUp_ = false;
    bool prepared_ = false;
    bool stepQueued_ = false;
};

} // namespace pelizo
