// PlayerWindow: one embedded browser playing the current episode through the
// chosen line (a parse interface), with previous/next and the episode panel.
#pragma once

#include "app/line_memory.h"
#include "browser/binding/binding.h"
#include "player/line_failover.h"
#include "player/play_request.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QShortcut;
class QPushButton;

namespace pelizo {

class EpisodePanelWindow;
class HistoryService;
class LineChooser;
class PlaybackComfort;
class ScreenAwake;
class Preferences;

// What a player works with beyond its request, handed in by its opener.
struct PlayerContext {
    QPointer<QWidget> mainWindow;       // hidden while the player is open
    std::string dataFolder;             // the browser's profile goes below it
    Preferences* preferences = nullptr; // the player's size; none: not remembered
    HistoryService* history = nullptr;  // where the position and the lines' attempts go; none: not recorded
    LineMemory* lineMemory = nullptr;   // what lines did for each title this run; none: this player's own
    FailoverTimes failover;
};

// The tool row's hint while nothing is wrong.
inline constexpr const char* kPlayerHintText = "播放卡慢或播放不了，换一条线路";

class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    // The language the browser engine speaks in the player, settled on its
    // command line at start-up.
    static constexpr const char* kLocale = "zh-CN";

    // The creation routine: lines, MainWindow hidden, the browser made on
    // the request's line (the line memory's choice when it names none).
    PlayerWindow(PlayRequest request, PlayerContext context);
    ~PlayerWindow() override; // MainWindow is shown again

    // The caption: the title, " - ", and the label of that episode.
    void setPlayerCaption(int row);
    // Loads the chosen line's prefix directly followed by the episode address.
    void playCurrentEpisode();
    void nextEpisode();
    void previousEpisode();
    void openEpisodePanel();
    // Makes episode `row` the current episode and plays it.
    void playRow(int row);
    const PlayRequest& request() const { return request_; }
    int currentRow() const { return row_; }

    // The controls the opener makes visible (the three stepping buttons stay
    // hidden for a one-row list).
    void showControls();
    std::string playAddress() const;

    // What the browser is doing, from its load events: a thin bar in the
    // tool row while a page loads; a page that fails, or does not answer
    // within the load time limit, turns the hint into a one-line notice
    // pointing to another line, until the next page starts loading.
    void showPageLoading(int progress);
    void showPageLoadEnd(browser::BrowserEventHandler::LoadEnd end, const std::string& error);
    // What the page's video does. Its clock moving on is what "playing"
    // means: the load time limit counts to that, not to the page's load.
    void showMedia(const browser::MediaReport& report);
    const browser::MediaReport& media() const { return media_; }
    bool linePlays() const { return failover_->playing(); }
    const LineFailover& failover() const { return *failover_; }

    // The player's keys (see installKeys), callable as the keys are.
    void togglePause();
    void seek(int seconds);
    void changeVolume(int tenths);
    void toggleFullScreen();
    void nextLine();
    void showShortcutList();
    // A media command for the video of whatever frame plays ("rate",
    // "seekTo", ...), with no key standing in for it.
    void sendToVideo(const char* command, double value) { mediaCommand(command, value, "", "", 0); }
    PlaybackComfort* comfort() const { return comfort_; }
    const ScreenAwake& screenAwake() const { return *awake_; }
    // This window's browser, which follows the window's size.
    void setBrowserHandle(int windowHandle);

signals:
    // Another episode of the request plays now.
    void episodeChanged(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installKeys();
    // A media command for the page's video; the key stands in for it where
    // no video can be reached.
    void mediaCommand(const char* command, double value, const char* key, const char* code, int keyCode);
    void leaveFullScreen();
    void onLineFailed(int line, int next, const QString& detail);
    void switchLine(int line);
    void cancelSwitch();
    void retryLines();
    void linePlayed();
    // Writes the episode and second reached to the history: at most every
    // few seconds, unless `now`.
    void recordPosition(bool now);
    QString lineName(int line) const;
    // The lines' record (player_line_record.cpp): each attempt written to
    // the history as it ends; a play once its clip's length is known, or when
    // the next attempt begins.
    void recordFailure();
    void recordPlay();
    void noteClipLength(double seconds);
    void settlePlay();
    void showLineRecords();
    std::vector<int> recordedLineOrder() const;
    void fitBrowser();
    void layOutToolRow();
    void placeHint();
    void showHint(const QString& text, const QString& detail);

    PlayRequest request_;
    PlayerContext context_;
    LineMemory ownLines_; // when the opener keeps none
    int row_ = 0;
    QLabel* hint_ = nullptr;
    LineChooser* lines_ = nullptr;
    QPushButton* changeLine_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* openList_ = nullptr;
    QProgressBar* loadProgress_ = nullptr;
    LineFailover* failover_ = nullptr;
    QPushButton* cancelSwitch_ = nullptr; // 取消, beside the countdown
    QPushButton* retry_ = nullptr;        // 重试, when every line failed
    QLabel* cover_ = nullptr;             // over the page while a line loads
    QShortcut* leaveFullScreen_ = nullptr;
    bool ownFullScreen_ = false; // full screen by F, not by the page
    browser::MediaReport media_;
    double resumeAt_ = 0;
    qint64 lastRecordMs_ = 0;
    bool singleEpisode_ = false;
    int browserHandle_ = 0;
    int toolRowShift_ = 0; // how far the hint, lines and 更换线路 moved from their described places
    int playingLine_ = 0;  // the line of the page asked for last, counting from 0
    std::optional<LineAttempt> pendingPlay_; // played, its clip's length not known yet
    QPointer<EpisodePanelWindow> panel_;
    PlaybackComfort* comfort_ = nullptr; // speed, and the next episode after the end
    ScreenAwake* awake_ = nullptr;       // the screen stays on while the video plays
    bool panelBeforeFullScreen_ = false; // the panel was open when full screen began
};

// Opens a player on the request's episode, shown with its controls and
// caption; null, and nothing opened, when that episode has no address.
PlayerWindow* openPlayer(PlayRequest request, PlayerContext context);

} // namespace pelizo
