// The player's part in the lines' record: how each attempt on a line ended,
// kept in the history's file, shown after the lines' names in the chooser and
// deciding the order the failover tries them in.
#include "history/line_record.h"
#include "player/line_chooser.h"
#include "player/player_window.h"
#include "widgets/history_service.h"

#include <QDateTime>

namespace pelizo {
namespace {

LineAttempt attemptOn(const PlayRequest& request, int row, int line)
{
    LineAttempt attempt;
    if (line >= 0 && static_cast<size_t>(line) < request.lines.size())
        attempt.lineAddress = request.lines[static_cast<size_t>(line)];
    attempt.line = line;
    // The catalogue the title came from: the host of its detail page.
    attempt.catalogueHost = hostOf(request.title.detailUrl);
    if (const EpisodeRef* episode = request.episode(row))
        attempt.episodeAddress = episode->address;
    attempt.at = QDateTime::currentSecsSinceEpoch();
    return attempt;
}

} // namespace

void PlayerWindow::recordFailure()
{
    HistoryService* history = context_.history;
    if (!history || !history->enabled())
        return;
    LineAttempt attempt = attemptOn(request_, row_, failover_->line());
    attempt.outcome = failover_->outcome();
    attempt.httpStatus = failover_->httpStatus();
    history->saveAttempt(attempt);
}

void PlayerWindow::recordPlay()
{
    settlePlay();
    LineAttempt attempt = attemptOn(request_, row_, failover_->line());
    attempt.outcome = LineOutcome::Played;
    attempt.firstFrameMs = failover_->firstFrameMs();
    pendingPlay_ = std::move(attempt);
}

// A video's length is known once its file says so: a stream may tell it
// only when its last piece has come.
void PlayerWindow::noteClipLength(double seconds)
{
    if (!pendingPlay_ || !(seconds > 0) || !plausibleTimes(0, seconds))
        return;
    pendingPlay_->clipSeconds = seconds;
    settlePlay();
}

void PlayerWindow::settlePlay()
{
    std::optional<LineAttempt> attempt = std::exchange(pendingPlay_, std::nullopt);
    if (attempt && context_.history && context_.history->enabled())
        context_.history->saveAttempt(*attempt);
}

void PlayerWindow::showLineRecords()
{
    lines_->showRecords(context_.history ? context_.history->lineAttempts() : std::vector<LineAttempt>{},
                        request_.lines);
}

std::vector<int> PlayerWindow::recordedLineOrder() const
{
    if (!context_.history)
        return {};
    return lineOrder(context_.history->lineAttempts(), request_.lines);
}

} // namespace pelizo
