// What makes a series comfortable to watch in the player: the playing speed
// (the tool row's 倍速 menu and the keys - and =, < and >, shown a moment
// over the video and kept across runs), and the next episode following the
// end of one, after a short countdown that can be stopped or skipped.
#pragma once

#include "browser/library_interface.h"

#include <QObject>
#include <QTimer>

class QFrame;
class QLabel;
class QPushButton;

namespace pelizo {

class PlayerWindow;
class Preferences;

class PlaybackComfort : public QObject {
    Q_OBJECT
public:
    // `preferences` may be null: then the speed is the run's own and the
    // next episode follows.
    PlaybackComfort(PlayerWindow* player, Preferences* preferences);

    double rate() const { return rate_; }
    void setRate(double rate);
    // One offered speed faster (or slower, for a negative step).
    void stepRate(int step);

    // What the page's video does (plausible reports only).
    void media(const browser::MediaReport& report);
    // Another episode, or another line, starts loading.
    void episodeLoading();
    // The tool row was laid out again for the window's width.
    void layOut();

    bool countingDown() const { return tick_.isActive(); }
    void cancelNext();
    void playNextNow();

    static constexpr int kCountdownSeconds = 5;

private:
    void announce(const QString& text);
    void showCard(const QString& text, bool withButtons);
    void countDown();

    PlayerWindow* player_;
    Preferences* preferences_;
    double rate_ = 1.0;
    QPushButton* speedButton_ = nullptr;
    QLabel* notice_ = nullptr; // the speed, a moment over the video
    QTimer noticeTimer_;
    QFrame* card_ = nullptr;
    QLabel* cardText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* now_ = nullptr;
    QTimer tick_;
    int secondsLeft_ = 0;
    bool endSeen_ = false; // this episode's end was acted on
};

} // namespace pelizo
