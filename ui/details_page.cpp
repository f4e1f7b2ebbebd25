#include "ui/details_page.h"

#include "app/app_state.h"
#include "app/line_memory.h"
#include "net/download.h"
#include "player/engine_warmup.h"
#include "player/player_window.h"
#include "scrape/detail_texts.h"
#include "scrape/scrape_reason.h"
#include "text/gbk_literal.h"
#include "text/text.h"
#include "widgets/button_art.h"
#include "widgets/controls.h"
#include "widgets/history_service.h"
#include "widgets/memory_release.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/poster_image.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"
#include "widgets/row_height.h"
#include "widgets/ui_thread.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <utility>

namespace pelizo {

namespace {

// How long a double-click's release is waited for before the episode plays
// all the same.
constexpr int kReleaseWaitMs = 1500;

void appendEpisodeRow(QTreeWidget* list, std::vector<EpisodeRef>& episodes, const std::string& label,
                      const std::string& address)
{
    auto* row = new QTreeWidgetItem(list);
    row->setText(0, toQt(label));
    setRowValue(row, RowValue::Address, address);
    episodes.push_back({label, address});
}

// The information text as the system composed it, kept byte for byte on the
// edit box; the box shows it with plain line breaks.
void setInformationText(QPlainTextEdit* edit, const std::string& text)
{
    edit->setProperty("systemText", QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    edit->setPlainText(toQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

const char* const kLoadingText = u8"加载中…"_gbk.data();

// What the information box says when the detail page gave nothing: why, in
// the client's words when the page did not come.
std::string detailsFailureText(const std::string& reason)
{
    if (reason == unrecognisedPageReason() || reason == hostilePageReason())
        return reason;
    return concat({u8"详情加载失败："_gbk, plainReason(reason)});
}

} // namespace

DetailsPage::DetailsPage(PlayerContext player, HistoryService* history, QWidget* parent)
    : QWidget(parent), player_(std::move(player)), historyService_(history)
{
    setObjectName(QStringLiteral("影片详情"));
    QWidget* page = this;
    detailTitle_ = transparentLabel(page, "透明标签_详情剧名", {10, 8, 201, 28}, QString());
    QFont titleFont = detailTitle_->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    detailTitle_->setFont(titleFont);

    detailPoster_ = placed<PictureBox>(page, "图片框_详情", {10, 40, 188, 266});
    detailPoster_->setFrameStyle(QFrame::Box);
    detailPoster_->setPlaceholder(placeholderPoster(detailPoster_->size()));
    detailPoster_->setAccessibleName(QStringLiteral("海报"));

    scoreLabel_ = transparentLabel(page, "透明标签_评分", {212, 14, 367, 16}, QString());

    infoEdit_ = placed<QPlainTextEdit>(page, "编辑框_简介", {212, 40, 433, 216});
    infoEdit_->setAccessibleName(QStringLiteral("简介"));
    infoEdit_->setReadOnly(true);

    transparentLabel(page, "透明标签_来源", {212, 268, 40, 20}, QStringLiteral("来源："));
    sourceCombo_ = placed<QComboBox>(page, "组合框_来源", {252, 268, 75, 20});
    sourceCombo_->setAccessibleName(QStringLiteral("来源"));

    // At the page's right edge, inside the tab control's frame (the page is
    // 739 wide), so the list's border and scroll bar show whole.
    transparentLabel(page, "透明标签2", {648, 16, 90, 16}, QStringLiteral("双击集数播放"));

    episodeList_ = reportList(page, "超级列表框_剧集", {646, 40, 93, 216}, {}, {65});
    episodeList_->setAccessibleName(QStringLiteral("剧集"));
    // The label column takes the whole row, so that "暂无播放地址" shows
    // whole; the row carries the episode's address unseen.
    episodeList_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Reading this page, or pointing at its episodes, starts the player's
    // engine ahead of the double-click.
    warmup_ = new EngineWarmup(player_.dataFolder, this);
    warmup_->watchEpisodeList(episodeList_);

    continueButton_ = pushButton(page, "继续观看", {540, 12, 104, 22}, QString());
    continueButton_->setAccessibleDescription(QStringLiteral("从上次看到的地方继续播放"));
    continueButton_->hide();
    connect(continueButton_, &QPushButton::clicked, this, [this] {
        if (history_)
            playFromHistory(*history_);
    });

    // A player that just closed wrote where it stopped: the marks follow.
    if (historyService_)
        connect(historyService_, &HistoryService::changed, this, [this] {
            if (episodeList_->topLevelItemCount() > 0)
                showHistory();
        });

    connect(sourceCombo_, &QComboBox::activated, this, &DetailsPage::onSourceChosen);
    connect(episodeList_, &QTreeWidget::itemDoubleClicked, this, &DetailsPage::onEpisodeDoubleClicked);
    episodeList_->installEventFilter(this); // Enter plays the row, as a double-click does
    episodeList_->viewport()->installEventFilter(this); // the release that ends a double-click
}

void DetailsPage::showPosterOf(const PictureBox& tile, const std::string& posterUrl)
{
    detailPoster_->setPicture(tile.picture());
    sharpenPosterLater(detailPoster_, posterUrl); // a poster still on its way for another title is dropped
}

void DetailsPage::showPosterAt(const std::string& posterUrl) { showPosterLater(detailPoster_, posterUrl); }

void DetailsPage::setEpisodeRowHeight(int height) { setListRowHeight(episodeList_, height); }

void DetailsPage::focusEpisodes() { episodeList_->setFocus(); }

void DetailsPage::load(const TitleRef& title, std::function<void()> whenListed)
{
    title_ = title;
    detailTitle_->setText(toQt(title_.title));
    whenListed_ = std::move(whenListed);
    history_.reset();
    continueButton_->hide();
    // Nothing of the title shown before stays while this one loads.
    sourceCombo_->clear();
    episodeList_->clear();
    episodes_.clear();
    scoreLabel_->clear();
    setInformationText(infoEdit_, kLoadingText);
    // Until the sources come, the list says so rather than stand empty beside
    // the information; the row has no address, so it plays nothing.
    if (title_.kind != TitleKind::Unknown)
        appendEpisodeRow(episodeList_, episodes_, kLoadingText, "");
    const std::string& url = title_.detailUrl;
    // A later opening wins: results of an earlier worker are dropped.
    const unsigned generation = ++generation_;
    if (title_.kind == TitleKind::Film)
        runDetailsWorker<FilmDetail, FilmSource>(url, generation, scrapeFilmInfo, filmInformationText, filmScoreLine,
                                                 scrapeFilmSources, &DetailsPage::filmSources_);
    else if (title_.kind == TitleKind::Series)
        runDetailsWorker<SeriesDetail, SeriesSource>(url, generation, scrapeSeriesInfo, seriesInformationText,
                                                     seriesScoreLine, scrapeSeriesSources,
                                                     &DetailsPage::seriesSources_);
}

template <typename Detail, typename Source>
void DetailsPage::runDetailsWorker(const std::string& url, unsigned generation,
                                   bool (*scrapeInfo)(const std::string&, Detail&, std::string&),
                                   std::string (*informationText)(const Detail&),
                                   std::string (*scoreLine)(const Detail&),
                                   int (*scrapeSources)(const std::string&, std::vector<Source>&, std::string&),
                                   std::vector<Source> DetailsPage::*sourceList)
{
    QPointer<DetailsPage> self(this);
    // Read on the user-interface thread only, where the answers run.
    const auto current = [self, generation] { return self && generation == self->generation_; };
    startWorker([=] {
        Detail detail;
        std::string reason;
        const bool found = scrapeInfo(url, detail, reason);
        postToUi([=, info = found ? informationText(detail) : detailsFailureText(reason), score = scoreLine(detail)] {
            if (!current())
                return;
            setInformationText(self->infoEdit_, info);
            self->scoreLabel_->setText(toQt(score));
        });
        std::vector<Source> sources;
        scrapeSources(url, sources, reason);
        postToUi([=, sources = std::move(sources)]() mutable {
            if (!current())
                return;
            auto& list = (*self).*sourceList;
            list = std::move(sources);
            for (const auto& source : list)
                self->sourceCombo_->addItem(toQt(source.name));
            self->episodeList_->clear();
            self->episodes_.clear();
            if (list.empty()) {
                appendEpisodeRow(self->episodeList_, self->episodes_, kNoSourceLabel, "");
                return;
            }
            const QSignalBlocker blocker(self->sourceCombo_); // setting the item raises no event
            self->sourceCombo_->setCurrentIndex(0);
            self->onSourceChosen();
            releaseFreedMemorySoon(); // the title before's, and the page's scraping
            if (auto then = std::exchange(self->whenListed_, {}))
                then();
        });
    });
}

void DetailsPage::onSourceChosen()
{
    episodeList_->clear();
    episodes_.clear();
    const int i = sourceCombo_->currentIndex();
    source_ = std::max(0, i);
    // No current item, or more items than sources: nothing to show.
    if (title_.kind == TitleKind::Film && i >= 0 && static_cast<size_t>(i) < filmSources_.size())
        appendEpisodeRow(episodeList_, episodes_, kFeatureLabel, filmSources_[static_cast<size_t>(i)].playUrl);
    if (title_.kind == TitleKind::Series && i >= 0 && static_cast<size_t>(i) < seriesSources_.size()) {
        const auto& episodes = seriesSources_[static_cast<size_t>(i)].episodes;
        for (size_t n = 1; n <= episodes.size(); ++n)
            appendEpisodeRow(episodeList_, episodes_, episodeLabel(static_cast<int>(n)), episodes[n - 1]);
    }
    // A row is chosen from the start, so that Enter plays at once: the first,
    // until the history names the first one not yet watched.
    if (QTreeWidgetItem* first = episodeList_->topLevelItem(0))
        episodeList_->setCurrentItem(first);
    chooseUnwatched_ = true;
    showHistory();
}

void DetailsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    warmup_->detailsShown();
}

void DetailsPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    warmup_->detailsHidden();
}

bool DetailsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == episodeList_->viewport() && event->type() == QEvent::MouseButtonRelease && playOnRelease_) {
        playOnRelease_ = false;
        // Once the list has taken its release.
        QTimer::singleShot(0, this, &DetailsPage::playChosenEpisode);
    }
    if (watched == episodeList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && episodeList_->currentItem()) {
            onEpisodeDoubleClicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DetailsPage::showHistory()
{
    HistoryService* history = historyService_;
    if (!history || !history->enabled())
        return;
    QPointer<DetailsPage> self(this);
    const std::string url = title_.detailUrl;
    history->find(url, [self, url](std::optional<HistoryEntry> entry) {
        if (!self || !entry || url != self->title_.detailUrl)
            return;
        self->history_ = entry;
        int next = entry->episode;
        if (watchedToTheEnd(*entry) && next + 1 < self->episodeList_->topLevelItemCount())
            ++next;
        self->continueButton_->setText(QStringLiteral("继续观看 第%1集").arg(next + 1));
        self->continueButton_->show();
        self->continueButton_->raise();
        if (entry->source != self->sourceCombo_->currentIndex())
            return;
        // Once per listing, and only while the user has not moved off the
        // first row: the episode to go on with becomes the chosen row.
        if (std::exchange(self->chooseUnwatched_, false)
            && self->episodeList_->currentItem() == self->episodeList_->topLevelItem(0))
            if (QTreeWidgetItem* item = self->episodeList_->topLevelItem(next))
                self->episodeList_->setCurrentItem(item);
        // Episodes before the one reached count as seen; that one says how far.
        for (int row = 0; row < self->episodeList_->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = self->episodeList_->topLevelItem(row);
            if (row < entry->episode || (row == entry->episode && watchedToTheEnd(*entry))) {
                item->setForeground(0, self->palette().brush(QPalette::PlaceholderText));
                item->setToolTip(0, QStringLiteral("已看过"));
            } else if (row == entry->episode) {
                item->setToolTip(0, QStringLiteral("看到 ") + reachedClock(entry->position));
                QFont bold = item->font(0);
                bold.setBold(true);
                item->setFont(0, bold);
            }
        }
    });
}

void DetailsPage::playFromHistory(const HistoryEntry& entry)
{
    if (entry.source >= 0 && entry.source < sourceCombo_->count() && entry.source != sourceCombo_->currentIndex()) {
        const QSignalBlocker blocker(sourceCombo_);
        sourceCombo_->setCurrentIndex(entry.source);
        onSourceChosen();
    }
    int row = entry.episode;
    double at = entry.position;
    if (watchedToTheEnd(entry) && row + 1 < episodeList_->topLevelItemCount()) {
        ++row; // the next episode, from its start
        at = 0;
    }
    QTreeWidgetItem* item = episodeList_->topLevelItem(row);
    if (!item)
        return;
    episodeList_->setCurrentItem(item);
    // The line that played it is where the player starts, for this title
    // from now on.
    if (player_.lineMemory && entry.line >= 0 && static_cast<size_t>(entry.line) < appState().InterfaceList.size())
        player_.lineMemory->markPlayed(entry.detailUrl, entry.line);
    PlayRequest request = playRequest(row);
    request.resumeAt = at;
    openPlayerOn(std::move(request));
}

void DetailsPage::closePlayers()
{
    for (const QPointer<PlayerWindow>& player : std::exchange(players_, {}))
        delete player.data();
}

PlayRequest DetailsPage::playRequest(int row) const
{
    PlayRequest request;
    request.title = title_;
    request.source = source_;
    request.episodes = episodes_;
    request.row = row;
    request.lines = appState().InterfaceList;
    return request;
}

void DetailsPage::onEpisodeDoubleClicked()
{
    // A double-click arrives on its second press, with the button still
    // down. The player hides this window; a release that then finds no
    // window of ours leaves Qt and the list believing the button held, and
    // the pointer coming back over the list could be taken for the next
    // click. So the player opens once the release has landed here (or after
    // a while, should it never come).
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        if (playOnRelease_)
            return;
        playOnRelease_ = true;
        QTimer::singleShot(kReleaseWaitMs, this, [this] {
            if (!playOnRelease_)
                return;
            playOnRelease_ = false;
            playChosenEpisode();
        });
        return;
    }
    playChosenEpisode();
}

void DetailsPage::playChosenEpisode()
{
    if (QTreeWidgetItem* item = episodeList_->currentItem())
        openPlayerOn(playRequest(episodeList_->indexOfTopLevelItem(item)));
}

void DetailsPage::openPlayerOn(PlayRequest request)
{
    const std::string title = request.title.detailUrl;
    const int source = request.source;
    PlayerWindow* player = openPlayer(std::move(request), player_);
    if (!player)
        return;
    std::erase_if(players_, [](const QPointer<PlayerWindow>& p) { return p.isNull(); });
    players_.emplace_back(player);
    // The list follows the episode playing while this title and source show.
    QPointer<DetailsPage> self(this);
    connect(player, &PlayerWindow::episodeChanged, this, [self, title, source](int row) {
        if (self && self->title_.detailUrl == title && self->source_ == source)
            if (QTreeWidgetItem* item = self->episodeList_->topLevelItem(row))
                self->episodeList_->setCurrentItem(item);
    });
}

} // namespace pelizo
