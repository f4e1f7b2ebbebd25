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
class QPushButton;
class QTimer;
class QTreeWidget;

namespace pelizo {

class EpisodePanelWindow;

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
    static void setLoadTimeLimit(int milliseconds);
    // This window's browser, which follows the window's size.
    void setBrowserHandle(int windowHandle);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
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
