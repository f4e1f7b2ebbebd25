// The functions page (功能), which the title strip's second button opens:
// the list of keys, and the watch history (观看记录) with 继续观看.
#pragma once

#include "history/history_store.h"
#include "widgets/poster_pool.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace pelizo {

class HistoryService;

class FunctionsPage : public QWidget {
    Q_OBJECT
public:
    // Without a history service the page shows the keys alone.
    explicit FunctionsPage(HistoryService* history = nullptr, QWidget* parent = nullptr);

    QTreeWidget* historyList() const { return historyList_; }
    // The list of keys in front (F1).
    void showShortcuts();
    // Reads the history again (it does so by itself when shown after a change).
    void refreshHistory();

    // The most recent rows the list shows.
    static constexpr int kShownRows = 500;

signals:
    void continueRequested(const HistoryEntry& entry);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showRows(std::vector<HistoryEntry> rows);
    void continueCurrent();
    void removeCurrent();

    HistoryService* history_ = nullptr;
    QTabWidget* sections_ = nullptr;
    QTreeWidget* historyList_ = nullptr;
    QLabel* historyNote_ = nullptr;
    QPushButton* continueButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    std::vector<HistoryEntry> rows_;
    // The place of the rows' posters in the poster pool: the rows shown
    // again drop the icons of the rows before that are not fetched yet.
    PosterPlace rowPosters_;
    bool stale_ = true;
};

} // namespace pelizo
