// The player's part in the watch history: the position of the episode
// playing, written every few seconds, on a change of episode and on close,
// and the second to go back to when the user continues.
#include "app/app_state.h"
#include "history/history_store.h"
#include "ui/details_page.h"
#include "ui/history_service.h"
#include "ui/player_window.h"
#include "ui/preferences.h"
#include "ui/qt_text.h"

#include <QDateTime>
#include <QLabel>
#include <QTreeWidget>

namespace pelizo {
namespace {

constexpr qint64 kRecordEveryMs = 5000;

} // namespace

void PlayerWindow::setResumeAt(double seconds) { resumeAt_ = seconds; }

void PlayerWindow::recordPosition(bool now)
{
    HistoryService* history = historyService();
    if (!history || !history->enabled() || !playing_ || !episodes_)
        return;
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    if (!now && at - lastRecordMs_ < kRecordEveryMs)
        return;
    lastRecordMs_ = at;
    QTreeWidgetItem* item = episodes_->currentItem();
    const AppState& state = appState();
    HistoryEntry entry;
    entry.detailUrl = titleKey_;
    entry.title = title_ ? fromQt(title_->text()) : std::string();
    entry.posterUrl = state.currentPosterUrl;
    entry.category = isFilmAddress(titleKey_) ? 1 : 2;
    entry.source = state.currentSource;
    entry.episode = item ? episodes_->indexOfTopLevelItem(item) : 0;
    entry.episodeLabel = item ? fromQt(item->text(0)) : std::string();
    entry.line = playingLine_;
    entry.position = media_.position;
    entry.duration = media_.duration;
    entry.watchedAt = at / 1000;
    history->save(entry);
}

} // namespace pelizo
