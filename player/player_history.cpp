// The player's part in the watch history: the position of the episode
// playing, written every few seconds, on a change of episode and on close,
// and the second to go back to when the user continues.
#include "history/history_store.h"
#include "player/player_window.h"
#include "widgets/history_service.h"
#include "widgets/qt_text.h"

#include <QDateTime>

namespace pelizo {
namespace {

constexpr qint64 kRecordEveryMs = 5000;

} // namespace

void PlayerWindow::recordPosition(bool now)
{
    HistoryService* history = context_.history;
    const EpisodeRef* episode = request_.episode(row_);
    if (!history || !history->enabled() || !failover_->playing() || !episode
        || !plausibleTimes(media_.position, media_.duration))
        return;
    const qint64 at = QDateTime::currentMSecsSinceEpoch();
    if (!now && at - lastRecordMs_ < kRecordEveryMs)
        return;
    lastRecordMs_ = at;
    HistoryEntry entry;
    entry.detailUrl = request_.title.detailUrl;
    entry.title = request_.title.title;
    entry.posterUrl = request_.title.posterUrl;
    entry.category = request_.title.kind == TitleKind::Film ? 1 : 2;
    entry.source = request_.source;
    entry.episode = row_;
    entry.episodeLabel = episode->label;
    entry.line = playingLine_;
    entry.position = media_.position;
    entry.duration = media_.duration;
    entry.watchedAt = at / 1000;
    history->save(entry);
}

} // namespace pelizo
