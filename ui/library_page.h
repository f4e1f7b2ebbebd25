// The library page (片库): the 35-tile poster grid and its loader, the
// category, filter, paging and jump commands with their busy guard, and the
// quick search box of its header row.
#pragma once

#include "scrape/catalogue_hosts.h"
#include "scrape/listing_filters.h"
#include "scrape/listing_scraper.h"
#include "scrape/title_ref.h"
#include "widgets/poster_pool.h"

#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QByteArray;
class QComboBox;
class QFrame;
class QImage;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pelizo {

class PictureBox;
class Preferences;

class LibraryPage : public QWidget {
    Q_OBJECT
public:
    // The grid's tiles; a tile's label is tagged with the tile's number plus
    // this count.
    static constexpr int kTileCount = 35;

    // `preferences` (may be null) remembers the category for the next run.
    LibraryPage(CatalogueHosts hosts, Preferences* preferences, QWidget* parent = nullptr);
    ~LibraryPage() override;

    // Copies the template tile and its label into the 7 x 5 grid.
    void layOutTiles();
    // Loads the current page of the chosen category and filters.
    void loadListingPage();
    // While a page loads, says so and answers true: one loader at a time.
    bool refuseWhileLoading();

    PictureBox* tilePicture(int tag) const;
    QLabel* tileLabel(int tag) const;
    // The label under tile k.
    QLabel* titleLabelOfTile(int k) const { return tileLabel(k + kTileCount); }
    // Films (1) or series (2) chosen, with their filters, loading nothing.
    void chooseCategory(int category);
    // The title tile k shows, once its poster is there (an empty address
    // before: nothing to open yet).
    TitleRef titleOfTile(int k) const;
    // The detail addresses of the tiles filled so far, in tile order.
    const std::vector<std::string>& listingItems() const { return listingItems_; }

    // The quick search's button, greyed while a search runs.
    void setQuickSearchEnabled(bool enabled);
    // The hosts the next load lists from (the sources saved in 设置).
    void setHosts(const CatalogueHosts& hosts) { hosts_ = hosts; }
    const CatalogueHosts& hosts() const { return hosts_; }

signals:
    // A tile was double-clicked (or Enter pressed on it): the title it
    // shows, with an empty address when it shows none yet.
    void tileOpened(const TitleRef& title, PictureBox* tile);
    // 搜索 in the header row, with the box's text.
    void quickSearchRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSeriesCategory();
    void onFilmCategory();
    void onApplyFilter();
    void onPreviousPage();
    void onNextPage();
    void onJump();
    void showListingHeader(int page, int count, const std::vector<ListingItem>& items, const std::string& reason);
    void showGridStatus(const QString& text, bool retry);
    void markCategory(int category);
    // 筛选 and its panel say which filter codes are in force.
    void showFilterInForce();
    void cancelLoading();
    void stepFocus(PictureBox* from, int columns, int rows);
    void makeTabStop(int k);
    void fillTile(int k, QImage poster, const std::string& title);
    void finishListing(int shown);
    static void fillCombo(QComboBox* combo, const std::vector<FilterItem>& items);

    void onTileDoubleClicked(PictureBox* tile);

    CatalogueHosts hosts_;
    Preferences* const preferences_;
    std::vector<std::string> listingItems_; // filled tiles' detail addresses, in tile order
    QPushButton* seriesButton_ = nullptr;
    QPushButton* filmButton_ = nullptr;
    QLineEdit* quickSearchEdit_ = nullptr;
    QPushButton* quickSearchButton_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QLineEdit* jumpEdit_ = nullptr;
    QPushButton* jumpButton_ = nullptr;
    QRadioButton* seriesRadio_ = nullptr;
    QRadioButton* filmRadio_ = nullptr;
    QComboBox* yearCombo_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QFrame* filterPanel_ = nullptr;
    QLabel* filterInForce_ = nullptr;
    QFrame* gridStatus_ = nullptr;
    QLabel* gridStatusText_ = nullptr;
    QPushButton* retryButton_ = nullptr;
    QPushButton* cancelLoadButton_ = nullptr;
    std::shared_ptr<std::atomic<bool>> listingCancel_; // the running loader's own stop flag
    std::vector<PictureBox*> tiles_;
    std::vector<QLabel*> tileLabels_;
    int tabStop_ = 1; // the tile that takes Tab
    bool firstGridReported_ = false;
    // The loader whose results the tiles take; an earlier one's are dropped
    // and its worker stops. Shared with the workers, which only read it.
    std::shared_ptr<std::atomic<unsigned>> listingGeneration_ = std::make_shared<std::atomic<unsigned>>(0);
    // The place of the page's posters in the poster pool: a later page, or
    // 取消, drops the posters of this one that are not decoded yet.
    PosterPlace gridPosters_;
    std::vector<std::string> shownDetailUrls_; // the page being filled, in tile order
    std::vector<std::string> shownPosterUrls_; // their posters' addresses
    std::vector<bool> tileFilled_;
};

} // namespace pelizo
