// The details page (影片详情): the title shown, its poster, score and
// information, the sources and their episode list, the film and series
// workers that fill them, and the double-click that opens the player.
#pragma once

#include "history/history_store.h"
#include "player/player_window.h"
#include "scrape/film_scraper.h"
#include "scrape/series_scraper.h"
#include "scrape/title_ref.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QImage;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace pelizo {

class EngineWarmup;
class HistoryService;
class PictureBox;

class DetailsPage : public QWidget {
    Q_OBJECT
public:
    // The players it opens work with `player` (the main window they hide,
    // the profile's folder, the preferences, the history, the line memory);
    // `history` (may be null) marks the episodes watched.
    DetailsPage(PlayerContext player, HistoryService* history, QWidget* parent = nullptr);

    // The tile's picture at once, then the same poster fetched again from
    // `posterUrl` and shown sharp at this page's size (the grid keeps only
    // the pictures it shows, scaled to its tiles).
    void showPosterOf(const PictureBox& tile, const std::string& posterUrl);
    // The poster downloaded from its address (a search hit's).
    void showPosterAt(const std::string& posterUrl);
    // Shows the title's name, clears the sources and starts the film or
    // series worker for its detail address (none for an address of neither
    // kind); a later call wins over an earlier one's results. `whenListed`
    // runs once the sources and episodes are shown.
    void load(const TitleRef& title, std::function<void()> whenListed = {});
    const TitleRef& title() const { return title_; }
    // The request a double-click on episode `row` opens the player with.
    PlayRequest playRequest(int row) const;
    // How long the players it opens wait for a line (tests shorten it).
    void setFailoverTimes(FailoverTimes times) { player_.failover = times; }
    // Closes the players it opened, while what they were handed still lives.
    void closePlayers();
    // Plays the episode the history names, on its source and line, from its
    // second; an episode watched to its end gives way to the next one.
    void playFromHistory(const HistoryEntry& entry);
    // The rows are as high as the window's row height says.
    void setEpisodeRowHeight(int height);
    void focusEpisodes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool playOnRelease_ = false; // a double-click's second press is still down
    template <typename Detail, typename Source>
    void runDetailsWorker(const std::string& url, unsigned generation,
                          bool (*scrapeInfo)(const std::string&, Detail&, std::string&),
                          std::string (*informationText)(const Detail&), std::string (*scoreLine)(const Detail&),
                          int (*scrapeSources)(const std::string&, std::vector<Source>&, std::string&),
                          std::vector<Source> DetailsPage::*sourceList);
    void onSourceChosen();
    void onEpisodeDoubleClicked();
    void playChosenEpisode();
    void openPlayerOn(PlayRequest request);
    // The title's history, once known: episodes watched marked, and
    // 继续观看 above the list.
    void showHistory();

    QLabel* detailTitle_ = nullptr;
    PictureBox* detailPoster_ = nullptr;
    QLabel* scoreLabel_ = nullptr;
    QPlainTextEdit* infoEdit_ = nullptr;
    QComboBox* sourceCombo_ = nullptr;
    QTreeWidget* episodeList_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    EngineWarmup* warmup_ = nullptr;
    std::function<void()> whenListed_;
    std::optional<HistoryEntry> history_;
    PlayerContext player_;
    HistoryService* const historyService_;
    TitleRef title_;                      // the title shown
    unsigned generation_ = 0;             // each opening's number: an older worker's results are dropped
    std::vector<FilmSource> filmSources_; // what the worker found for a film
    std::vector<SeriesSource> seriesSources_;
    int source_ = 0;                              // the source chosen
    bool chooseUnwatched_ = false;                // the next history answer picks the row to go on with
    std::vector<EpisodeRef> episodes_;            // the rows of the episode list, as listed
    std::vector<QPointer<PlayerWindow>> players_; // opened here, and maybe still open
};

} // namespace pelizo
