/*
 * Shows a tabbed page with the viewing history, filled from the history service, and a list of the
 * keys the windows take. A change reported by the service only marks the history stale; it is
 * reloaded at once if the page is visible, otherwise when the page is next shown. Each list row
 * sits at the same index as its entry in rows_. So the current row's index picks the entry that
 * Enter, a double-click or the continue button emits, and the one that Delete or the remove button
 * hands to the service. Posters are added later, as row icons.
 */
#include "ui/functions_page.h"

#include "widgets/controls.h"
#include "widgets/history_service.h"
#include "widgets/poster_image.h"
#include "widgets/qt_text.h"
#include "widgets/shortcut_list.h"

#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

namespace pelizo {

FunctionsPage::FunctionsPage(HistoryService* history, QWidget* parent) : QWidget(parent), history_(history)
{
    setObjectName(QStringLiteral("功能"));
    // The window is 400 high on this page: the history and the keys take
    // turns in two tabs of their own.
    sections_ = placed<QTabWidget>(this, "功能分页", {10, 6, 719, 330});
    sections_->setAccessibleName(QStringLiteral("功能"));

    auto* watched = new QWidget;
    watched->setObjectName(QStringLiteral("观看记录"));
    historyNote_ = transparentLabel(watched, "观看记录提示", {8, 6, 690, 18}, QString());
    historyList_ = reportList(watched, "观看记录列表", {6, 28, 701, 228},
                              {QStringLiteral("片名"), QStringLiteral("看到"), QStringLiteral("观看时间")},
                              {330, 200, 150});
    historyList_->setAccessibleName(QStringLiteral("观看记录"));
    historyList_->setAccessibleDescription(QStringLiteral("回车或双击继续观看，Delete 删除该记录"));
    historyList_->setIconSize(QSize(24, 34));
    historyList_->installEventFilter(this);
    continueButton_ = pushButton(watched, "继续观看按钮", {6, 264, 90, 26}, QStringLiteral("继续观看"));
    removeButton_ = pushButton(watched, "删除记录按钮", {104, 264, 90, 26}, QStringLiteral("删除记录"));
    sections_->addTab(watched, QStringLiteral("观看记录"));

    // The keys the windows take, as a list a user (or a screen reader) reads;
    // F1 opens it.
    auto* keysPage = new QWidget;
    keysPage->setObjectName(QStringLiteral("快捷键"));
    auto* keys = reportList(keysPage, "快捷键列表", {6, 6, 701, 286}, {QStringLiteral("按键"), QStringLiteral("作用")},
                            {170, 500});
    fillShortcutList(keys);
    sections_->addTab(keysPage, QStringLiteral("快捷键"));

    connect(continueButton_, &QPushButton::clicked, this, &FunctionsPage::continueCurrent);
    connect(removeButton_, &QPushButton::clicked, this, &FunctionsPage::removeCurrent);
    connect(historyList_, &QTreeWidget::itemDoubleClicked, this, &FunctionsPage::continueCurrent);
    // Without a service the note says so and no service signal is connected, so the list stays
    // empty.
    if (!history_) {
        historyNote_->setText(QStringLiteral("观看记录不可用"));
        return;
    }
    // A hidden page only records the change, so several changes while it is hidden cost one
    // reload, made in showEvent.
    connect(history_, &HistoryService::changed, this, [this] {
        stale_ = true;
        if (isVisible())
            refreshHistory();
    });
    // A file that could not be used is said once, here.
    connect(history_, &HistoryService::problemFound, historyNote_, &QLabel::setText);
}

void FunctionsPage::showShortcuts() { sections_->setCurrentIndex(1); }

void FunctionsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (stale_)
        refreshHistory();
}

void FunctionsPage::refreshHistory()
{
    // Cleared before the query, so a change that arrives while it runs marks the page stale again.
    stale_ = false;
    if (!history_)
        return;
    // An empty showRows also disables both buttons and empties rows_, so neither continue nor
    // remove can act.
    if (!history_->enabled()) {
        showRows({});
        historyNote_->setText(QStringLiteral("观看记录已关闭（设置页可以打开）"));
        return;
    }
    QPointer<FunctionsPage> self(this);
    // The QPointer drops the answer if the page was destroyed before it arrived.
    history_->recent(kShownRows, [self](std::vector<HistoryEntry> rows) {
        if (self)
            self->showRows(std::move(rows));
    });
}

void FunctionsPage::showRows(std::vector<HistoryEntry> rows)
{
    // Items are appended in the order of rows_, which keeps the row index and the entry index the
    // same.
    rows_ = std::move(rows);
    historyList_->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<int>(rows_.size()));
    for (const HistoryEntry& e : rows_) {
        // An empty episode label leaves only the clock, with no leading space.
        const QString reached = (e.episodeLabel.empty() ? QString() : toQt(e.episodeLabel) + QLatin1Char(' '))
                              + reachedClock(e.position);
        items << new QTreeWidgetItem(
            {toQt(e.title), watchedToTheEnd(e) ? reached + QStringLiteral("（已看完）") : reached,
             QDateTime::fromSecsSinceEpoch(e.watchedAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    }
    historyList_->addTopLevelItems(items);
    if (!items.isEmpty())
        historyList_->setCurrentItem(items.front());
    const bool any = !rows_.empty();
    continueButton_->setEnabled(any);
    removeButton_->setEnabled(any);
    // The note is overwritten only while the service reports no problem, so a message from
    // problemFound stays visible.
    if (history_ && history_->problem().isEmpty())
        historyNote_->setText(any ? QString() : QStringLiteral("还没有观看记录"));
    // Posters for the first rows, as they arrive.
    const PosterRequest posters = rowPosters_.next();
    // Poster icons are requested for at most the first 40 rows; rows with an empty poster address
    // are skipped.
    for (int row = 0; row < std::min<int>(static_cast<int>(rows_.size()), 40); ++row)
        if (!rows_[static_cast<size_t>(row)].posterUrl.empty())
            showListIconLater(historyList_->topLevelItem(row), historyList_, rows_[static_cast<size_t>(row)].posterUrl,
                              posters);
}

void FunctionsPage::continueCurrent()
{
    // With no current item the index is -1, which the range check refuses.
    const int row = historyList_->indexOfTopLevelItem(historyList_->currentItem());
    if (row >= 0 && static_cast<size_t>(row) < rows_.size())
        emit continueRequested(rows_[static_cast<size_t>(row)]);
}

void FunctionsPage::removeCurrent()
{
    const int row = historyList_->indexOfTopLevelItem(historyList_->currentItem());
    if (!history_ || row < 0 || static_cast<size_t>(row) >= rows_.size())
        return;
    // The entry is removed by its detail address, and nothing is removed from the list here.
    history_->remove(rows_[static_cast<size_t>(row)].detailUrl);
}

bool FunctionsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the list from handling Enter or Delete itself after the action has run.
    if (watched == historyList_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            continueCurrent();
            return true;
        }
        if (key == Qt::Key_Delete) {
            removeCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pelizo
