// PlayerWindow: one embedded browser playing the current episode through the
// chosen line (a parse interface), with previous/next and the episode panel.
#pragma once

#include "browser/binding/binding.h"

#include <QPointer>
#include <QWidget>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QShortcut;
class QPushButton;
class QTimer;
class QTreeWidget;

namespace pelizo {

class EpisodePanelWindow;

// The tool row's hint while nothing is wrong.
inline constexpr const char* kPlayerHintText = "播放卡慢或播放不了，换一条线路";

class PlayerWindow : public QWidget {
    Q_OBJECT
public:
    // The language the browser engine speaks in the player, settled on its
    // command line at start-up.
    static constexpr const char* kLocale = "zh-CN";

    // The creation routine: lines, MainWindow hidden, the browser made on
    // line 1. `episodes` and `title` are the details tab's list and label;
    // the browser's profile goes below `dataFolder`.
    PlayerWindow(QWidget* mainWindow, QTreeWidget* episodes, QLabel* title, std::string dataFolder);
    ~PlayerWindow() override; // MainWindow is shown again

    // The caption: the title, " - ", and column 0 of that row.
    void setPlayerCaption(int row);
    // Loads the chosen line's prefix directly followed by the episode address.
    void playCurrentEpisode();
    void nextEpisode();
    void previousEpisode();
    void openEpisodePanel();
    // Makes `row` of the episode list the current episode and plays it.
    void playRow(int row);

    // The controls the opener makes visible (the three stepping buttons stay
    // hidden for a one-row list).
    void showControls();
    std::string playAddress() const;
    QTreeWidget* episodes() const;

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
    bool linePlays() const { return playing_; }
    static void setLoadTimeLimit(int milliseconds);
    // How long the hint announces a switch to the next line before making it.
    static void setFailoverDelay(int milliseconds);
    // The second the video goes to once it plays (continuing from the history).
    void setResumeAt(double seconds);

    // The player's keys (see installKeys), callable as the keys are.
    void togglePause();
    void seek(int seconds);
    void changeVolume(int tenths);
    void toggleFullScreen();
    void nextLine();
    void showShortcutList();
    // This window's browser, which follows the window's size.
    void setBrowserHandle(int windowHandle);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static int loadTimeLimit();
    void installKeys();
    // A media command for the page's video; the key stands in for it where
    // no video can be reached.
    void mediaCommand(const char* command, double value, const char* key, const char* code, int keyCode);
    void leaveFullScreen();
    void lineFailed(const QString& detail, bool silent);
    void switchLine();
    void cancelSwitch();
    void retryLines();
    void linePlayed();
    // Writes the episode and second reached to the history: at most every
    // few seconds, unless `now`.
    void recordPosition(bool now);
    QString lineName(int line) const;
    void fitBrowser();
    void layOutToolRow();
    void placeHint();
    void showHint(const QString& text, const QString& detail);
    void onLoadTimeLimit();

    QPointer<QWidget> mainWindow_;
    QPointer<QTreeWidget> episodes_;
    QPointer<QLabel> title_;
    std::string dataFolder_;
    QLabel* hint_ = nullptr;
    QComboBox* lines_ = nullptr;
    QPushButton* changeLine_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* openList_ = nullptr;
    QProgressBar* loadProgress_ = nullptr;
    QTimer* loadLimit_ = nullptr;
    QTimer* switchTimer_ = nullptr;     // the countdown to the next line
    QPushButton* cancelSwitch_ = nullptr; // 取消, beside the countdown
    QPushButton* retry_ = nullptr;        // 重试, when every line failed
    QLabel* cover_ = nullptr;             // over the page while a line loads
    QShortcut* leaveFullScreen_ = nullptr;
    std::string titleKey_;              // the title whose lines are remembered
    int switchTo_ = -1;
    bool failedSilent_ = false;
    bool playing_ = false;              // the line's video clock moved on
    bool ownFullScreen_ = false;        // full screen by F, not by the page
    double firstPosition_ = -1;         // the clock's first report since the load began
    browser::MediaReport media_;
    double resumeAt_ = 0;
    qint64 lastRecordMs_ = 0;
    bool singleEpisode_ = false;
    int browserHandle_ = 0;
    int toolRowShift_ = 0; // how far the hint, lines and 更换线路 moved from their described places
    int playingLine_ = 0;  // the line of the page asked for last, counting from 0
    QPointer<EpisodePanelWindow> panel_;
};

// The episode double-click of the details tab: opens a player on the
// selected row, unless the row has no address.
PlayerWindow* openPlayer(QWidget* mainWindow, QTreeWidget* episodes, QLabel* title, const std::string& dataFolder);

} // namespace pelizo
