// The details page (影片详情): the title shown, its poster, score and
// information, the sources and their episode list, the film and series
// workers that fill them, and the double-click that opens the player.
#pragma once

#include "scrape/film_scraper.h"
#include "scrape/series_scraper.h"

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QImage;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

namespace pelizo {

struct AppState;
class PictureBox;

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
    void load();
    // The rows are as high as the window's row height says.
    void setEpisodeRowHeight(int height);
    void focusEpisodes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    template <typename Detail, typename Source>
    void runDetailsWorker(const std::string& url, unsigned generation,
                          bool (*scrapeInfo)(const std::string&, Detail&, std::string&),
                          std::string (*informationText)(const Detail&), std::string (*scoreLine)(const Detail&),
                          int (*scrapeSources)(const std::string&, std::vector<Source>&, std::string&),
                          std::vector<Source> AppState::*sourceList);
    void onSourceChosen();
    void onEpisodeDoubleClicked();

    QLabel* detailTitle_ = nullptr;
    PictureBox* detailPoster_ = nullptr;
    QLabel* scoreLabel_ = nullptr;
    QPlainTextEdit* infoEdit_ = nullptr;
    QComboBox* sourceCombo_ = nullptr;
    QTreeWidget* episodeList_ = nullptr;
    const std::string dataFolder_;
};

} // namespace pelizo
