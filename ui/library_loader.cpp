// The library page's loader: the worker that fetches a listing page and its
// posters, and what the grid shows while it loads, when it fails and as the
// posters arrive.
#include "ui/library_page.h"

#include "app/app_state.h"
#include "app/timings.h"
#include "net/download_many.h"
#include "scrape/listing_scraper.h"
#include "scrape/scrape_reason.h"
#include "text/cancellation.h"
#include "widgets/memory_release.h"
#include "widgets/picture_box.h"
#include "widgets/poster_image.h"
#include "widgets/poster_pool.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"
#include "widgets/ui_thread.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>
#include <utility>

namespace pelizo {
namespace {

// What the grid says when a page came back without a title: the client's
// error, a page whose markers moved, or a page refused as hostile.
QString listingFailureText(const std::string& reason)
{
    if (reason == unrecognisedPageReason())
        return QStringLiteral("页面结构已变化，暂时无法解析");
    if (reason == nothingListedReason())
        return toQt(reason);
    if (reason == hostilePageReason())
        return toQt(reason);
    return QStringLiteral("列表加载失败：") + toQt(plainReason(reason));
}

// Runs its routine as it goes: the last of the jobs sharing it, whichever
// ends last, or is dropped unrun, finishes the page.
class PageFinished {
public:
    explicit PageFinished(std::function<void()> routine) : routine_(std::move(routine)) {}
    ~PageFinished() { routine_(); }
    PageFinished(const PageFinished&) = delete;
    PageFinished& operator=(const PageFinished&) = delete;

private:
    std::function<void()> routine_;
};

} // namespace

void LibraryPage::showGridStatus(const QString& text, bool retry)
{
    gridStatusText_->setText(text);
    retryButton_->setVisible(retry);
    // While it loads, the wait can end; once a page has failed there is
    // nothing left to wait for, and 重试, in the same place, is the way on.
    cancelLoadButton_->setVisible(!retry && appState().listLoading);
    gridStatus_->show();
    gridStatus_->raise();
}

void LibraryPage::loadListingPage()
{
    AppState& state = appState();
    state.listLoading = true;
    showGridStatus(QStringLiteral("正在加载列表…"), false);
    listingItems_.clear();
    if (filmRadio_->isChecked())
        state.listingCategory = 1;
    if (seriesRadio_->isChecked())
        state.listingCategory = 2;
    const int category = state.listingCategory;
    markCategory(category);
    showFilterInForce();
    if (Preferences* remembered = preferences_)
        remembered->setCategory(category); // the next run starts here
    const std::string type = state.typeCode;
    const std::string year = state.yearCode;
    const int page = state.currentPage;
    const QSize tileSize = tiles_.front()->size();
    const CatalogueHosts hosts = hosts_;

    // A later loader supersedes this one: its results are dropped and it
    // stops downloading, and its posters not decoded yet are never decoded.
    // 取消 stops its transfers at once.
    listingCancel_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = listingCancel_;
    const std::shared_ptr<std::atomic<unsigned>> generations = listingGeneration_;
    const unsigned generation = ++*generations;
    const PosterRequest posters = gridPosters_.next();
    QPointer<LibraryPage> self(this);
    const auto current = [self, generations, generation] { return self && generations->load() == generation; };
    startWorker([self, cancel, generations, generation, current, posters, hosts, category, type, year, page, tileSize] {
        const CancelScope scope(cancel.get());
        const auto superseded = [generations, generation] { return generations->load() != generation; };
        std::vector<ListingItem> items;
        std::string reason;
        const int count = fetchListingPage(hosts, category, type, year, page, items, reason);
        std::vector<std::string> posterUrls;
        posterUrls.reserve(items.size());
        for (const ListingItem& item : items)
            posterUrls.push_back(item.posterUrl);
        postToUi([current, self, page, count, items, reason]() mutable {
            if (current())
                self->showListingHeader(page, count, items, reason);
        });
        // The page is finished once its last poster is shown, or dropped:
        // when the loader and every decoding job have let go of this.
        const auto finished = std::make_shared<PageFinished>([current, self, shown = static_cast<int>(items.size())] {
            postToUi([current, self, shown] {
                if (current())
                    self->finishListing(shown);
            });
        });
        // Several posters at a time; each is decoded and scaled in the poster
        // pool while the next ones arrive. This thread only downloads, and
        // the user-interface thread only shows the finished picture.
        downloadMany(
            posterUrls,
            [&](size_t k, std::string bytes) {
                runPosterJob(posters,
                             [finished, current, self, k, tileSize, bytes = std::move(bytes), title = items[k].title] {
                                 QImage poster = decodeScaledImage(QByteArray::fromStdString(bytes), tileSize);
                                 postToUi([current, self, k, poster = std::move(poster), title]() mutable {
                                     if (current())
                                         self->fillTile(static_cast<int>(k) + 1, std::move(poster), title);
                                 });
                             });
            },
            superseded);
    });
}

void LibraryPage::cancelLoading()
{
    if (!appState().listLoading)
        return;
    *listingCancel_ = true;
    ++*listingGeneration_; // whatever the loader still brings is dropped
    gridPosters_.drop();
    appState().listLoading = false;
    for (PictureBox* tile : tiles_)
        tile->setVisible(false); // no tile, as after a page that failed
    for (QLabel* label : tileLabels_)
        label->setVisible(false);
    showGridStatus(QStringLiteral("已取消加载"), true);
}

void LibraryPage::showListingHeader(int page, int count, const std::vector<ListingItem>& items,
                                    const std::string& reason)
{
    appState().pageCount = count;
    if (!firstGridReported_)
        reportTiming("listing scraped");
    pageLabel_->setText(QString::number(page) + QLatin1Char('/') + QString::number(count));
    previousButton_->setEnabled(page != 1);
    nextButton_->setEnabled(page < count);
    shownDetailUrls_.clear();
    shownPosterUrls_.clear();
    for (const ListingItem& item : items) {
        shownDetailUrls_.push_back(item.detailUrl);
        shownPosterUrls_.push_back(item.posterUrl);
    }
    tileFilled_.assign(shownDetailUrls_.size(), false);
    if (items.empty()) {
        // Retrying helps a failure, not a page that lists nothing.
        showGridStatus(listingFailureText(reason), reason != nothingListedReason());
        return;
    }
    gridStatus_->hide();
    if (tilePicture(tabStop_) == nullptr || static_cast<size_t>(tabStop_) > items.size())
        makeTabStop(1); // the grid's Tab stop is a tile that shows
    // The titles show at once, each over a placeholder until its poster comes.
    for (size_t i = 0; i < items.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        if (PictureBox* tile = tilePicture(k)) {
            tile->setPicture({});
            tile->setVisible(true);
        }
        if (QLabel* label = titleLabelOfTile(k)) {
            label->setText(toQt(items[i].title));
            label->setVisible(true);
        }
        if (PictureBox* tile = tilePicture(k))
            tile->setAccessibleName(toQt(items[i].title));
    }
}

// Posters arrive in any order; a tile shows its own as soon as it is there.
// `listingItems_` grows in tile order, so entry k always belongs to tile k.
void LibraryPage::fillTile(int k, QImage poster, const std::string& title)
{
    if (k < 1 || static_cast<size_t>(k) > tileFilled_.size())
        return;
    if (PictureBox* tile = tilePicture(k)) {
        tile->setVisible(true);
        tile->setReadyImage(std::move(poster)); // the picture, not the bytes it came from
    }
    if (QLabel* label = titleLabelOfTile(k)) {
        label->setVisible(true);
        label->setText(toQt(title));
    }
    tileFilled_[static_cast<size_t>(k - 1)] = true;
    std::vector<std::string>& items = listingItems_;
    while (items.size() < tileFilled_.size() && tileFilled_[items.size()])
        items.push_back(shownDetailUrls_[items.size()]);
}

TitleRef LibraryPage::titleOfTile(int k) const
{
    if (k < 1 || static_cast<size_t>(k) > listingItems_.size())
        return {}; // no listing shown on this tile yet
    const size_t at = static_cast<size_t>(k - 1);
    const QLabel* label = titleLabelOfTile(k);
    return titleRef(listingItems_[at], label ? fromQt(label->text()) : std::string(),
                    at < shownPosterUrls_.size() ? shownPosterUrls_[at] : std::string(), hosts_);
}

void LibraryPage::onTileDoubleClicked(PictureBox* tile) { emit tileOpened(titleOfTile(tile->tag()), tile); }

void LibraryPage::finishListing(int shown)
{
    for (int j = 1; j <= kTileCount - shown; ++j) {
        if (PictureBox* tile = tilePicture(shown + j))
            tile->setVisible(false);
        if (QLabel* label = titleLabelOfTile(shown + j))
            label->setVisible(false);
    }
    appState().listLoading = false;
    cancelLoadButton_->hide(); // a page that listed nothing is over too
    releaseFreedMemorySoon();  // the page before's posters
    if (!firstGridReported_) {
        firstGridReported_ = true;
        reportTiming("last poster of the first grid shown");
    }
}

} // namespace pelizo
