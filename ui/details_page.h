// The details page (影片详情): the title shown, its poster, score and
// information, the sources and their episode list, the film and series
// workers that fill them, and the double-click that opens the player.
#pragma once

#include "history/history_store.h"
#include "scrape/film_scraper.h"
#include "scrape/series_scraper.h"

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

struct AppState;
class PictureBox;

// A detail address on the film host ("http://d…") or the series host ("http://t…").
bool isFilmAddress(const std::string& url);
bool isSeriesAddress(const std::string& url);

class EngineWarmup;

class DetailsPage : public QWidget {
    Q_OBJECT
public:
    // The player it opens keeps its browser profile below `dataFolder`.
    explicit DetailsPage(std::string dataFolder, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    // The tile's poster again from its bytes, sharp at this page's size.
    void showPosterOf(const PictureBox& tile);
    // The poster downloaded from its address (a search hit's).
    void showPosterAt(const std::string& posterUrl);
    // Clears the sources and starts the worker for the current detail
    // address; a later call wins over an earlier one's results.
    // `whenListed` runs once the sources and episodes are shown.
    void load(std::function<void()> whenListed = {});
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
    template <typename Detail, typename Source>
    void runDetailsWorker(const std::string& url, unsigned generation,
                          bool (*scrapeInfo)(const std::string&, Detail&, std::string&),
                          std::string (*informationText)(const Detail&), std::string (*scoreLine)(const Detail&),
                          int (*scrapeSources)(const std::string&, std::vector<Source>&, std::string&),
                          std::vector<Source> AppState::*sourceList);
    void onSourceChosen();
    void onEpisodeDoubleClicked();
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
    const std::string dataFolder_;
};

} // namespace pelizo
