#include "ui/search_page.h"

#include "app/app_state.h"
#include "net/download.h"
#include "scrape/scrape_reason.h"
#include "scrape/search_scraper.h"
#include "text/cancellation.h"
#include "text/text.h"
#include "widgets/button_art.h"
#include "widgets/controls.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/poster_image.h"
#include "widgets/qt_text.h"
#include "widgets/ui_thread.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace pelizo {
namespace {

constexpr int kBytesRole = Qt::UserRole + 1;

} // namespace

SearchPage::SearchPage(CatalogueHosts hosts, QWidget* parent) : QWidget(parent), hosts_(std::move(hosts))
{
    setObjectName(QStringLiteral("搜索"));
    QWidget* page = this;
    searchEdit_ = placed<QLineEdit>(page, "编辑框_搜索", {20, 12, 216, 30});
    searchEdit_->setAccessibleName(QStringLiteral("搜索关键词"));
    searchButton_ = pushButton(page, "按钮_搜索", {244, 12, 64, 30}, QStringLiteral("搜索"));
    keepRecords_ = placed<QCheckBox>(page, "选择框1", {318, 17, 80, 20});
    keepRecords_->setText(QStringLiteral("保留记录"));
    transparentLabel(page, "透明标签3", {20, 50, 200, 16}, QStringLiteral("仅显示前5条搜索结果"));
    // While a search runs: a word that it does, and a way to stop waiting.
    searchStatus_ = transparentLabel(page, "搜索状态", {222, 50, 92, 16}, QStringLiteral("正在搜索…"));
    searchStatus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    cancelButton_ = pushButton(page, "取消搜索", {318, 46, 59, 22}, QStringLiteral("取消"));
    searchStatus_->hide();
    cancelButton_->hide();

    // The rows carry the detail and poster addresses unseen.
    searchList_ = reportList(page, "超级列表框_搜索", {20, 72, 357, 207},
                             {QStringLiteral("剧名"), QStringLiteral("类型")}, {250, 80});
    searchList_->setAccessibleName(QStringLiteral("搜索结果"));

    searchPoster_ = placed<PictureBox>(page, "图片框2", {420, 12, 190, 265});
    searchPoster_->setFrameStyle(QFrame::Box);
    searchPoster_->setPlaceholder(placeholderPoster(searchPoster_->size()));

    const auto searchOwnBox = [this] { runSearch(searchEdit_->text()); };
    connect(searchButton_, &QPushButton::clicked, this, searchOwnBox);
    connect(cancelButton_, &QPushButton::clicked, this, &SearchPage::cancelSearch);
    connect(searchEdit_, &QLineEdit::returnPressed, this, searchOwnBox);
    connect(searchList_, &QTreeWidget::itemSelectionChanged, this, &SearchPage::onSearchSelection);
    connect(searchList_, &QTreeWidget::itemDoubleClicked, this, &SearchPage::openCurrentHit);
}

void SearchPage::runSearch(const QString& text)
{
    if (text.isEmpty()) {
        showMessage(window(), QStringLiteral("请输入要搜索的内容~"), QStringLiteral("温馨提示："),
                    QMessageBox::Information);
        return;
    }
    if (!keepRecords_->isChecked()) {
        searchList_->clear();
        onSearchSelection(); // no row chosen now: no poster either
    }

    if (searching_)
        return; // one search at a time: its buttons are greyed until it ends
    const std::string keyword = trimBlanks(fromQt(text));
    setSearching(true);
    // The fetch runs on a worker, so that the window takes keys and closes
    // while a slow host answers; the hits come back on the UI thread, unless
    // the search was cancelled meanwhile.
    const unsigned search = ++searchNumber_;
    searchCancel_ = std::make_shared<std::atomic<bool>>(false);
    QPointer<SearchPage> self(this);
    startWorker([self, search, cancel = searchCancel_, hosts = hosts_, keyword] {
        std::vector<SearchResult> found;
        std::string reason;
        {
            const CancelScope scope(cancel.get());
            searchTitles(hosts, keyword, found, reason);
        }
        postToUi([self, search, found = std::move(found), reason] {
            if (self && search == self->searchNumber_)
                self->showResults(found, reason);
        });
    });
}

void SearchPage::setKeyword(const QString& text) { searchEdit_->setText(text); }

void SearchPage::focusKeyword()
{
    searchEdit_->setFocus(Qt::ShortcutFocusReason);
    searchEdit_->selectAll();
}

void SearchPage::cancelSearch()
{
    if (!searching_)
        return;
    *searchCancel_ = true;
    ++searchNumber_; // whatever the worker brings back is dropped
    setSearching(false);
}

void SearchPage::setSearching(bool searching)
{
    searching_ = searching;
    searchButton_->setEnabled(!searching);
    searchStatus_->setVisible(searching);
    cancelButton_->setVisible(searching);
    emit searchRunning(searching);
}

void SearchPage::showResults(const std::vector<SearchResult>& results, const std::string& reason)
{
    setSearching(false);
    for (const auto& r : results) {
        auto* row = new QTreeWidgetItem(searchList_);
        row->setText(0, toQt(r.title));
        row->setText(1, toQt(r.kind));
        // The hit's own bytes travel on, not their round trip through the
        // shown text.
        row->setData(0, kBytesRole, QByteArray::fromStdString(r.title));
        setRowValue(row, RowValue::Address, r.detailUrl);
        setRowValue(row, RowValue::PosterAddress, r.posterUrl);
    }
    // Nothing found, or nothing fetched: the second says why.
    if (results.empty() && reason.empty())
        showMessage(window(), QStringLiteral("未搜索到任何内容~"), QStringLiteral("温馨提示："),
                    QMessageBox::Information);
    else if (results.empty())
        showMessage(window(), QStringLiteral("搜索失败：") + toQt(plainReason(reason)), QStringLiteral("温馨提示："),
                    QMessageBox::Warning);
}

void SearchPage::openCurrentHit()
{
    const QTreeWidgetItem* row = searchList_->currentItem();
    if (!row)
        return;
    const QVariant title = row->data(0, kBytesRole);
    emit hitOpened(titleRef(rowValueBytes(row, RowValue::Address),
                            title.isValid() ? title.toByteArray().toStdString() : fromQt(row->text(0)),
                            rowValueBytes(row, RowValue::PosterAddress), hosts_));
}

void SearchPage::onSearchSelection()
{
    const QTreeWidgetItem* row = searchList_->currentItem();
    if (!row) {
        // The list was emptied by a new search: the last hit's poster goes
        // with it, and one still on its way is dropped.
        (void)searchPoster_->beginRequest();
        searchPoster_->setPicture(QPixmap());
        return;
    }
    const std::string url = rowValueBytes(row, RowValue::PosterAddress);
    showPosterLater(searchPoster_, url);
}

} // namespace pelizo
