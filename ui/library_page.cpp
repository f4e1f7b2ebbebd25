#include "ui/library_page.h"

#include "app/app_state.h"
#include "app/task_pool.h"
#include "app/timings.h"
#include "net/download_many.h"
#include "scrape/listing_scraper.h"
#include "scrape/scrape_reason.h"
#include "text/cancellation.h"
#include "ui/button_art.h"
#include "ui/controls.h"
#include "ui/picture_box.h"
#include "ui/platform.h"
#include "ui/poster_image.h"
#include "ui/qt_text.h"
#include "ui/ui_thread.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyle>

namespace pelizo {
namespace {

constexpr int kTileCount = 35;

QLabel* tileLabelLike(QWidget* parent, const QLabel* model)
{
    auto* label = new QLabel(model ? model->text() : QString(), parent);
    if (model) {
        label->setObjectName(model->objectName());
        label->setGeometry(model->geometry());
        label->setAlignment(model->alignment());
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    return label;
}

// Leading decimal digits as a number; 0 when there are none.
int leadingNumber(const QString& text)
{
    int digits = 0;
    while (digits < text.size() && digits < 9 && text.at(digits).isDigit() && text.at(digits).unicode() < 128)
        ++digits;
    return digits == 0 ? 0 : text.left(digits).toInt();
}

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
    return QStringLiteral("列表加载失败：") + toQt(reason);
}

} // namespace

LibraryPage::LibraryPage(CatalogueHosts hosts, QWidget* parent) : QWidget(parent), hosts_(std::move(hosts))
{
    setObjectName(QStringLiteral("片库"));
    QWidget* page = this;
    auto* seriesFrame = placed<QFrame>(page, "外形框1", {11, 5, 73, 27});
    seriesButton_ = pushButton(seriesFrame, "电视剧", {1, 1, 71, 25}, QStringLiteral("电视剧"));
    auto* filmFrame = placed<QFrame>(page, "外形框2", {88, 5, 73, 27});
    filmButton_ = pushButton(filmFrame, "电影", {1, 1, 71, 25}, QStringLiteral("电影"));

    quickSearchEdit_ = placed<QLineEdit>(page, "编辑框2", {300, 8, 120, 24});
    quickSearchEdit_->setText(QStringLiteral("请输入搜索内容"));
    quickSearchEdit_->setAccessibleName(QStringLiteral("搜索内容"));
    quickSearchButton_ = pushButton(page, "按钮1", {424, 8, 50, 24}, QStringLiteral("搜索"));

    pageLabel_ = transparentLabel(page, "透明标签_页数", {490, 10, 46, 20}, QString());
    previousButton_ = pushButton(page, "上一页", {544, 10, 50, 20}, QStringLiteral("上一页"));
    nextButton_ = pushButton(page, "下一页", {597, 10, 50, 20}, QStringLiteral("下一页"));
    jumpEdit_ = placed<QLineEdit>(page, "编辑框_跳转", {649, 10, 48, 20});
    jumpEdit_->setAccessibleName(QStringLiteral("页码"));
    jumpButton_ = pushButton(page, "跳转", {700, 10, 37, 20}, QStringLiteral("跳转"));

    auto* tile = placed<PictureBox>(page, "图片框1", {6, 40, 100, 130});
    tile->setFrameStyle(QFrame::Box);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setPlaceholder(placeholderPoster(tile->size()));
    tile->setFocusPolicy(Qt::StrongFocus);           // arrows move through the grid, Enter opens
    tile->setAccessibleName(QStringLiteral("海报")); // then the title it shows
    connect(tile, &PictureBox::stepRequested, this, &LibraryPage::stepFocus);
    QLabel* label = transparentLabel(page, "透明标签1", {7, 173, 100, 26}, QString());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tiles_.push_back(tile);
    tileLabels_.push_back(label);
    connect(tile, &PictureBox::doubleClicked, this, &LibraryPage::tileOpened);

    // The filters sit in a panel that 筛选 in the header row opens: at the
    // window's width there is no room for them beside the grid.
    filterButton_ = pushButton(page, "筛选", {180, 8, 56, 24}, QStringLiteral("筛选"));
    filterButton_->setCheckable(true);
    filterPanel_ = placed<QFrame>(page, "筛选面板", {180, 34, 300, 116});
    filterPanel_->setFrameStyle(QFrame::StyledPanel);
    filterPanel_->setAutoFillBackground(true);
    filterPanel_->setAccessibleName(QStringLiteral("筛选条件"));
    filterPanel_->hide();
    connect(filterButton_, &QPushButton::toggled, this, [this](bool open) {
        filterPanel_->setVisible(open);
        if (open) {
            filterPanel_->raise();
            typeCombo_->setFocus();
        }
    });
    auto* closePanel = new QShortcut(QKeySequence(Qt::Key_Escape), filterPanel_);
    closePanel->setContext(Qt::WidgetWithChildrenShortcut); // Esc inside the panel closes it
    connect(closePanel, &QShortcut::activated, filterButton_, [this] {
        filterButton_->setChecked(false);
        filterButton_->setFocus();
    });
    QWidget* panel = filterPanel_;
    auto* categoryGroup = placed<QGroupBox>(panel, "分组框1", {8, 6, 176, 32});
    categoryGroup->setAccessibleName(QStringLiteral("类型"));
    auto* typeCaption = new QLabel(QStringLiteral("类型："), categoryGroup);
    typeCaption->setGeometry(6, 10, 46, 20);
    seriesRadio_ = placed<QRadioButton>(categoryGroup, "单选框_电视剧", {54, 10, 56, 20});
    seriesRadio_->setText(QStringLiteral("电视剧"));
    filmRadio_ = placed<QRadioButton>(categoryGroup, "单选框_电影", {120, 10, 48, 20});
    filmRadio_->setText(QStringLiteral("电影"));
    seriesRadio_->setChecked(true);

    transparentLabel(panel, "筛选年代", {8, 48, 40, 22}, QStringLiteral("年代："));
    yearCombo_ = placed<QComboBox>(panel, "组合框_年代", {48, 48, 92, 22});
    yearCombo_->setAccessibleName(QStringLiteral("年代"));
    transparentLabel(panel, "筛选题材", {150, 48, 40, 22}, QStringLiteral("题材："));
    typeCombo_ = placed<QComboBox>(panel, "组合框_类型", {190, 48, 100, 22});
    typeCombo_->setAccessibleName(QStringLiteral("题材"));
    fillCombo(typeCombo_, typeFilterItems(2));
    fillCombo(yearCombo_, yearFilterItems(2));
    applyButton_ = pushButton(panel, "按钮_确定", {232, 84, 58, 24}, QStringLiteral("确定"));

    // Over the grid while a page loads, or when it came back without a title:
    // what happens, and 重试 after a failure.
    gridStatus_ = placed<QFrame>(page, "列表状态", {193, 377, 360, 96});
    gridStatus_->setFrameStyle(QFrame::StyledPanel);
    gridStatus_->setAutoFillBackground(true);
    gridStatus_->setAccessibleName(QStringLiteral("列表状态"));
    gridStatusText_ = transparentLabel(gridStatus_, "列表状态文字", {10, 10, 340, 44}, QString());
    gridStatusText_->setAlignment(Qt::AlignCenter);
    gridStatusText_->setWordWrap(true);
    gridStatusText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    retryButton_ = pushButton(gridStatus_, "重试", {145, 60, 70, 26}, QStringLiteral("重试"));
    cancelLoadButton_ = pushButton(gridStatus_, "取消加载", {145, 60, 70, 26}, QStringLiteral("取消"));
    gridStatus_->hide();
    connect(cancelLoadButton_, &QPushButton::clicked, this, &LibraryPage::cancelLoading);
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        if (!refuseWhileLoading())
            loadListingPage();
    });

    connect(seriesButton_, &QPushButton::clicked, this, &LibraryPage::onSeriesCategory);
    connect(filmButton_, &QPushButton::clicked, this, &LibraryPage::onFilmCategory);
    connect(applyButton_, &QPushButton::clicked, this, &LibraryPage::onApplyFilter);
    connect(applyButton_, &QPushButton::clicked, filterButton_, [this] { filterButton_->setChecked(false); });
    connect(previousButton_, &QPushButton::clicked, this, &LibraryPage::onPreviousPage);
    connect(nextButton_, &QPushButton::clicked, this, &LibraryPage::onNextPage);
    connect(jumpButton_, &QPushButton::clicked, this, &LibraryPage::onJump);
    connect(jumpEdit_, &QLineEdit::returnPressed, this, &LibraryPage::onJump);
    connect(quickSearchButton_, &QPushButton::clicked, this,
            [this] { emit quickSearchRequested(quickSearchEdit_->text()); });
    // Enter in the box searches too, unless a search already runs.
    connect(quickSearchEdit_, &QLineEdit::returnPressed, this, [this] {
        if (quickSearchButton_->isEnabled())
            emit quickSearchRequested(quickSearchEdit_->text());
    });
    jumpEdit_->installEventFilter(this);
    quickSearchEdit_->installEventFilter(this);
    markCategory(2); // series first
}

LibraryPage::~LibraryPage()
{
    ++*listingGeneration_; // a running listing loader stops early
    if (listingCancel_)
        *listingCancel_ = true;
}

void LibraryPage::setQuickSearchEnabled(bool enabled) { quickSearchButton_->setEnabled(enabled); }

bool LibraryPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == jumpEdit_ && event->type() == QEvent::FocusIn)
        jumpEdit_->clear();
    if (watched == quickSearchEdit_) {
        if (event->type() == QEvent::FocusIn)
            quickSearchEdit_->clear();
        else if (event->type() == QEvent::FocusOut && quickSearchEdit_->text().isEmpty())
            quickSearchEdit_->setText(QStringLiteral("请输入搜索内容"));
    }
    return QWidget::eventFilter(watched, event);
}

void LibraryPage::fillCombo(QComboBox* combo, const std::vector<FilterItem>& items)
{
    combo->clear();
    for (const auto& item : items)
        combo->addItem(toQt(item.label));
    combo->setCurrentIndex(0);
}

PictureBox* LibraryPage::tilePicture(int tag) const
{
    for (PictureBox* tile : tiles_)
        if (tile->tag() == tag)
            return tile;
    return nullptr;
}

QLabel* LibraryPage::tileLabel(int tag) const
{
    for (QLabel* label : tileLabels_)
        if (label->property("tag").toInt() == tag)
            return label;
    return nullptr;
}

void LibraryPage::layOutTiles()
{
    PictureBox* templateTile = tiles_.front();
    QLabel* templateLabel = tileLabels_.front();
    templateTile->setTag(1);
    templateLabel->setProperty("tag", 36);
    // The copies show with the window's next repaint; making 34 of them takes
    // a few milliseconds, so nothing waits for a repaint in between.
    for (int k = 2; k <= kTileCount; ++k) {
        const int column = (k - 1) % 7;
        const int row = (k - 1) / 7;
        PictureBox* tile = templateTile->copy();
        connect(tile, &PictureBox::doubleClicked, this, &LibraryPage::tileOpened);
        connect(tile, &PictureBox::stepRequested, this, &LibraryPage::stepFocus);
        QLabel* label = tileLabelLike(templateLabel->parentWidget(), templateLabel);
        tile->setTag(k);
        label->setProperty("tag", k + 35);
        tile->move(templateTile->x() + 105 * column, templateTile->y() + 155 * row);
        label->move(templateLabel->x() + 105 * column, templateLabel->y() + 155 * row);
        tile->setVisible(true);
        label->setVisible(true);
        tiles_.push_back(tile);
        tileLabels_.push_back(label);
    }
}

// The focus moves to the neighbouring tile that shows, seven to a row.
void LibraryPage::stepFocus(PictureBox* from, int columns, int rows)
{
    const int k = from->tag() + columns + 7 * rows;
    if (columns != 0 && (from->tag() - 1) / 7 != (k - 1) / 7)
        return; // the row's end
    if (PictureBox* to = tilePicture(k); to && to->isVisible())
        to->setFocus(Qt::TabFocusReason);
}

// The button of the category shown stands out; the other looks like any
// button (the skins' rules read the "current" property).
void LibraryPage::markCategory(int category)
{
    for (QPushButton* button : {seriesButton_, filmButton_}) {
        const bool current = (button == seriesButton_) == (category == 2);
        if (button->property("current").isValid() && button->property("current").toBool() == current)
            continue;
        button->setProperty("current", current);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void LibraryPage::showGridStatus(const QString& text, bool retry)
{
    gridStatusText_->setText(text);
    retryButton_->setVisible(retry);
    cancelLoadButton_->setVisible(appState().listLoading); // while it loads, the wait can end
    gridStatus_->show();
    gridStatus_->raise();
}

void LibraryPage::loadListingPage()
{
    AppState& state = appState();
    state.listLoading = true;
    showGridStatus(QStringLiteral("正在加载列表…"), false);
    state.listingItems.clear();
    if (filmRadio_->isChecked())
        state.listingCategory = 1;
    if (seriesRadio_->isChecked())
        state.listingCategory = 2;
    const int category = state.listingCategory;
    markCategory(category);
    const std::string type = state.typeCode;
    const std::string year = state.yearCode;
    const int page = state.currentPage;
    const QSize tileSize = tiles_.front()->size();
    const CatalogueHosts hosts = hosts_;

    // A later loader supersedes this one: its results are dropped and it
    // stops downloading. 取消 stops its transfers at once.
    listingCancel_ = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<std::atomic<bool>> cancel = listingCancel_;
    const std::shared_ptr<std::atomic<unsigned>> generations = listingGeneration_;
    const unsigned generation = ++*generations;
    QPointer<LibraryPage> self(this);
    const auto current = [self, generations, generation] { return self && generations->load() == generation; };
    startWorker([self, cancel, generations, generation, current, hosts, category, type, year, page, tileSize] {
        const CancelScope scope(cancel.get());
        const auto superseded = [generations, generation] { return generations->load() != generation; };
        std::vector<ListingItem> items;
        std::string reason;
        const int count = fetchListingPage(hosts, category, type, year, page, items, reason);
        std::vector<std::string> posterUrls;
        for (const ListingItem& item : items)
            posterUrls.push_back(item.posterUrl);
        postToUi([current, self, page, count, items, reason]() mutable {
            if (current())
                self->showListingHeader(page, count, items, reason);
        });
        // Several posters at a time; each is decoded and scaled off the
        // user-interface thread, two at a time, while the next ones arrive.
        // That thread only shows the finished picture. The decoders are done
        // before the page is finished, so every tile is filled first.
        TaskPool decoders(2);
        downloadMany(
            posterUrls,
            [&](size_t k, std::string bytes) {
                decoders.start(
                    [superseded, current, self, k, tileSize, bytes = std::move(bytes), title = items[k].title] {
                        if (superseded())
                            return; // the tiles are a later page's by now
                        QByteArray source = QByteArray::fromStdString(bytes);
                        QImage poster = decodeScaledImage(source, tileSize);
                        postToUi([current, self, k, poster = std::move(poster), source = std::move(source),
                                  title]() mutable {
                            if (current())
                                self->fillTile(static_cast<int>(k) + 1, std::move(poster), source, title);
                        });
                    });
            },
            superseded);
        decoders.waitForDone();
        postToUi([current, self, shown = static_cast<int>(items.size())] {
            if (current())
                self->finishListing(shown);
        });
    });
}

void LibraryPage::cancelLoading()
{
    if (!appState().listLoading)
        return;
    *listingCancel_ = true;
    ++*listingGeneration_; // whatever the loader still brings is dropped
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
    for (const ListingItem& item : items)
        shownDetailUrls_.push_back(item.detailUrl);
    tileFilled_.assign(shownDetailUrls_.size(), false);
    if (items.empty()) {
        // Retrying helps a failure, not a page that lists nothing.
        showGridStatus(listingFailureText(reason), reason != nothingListedReason());
        return;
    }
    gridStatus_->hide();
    // The titles show at once, each over a placeholder until its poster comes.
    for (size_t i = 0; i < items.size(); ++i) {
        const int k = static_cast<int>(i) + 1;
        if (PictureBox* tile = tilePicture(k)) {
            tile->setPicture({});
            tile->setVisible(true);
        }
        if (QLabel* label = tileLabel(k + 35)) {
            label->setText(toQt(items[i].title));
            label->setVisible(true);
        }
        if (PictureBox* tile = tilePicture(k))
            tile->setAccessibleName(toQt(items[i].title));
    }
}

// Posters arrive in any order; a tile shows its own as soon as it is there.
// `listingItems` grows in tile order, so entry k always belongs to tile k.
void LibraryPage::fillTile(int k, QImage poster, const QByteArray& posterBytes, const std::string& title)
{
    if (k < 1 || static_cast<size_t>(k) > tileFilled_.size())
        return;
    if (PictureBox* tile = tilePicture(k)) {
        tile->setVisible(true);
        tile->setReadyImage(std::move(poster), posterBytes);
    }
    if (QLabel* label = tileLabel(k + 35)) {
        label->setVisible(true);
        label->setText(toQt(title));
    }
    tileFilled_[static_cast<size_t>(k - 1)] = true;
    std::vector<std::string>& items = appState().listingItems;
    while (items.size() < tileFilled_.size() && tileFilled_[items.size()])
        items.push_back(shownDetailUrls_[items.size()]);
}

void LibraryPage::finishListing(int shown)
{
    for (int j = 1; j <= kTileCount - shown; ++j) {
        if (PictureBox* tile = tilePicture(shown + j))
            tile->setVisible(false);
        if (QLabel* label = tileLabel(shown + j + 35))
            label->setVisible(false);
    }
    appState().listLoading = false;
    if (!firstGridReported_) {
        firstGridReported_ = true;
        reportTiming("last poster of the first grid shown");
    }
}

bool LibraryPage::refuseWhileLoading()
{
    if (!appState().listLoading)
        return false;
    showMessage(window(), QStringLiteral("请稍待片刻，列表还没加载完呢~ "), QStringLiteral("温馨提示："));
    return true;
}

void LibraryPage::onSeriesCategory()
{
    // Refused while a page loads, before anything changes: one loader at a time.
    if (refuseWhileLoading())
        return;
    seriesRadio_->setChecked(true);
    filmRadio_->setChecked(false);
    fillCombo(typeCombo_, typeFilterItems(2));
    fillCombo(yearCombo_, yearFilterItems(2));
    loadListingPage();
}

void LibraryPage::onFilmCategory()
{
    if (refuseWhileLoading())
        return;
    filmRadio_->setChecked(true);
    seriesRadio_->setChecked(false);
    loadListingPage();
    fillCombo(typeCombo_, typeFilterItems(1));
    fillCombo(yearCombo_, yearFilterItems(1));
}

void LibraryPage::onApplyFilter()
{
    if (refuseWhileLoading())
        return;
    AppState& state = appState();
    state.typeCode.clear();
    state.currentPage = 1;
    const int yearIndex = yearCombo_->currentIndex();
    state.yearCode = yearIndex < 0 ? std::string() : fromQt(yearCombo_->currentText());
    if (yearIndex == 0)
        state.yearCode.clear();
    else if (yearIndex == 8)
        state.yearCode = "20102000";
    const int typeIndex = typeCombo_->currentIndex();
    const auto typeCodeFor = [typeIndex](int category) {
        const auto& items = typeFilterItems(category);
        return typeIndex >= 1 && typeIndex < static_cast<int>(items.size())
                 ? std::string(items[static_cast<size_t>(typeIndex)].code)
                 : std::string();
    };
    if (seriesRadio_->isChecked()) {
        state.typeCode = typeCodeFor(2);
        if (yearIndex == 9)
            state.yearCode = "19991990";
        else if (yearIndex == 10)
            state.yearCode = "19891800";
    }
    if (filmRadio_->isChecked()) {
        state.typeCode = typeCodeFor(1);
        if (yearIndex == 9)
            state.yearCode = "19691800";
    }
    loadListingPage();
}

void LibraryPage::onPreviousPage()
{
    if (refuseWhileLoading())
        return;
    appState().currentPage = appState().currentPage - 1;
    loadListingPage();
}

void LibraryPage::onNextPage()
{
    if (refuseWhileLoading())
        return;
    appState().currentPage = appState().currentPage + 1;
    loadListingPage();
}

void LibraryPage::onJump()
{
    if (refuseWhileLoading())
        return;
    const QString text = jumpEdit_->text();
    const int n = leadingNumber(text);
    const int count = appState().pageCount;
    if (text.isEmpty() || n < 1 || n > count) {
        showMessage(window(), QStringLiteral("请输入 1-") + QString::number(count) + QStringLiteral(" 之间的数字！"),
                    QStringLiteral("提示："), QMessageBox::Critical);
        return;
    }
    appState().currentPage = n;
    loadListingPage();
}

} // namespace pelizo
