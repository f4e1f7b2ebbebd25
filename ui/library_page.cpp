/*
 * Builds the library page by hand at fixed geometries: category buttons, quick search, paging
 * controls, one template tile with its label, the hidden filter panel and the grid status panel.
 * layOutTiles later copies the template into a grid seven tiles wide and sets the Tab order.
 * Category, filter and paging handlers write the shared AppState and call loadListingPage, and
 * each first refuses while a listing still loads, so only one loader runs at a time. The event
 * filter makes the focused tile the grid's single Tab stop and swaps the placeholder text of the
 * two edit boxes.
 */
#include "ui/library_page.h"

#include "app/app_state.h"
#include "app/timings.h"
#include "net/download_many.h"
#include "scrape/listing_scraper.h"
#include "scrape/scrape_reason.h"
#include "text/cancellation.h"
#include "widgets/button_art.h"
#include "widgets/accessible_controls.h"
#include "widgets/controls.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/poster_image.h"
#include "widgets/qt_text.h"
#include "widgets/ui_thread.h"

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

// Copies text, object name, geometry and alignment from the model; the caller sets the tag and
// position. With a null model the label is empty with default geometry.
QLabel* tileLabelLike(QWidget* parent, const QLabel* model)
{
    auto* label = new QLabel(model ? model->text() : QString(), parent);
    if (model) {
        label->setObjectName(model->objectName());
        label->setGeometry(model->geometry());
        label->setAlignment(model->alignment());
        label->setAttribute(Qt::WA_TranslucentBackground);
    }
    presentAs(label, AccessibleAs::Decoration); // the tile above already names the title
    return label;
}

// Leading decimal digits as a number; 0 when there are none.
int leadingNumber(const QString& text)
{
    int digits = 0;
    // Only ASCII digits count, and at most nine, so toInt cannot overflow: "12页" gives 12, "abc"
    // gives 0, "1234567890" gives 123456789.
    while (digits < text.size() && digits < 9 && text.at(digits).isDigit() && text.at(digits).unicode() < 128)
        ++digits;
    return digits == 0 ? 0 : text.left(digits).toInt();
}

} // namespace

// Only the template tile and label exist until layOutTiles runs; tilePicture finds nothing else
// before then.
LibraryPage::LibraryPage(CatalogueHosts hosts, Preferences* preferences, QWidget* parent)
    : QWidget(parent), hosts_(std::move(hosts)), preferences_(preferences)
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
    // Each tile starts with strong focus; makeTabStop later keeps it only on the grid's Tab stop.
    tile->setFocusPolicy(Qt::StrongFocus);           // arrows move through the grid, Enter opens
    tile->setAccessibleName(QStringLiteral("海报")); // then the title it shows
    presentAs(tile, AccessibleAs::Tile);
    connect(tile, &PictureBox::stepRequested, this, &LibraryPage::stepFocus);
    QLabel* label = transparentLabel(page, "透明标签1", {7, 173, 100, 26}, QString());
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    presentAs(label, AccessibleAs::Decoration);
    tiles_.push_back(tile);
    tileLabels_.push_back(label);
    connect(tile, &PictureBox::doubleClicked, this, &LibraryPage::onTileDoubleClicked);

    // The filters sit in a panel that 筛选 in the header row opens: at the
    // window's width there is no room for them beside the grid.
    filterButton_ = pushButton(page, "筛选", {180, 8, 56, 24}, QStringLiteral("筛选"));
    filterButton_->setCheckable(true);
    filterPanel_ = placed<QFrame>(page, "筛选面板", {180, 34, 300, 116});
    filterPanel_->setFrameStyle(QFrame::StyledPanel);
    filterPanel_->setAutoFillBackground(true);
    filterPanel_->setAccessibleName(QStringLiteral("筛选条件"));
    filterPanel_->hide();
    // Opening the panel raises it over the grid and puts the focus in its first combo box.
    connect(filterButton_, &QPushButton::toggled, this, [this](bool open) {
        filterPanel_->setVisible(open);
        if (open) {
            filterPanel_->raise();
            typeCombo_->setFocus();
        }
    });
    auto* closePanel = new QShortcut(QKeySequence(Qt::Key_Escape), filterPanel_);
    // Bound to the panel, so Esc elsewhere on the page does not close it; closing puts the focus
    // back on 筛选.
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
    // Matches markCategory(2) at the end of the constructor and the category 2 lists in the combos
    // below.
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
    // The codes of the last filter stay in force across a change of category
    // while the boxes start again at 全部: this line, and 筛选 itself, say
    // what is in force.
    filterInForce_ = transparentLabel(panel, "当前筛选", {8, 84, 220, 24}, QString());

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
    // Same geometry as 重试: showGridStatus makes at most one of the two visible at a time.
    cancelLoadButton_ = pushButton(gridStatus_, "取消加载", {145, 60, 70, 26}, QStringLiteral("取消"));
    gridStatus_->hide();
    connect(cancelLoadButton_, &QPushButton::clicked, this, &LibraryPage::cancelLoading);
    connect(retryButton_, &QPushButton::clicked, this, [this] {
        // A retry during a load is refused like any other request, so a second loader never
        // starts.
        if (!refuseWhileLoading())
            loadListingPage();
    });

    connect(seriesButton_, &QPushButton::clicked, this, &LibraryPage::onSeriesCategory);
    connect(filmButton_, &QPushButton::clicked, this, &LibraryPage::onFilmCategory);
    connect(applyButton_, &QPushButton::clicked, this, &LibraryPage::onApplyFilter);
    // Connected after onApplyFilter, so the filter is applied, or refused, before the panel
    // closes.
    connect(applyButton_, &QPushButton::clicked, filterButton_, [this] { filterButton_->setChecked(false); });
    connect(previousButton_, &QPushButton::clicked, this, &LibraryPage::onPreviousPage);
    connect(nextButton_, &QPushButton::clicked, this, &LibraryPage::onNextPage);
    connect(jumpButton_, &QPushButton::clicked, this, &LibraryPage::onJump);
    connect(jumpEdit_, &QLineEdit::returnPressed, this, &LibraryPage::onJump);
    connect(quickSearchButton_, &QPushButton::clicked, this,
            [this] { emit quickSearchRequested(quickSearchEdit_->text()); });
    // Enter in the box searches too, unless a search already runs.
    connect(quickSearchEdit_, &QLineEdit::returnPressed, this, [this] {
        // setQuickSearchEnabled turns the button off while a search runs, and this check makes
        // Enter respect it.
        if (quickSearchButton_->isEnabled())
            emit quickSearchRequested(quickSearchEdit_->text());
    });
    // The filter clears these boxes on focus; the search box gets its prompt text back when left
    // empty.
    jumpEdit_->installEventFilter(this);
    quickSearchEdit_->installEventFilter(this);
    markCategory(2); // series first
}

LibraryPage::~LibraryPage()
{
    // Makes the running loader's current and superseded checks fail so its posted results are
    // dropped; listingCancel_ is null if no page was ever loaded.
    ++*listingGeneration_; // a running listing loader stops early
    if (listingCancel_)
        *listingCancel_ = true;
}

void LibraryPage::setQuickSearchEnabled(bool enabled) { quickSearchButton_->setEnabled(enabled); }

bool LibraryPage::eventFilter(QObject* watched, QEvent* event)
{
    // Any tile that gains focus, by click or arrow, becomes the grid's Tab stop.
    if (event->type() == QEvent::FocusIn)
        if (auto* tile = qobject_cast<PictureBox*>(watched))
            makeTabStop(tile->tag());
    if (watched == jumpEdit_ && event->type() == QEvent::FocusIn)
        jumpEdit_->clear();
    if (watched == quickSearchEdit_) {
        if (event->type() == QEvent::FocusIn)
            quickSearchEdit_->clear();
        else if (event->type() == QEvent::FocusOut && quickSearchEdit_->text().isEmpty())
            quickSearchEdit_->setText(QStringLiteral("请输入搜索内容"));
    }
    // Events are always passed on, so the filter never swallows one.
    return QWidget::eventFilter(watched, event);
}

void LibraryPage::fillCombo(QComboBox* combo, const std::vector<FilterItem>& items)
{
    // Only the labels are added; onApplyFilter maps the chosen index back to a code, so the
    // combo's order must match the FilterItem list.
    combo->clear();
    for (const auto& item : items)
        combo->addItem(toQt(item.label));
    combo->setCurrentIndex(0);
}

PictureBox* LibraryPage::tilePicture(int tag) const
{
    // Linear search by tag; tags with no tile, such as 0 or past the grid, give nullptr.
    for (PictureBox* tile : tiles_)
        if (tile->tag() == tag)
            return tile;
    return nullptr;
}

QLabel* LibraryPage::tileLabel(int tag) const
{
    // Labels carry their tile's tag plus kTileCount in the "tag" property, so callers pass the
    // offset tag.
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
        // Example: k = 9 gives column 1, row 1, so the copy sits 105 right and 155 down from the
        // template.
        const int column = (k - 1) % 7;
        const int row = (k - 1) / 7;
        PictureBox* tile = templateTile->copy();
        connect(tile, &PictureBox::doubleClicked, this, &LibraryPage::onTileDoubleClicked);
        connect(tile, &PictureBox::stepRequested, this, &LibraryPage::stepFocus);
        QLabel* label = tileLabelLike(templateLabel->parentWidget(), templateLabel);
        tile->setTag(k);
        label->setProperty("tag", k + kTileCount);
        tile->move(templateTile->x() + 105 * column, templateTile->y() + 155 * row);
        label->move(templateLabel->x() + 105 * column, templateLabel->y() + 155 * row);
        tile->setVisible(true);
        label->setVisible(true);
        tiles_.push_back(tile);
        tileLabels_.push_back(label);
    }
    for (PictureBox* each : tiles_)
        each->installEventFilter(this); // the tile the focus is on is the grid's Tab stop
    makeTabStop(1);
    // Tab follows the page from its top left: the header row, then the
    // filter panel when it is open, the status panel's button, the grid.
    const std::initializer_list<QWidget*> order = {seriesButton_,      filmButton_,     filterButton_,
                                                   seriesRadio_,       filmRadio_,      yearCombo_,
                                                   typeCombo_,         applyButton_,    quickSearchEdit_,
                                                   quickSearchButton_, previousButton_, nextButton_,
                                                   jumpEdit_,          jumpButton_,     retryButton_,
                                                   cancelLoadButton_};
    QWidget* before = nullptr;
    // Chains each widget to the next in this list.
    for (QWidget* next : order) {
        if (before)
            setTabOrder(before, next);
        before = next;
    }
    // Every tile follows the last listed widget; since only the Tab stop has strong focus, Tab
    // reaches one tile.
    for (PictureBox* each : tiles_)
        setTabOrder(before, each); // one stop: only the grid's Tab stop takes Tab
}

// The grid is one stop in the Tab order: the tile the focus was last on
// takes Tab, the others only a click or the arrows.
void LibraryPage::makeTabStop(int k)
{
    // Nothing to do when k is already the stop and its tile still has strong focus.
    if (k == tabStop_ && tilePicture(k) && tilePicture(k)->focusPolicy() == Qt::StrongFocus)
        return;
    tabStop_ = k;
    for (PictureBox* tile : tiles_)
        tile->setFocusPolicy(tile->tag() == k ? Qt::StrongFocus : Qt::ClickFocus);
}

// The focus moves to the neighbouring tile that shows, seven to a row.
void LibraryPage::stepFocus(PictureBox* from, int columns, int rows)
{
    // Example: from tile 7 one column right gives 8, whose row (7 / 7 = 1) differs from tile 7's
    // (6 / 7 = 0), so the focus stays; one row down from 3 gives 10.
    const int k = from->tag() + columns + 7 * rows;
    if (columns != 0 && (from->tag() - 1) / 7 != (k - 1) / 7)
        return; // the row's end
    // Steps past the grid find no tile, and hidden tiles of a short page are skipped.
    if (PictureBox* to = tilePicture(k); to && to->isVisible())
        to->setFocus(Qt::TabFocusReason);
}

namespace {

// The label of a filter code in either category's list ("2015", "动作").
QString filterLabel(const std::string& code, const std::vector<FilterItem>& (*items)(int category))
{
    // Category 1's list is searched first, so a code in both lists takes its label; an unknown
    // code is shown as the code itself.
    for (const int category : {1, 2})
        for (const FilterItem& item : items(category))
            if (code == item.code)
                return toQt(item.label);
    return toQt(code);
}

} // namespace

void LibraryPage::showFilterInForce()
{
    const AppState& state = appState();
    QStringList parts;
    if (!state.yearCode.empty())
        parts << QStringLiteral("年代 ") + filterLabel(state.yearCode, yearFilterItems);
    if (!state.typeCode.empty())
        parts << QStringLiteral("题材 ") + filterLabel(state.typeCode, typeFilterItems);
    // Example: a year code alone gives "当前筛选：年代 " plus its label, and 筛选 gains a dot; with no
    // codes all texts are empty.
    const QString inForce = parts.isEmpty() ? QString()
                                            : QStringLiteral("当前筛选：") + parts.join(QStringLiteral("，"));
    filterButton_->setText(parts.isEmpty() ? QStringLiteral("筛选") : QStringLiteral("筛选•"));
    filterButton_->setToolTip(inForce);
    filterButton_->setAccessibleDescription(inForce);
    filterInForce_->setText(inForce);
}

// The button of the category shown stands out; the other looks like any
// button (the skins' rules read the "current" property).
void LibraryPage::markCategory(int category)
{
    for (QPushButton* button : {seriesButton_, filmButton_}) {
        // The series button is current for category 2, the film button for any other value.
        const bool current = (button == seriesButton_) == (category == 2);
        // Re-polishing only on a change makes style rules keyed on the property apply without
        // needless restyling.
        if (button->property("current").isValid() && button->property("current").toBool() == current)
            continue;
        button->setProperty("current", current);
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

bool LibraryPage::refuseWhileLoading()
{
    // True, after telling the user to wait, while a listing is loading; false otherwise.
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
    // loadListingPage reads the checked radio to set listingCategory, so the radio must be set
    // first.
    seriesRadio_->setChecked(true);
    filmRadio_->setChecked(false);
    fillCombo(typeCombo_, typeFilterItems(2));
    fillCombo(yearCombo_, yearFilterItems(2));
    loadListingPage();
}

// Sets the radios and combos only; nothing is loaded here.
void LibraryPage::chooseCategory(int category)
{
    const bool films = category == 1;
    filmRadio_->setChecked(films);
    seriesRadio_->setChecked(!films);
    fillCombo(typeCombo_, typeFilterItems(films ? 1 : 2));
    fillCombo(yearCombo_, yearFilterItems(films ? 1 : 2));
}

void LibraryPage::onFilmCategory()
{
    if (refuseWhileLoading())
        return;
    filmRadio_->setChecked(true);
    seriesRadio_->setChecked(false);
    // loadListingPage reads the radios and AppState's codes, not the combos, so refilling them
    // afterwards does not change the request.
    loadListingPage();
    fillCombo(typeCombo_, typeFilterItems(1));
    fillCombo(yearCombo_, yearFilterItems(1));
}

void LibraryPage::onApplyFilter()
{
    if (refuseWhileLoading())
        return;
    AppState& state = appState();
    // The page goes back to 1, since the old page number may not exist under the new filter.
    state.typeCode.clear();
    state.currentPage = 1;
    const int yearIndex = yearCombo_->currentIndex();
    // An empty combo has index -1 and gives no year code; otherwise the shown label is the code,
    // except for the indexes handled below.
    state.yearCode = yearIndex < 0 ? std::string() : fromQt(yearCombo_->currentText());
    // Index 0 means all years; index 8 maps to the same range code in both categories.
    if (yearIndex == 0)
        state.yearCode.clear();
    else if (yearIndex == 8)
        state.yearCode = "20102000";
    const int typeIndex = typeCombo_->currentIndex();
    const auto typeCodeFor = [typeIndex](int category) {
        const auto& items = typeFilterItems(category);
        // Index 0, or one past the category's list, gives no type code.
        return typeIndex >= 1 && typeIndex < static_cast<int>(items.size())
                 ? std::string(items[static_cast<size_t>(typeIndex)].code)
                 : std::string();
    };
    if (seriesRadio_->isChecked()) {
        state.typeCode = typeCodeFor(2);
        // Indexes 9 and 10 mean different ranges per category, so the mapping depends on the
        // radio.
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
    // No bound here: showListingHeader disables 上一页 on page 1 and 下一页 on the last page.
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
    // Example with 12 pages: "5页" loads page 5, while "", "0" or "13" show the range message and
    // load nothing.
    if (text.isEmpty() || n < 1 || n > count) {
        showMessage(window(), QStringLiteral("请输入 1-") + QString::number(count) + QStringLiteral(" 之间的数字！"),
                    QStringLiteral("提示："), QMessageBox::Critical);
        return;
    }
    appState().currentPage = n;
    loadListingPage();
}

} // namespace pelizo
