#include "player/line_failover.h"

#include "app/timings.h"

#include <algorithm>
#include <numeric>

namespace pelizo {

LineFailover::LineFailover(LineMemory& memory, std::string title, int lineCount, FailoverTimes times,
                           std::vector<int> order, QObject* parent)
    : QObject(parent), memory_(memory), title_(std::move(title)), lineCount_(std::max(lineCount, 0)), times_(times),
      order_(std::move(order))
{
    // An order that is not each line once is not one to follow.
    std::vector<int> sorted = order_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> each(static_cast<size_t>(lineCount_));
    std::iota(each.begin(), each.end(), 0);
    if (sorted != each)
        order_ = std::move(each);
    loadLimit_.setSingleShot(true);
    switchTimer_.setSingleShot(true);
    connect(&loadLimit_, &QTimer::timeout, this, &LineFailover::onLoadTimeLimit);
    connect(&switchTimer_, &QTimer::timeout, this, [this] { emit switchDue(switchTo_); });
}

int LineFailover::startLine() const { return memory_.startLine(title_, order_); }

void LineFailover::begin(int line)
{
    line_ = line;
    playing_ = false;
    exhausted_ = false;
    firstPosition_ = -1;
    sinceBegin_.start();
    switchTimer_.stop();
    // The new page gets the whole time limit, even when the page before it is
    // still loading and the engine reports no fresh start.
    loadLimit_.start(times_.loadLimitMs);
}

bool LineFailover::pageStarted()
{
    if (switching() || exhausted_)
        return false;
    // Until the line has played, the page gets the whole time limit.
    firstPosition_ = -1;
    if (!playing_)
        loadLimit_.start(times_.loadLimitMs);
    return true;
}

void LineFailover::pageFailed(LineOutcome kind, int httpStatus, const QString& detail)
{
    fail(kind, httpStatus, detail, false);
}

void LineFailover::onLoadTimeLimit()
{
    // The page may still come, and its video may still play: either cancels
    // the switch.
    reportSinceEpisodeChosen("parse page timed out");
    if (!playing_)
        fail(LineOutcome::NoVideo, 0, QStringLiteral("%1 秒内没有开始播放").arg(times_.loadLimitMs / 1000.0), true);
}

void LineFailover::media(const browser::MediaReport& report)
{
    if (playing_)
        return;
    if (report.paused) {
        firstPosition_ = -1; // playing is a clock that moves on from here
        return;
    }
    if (firstPosition_ < 0) {
        firstPosition_ = report.position;
        return;
    }
    if (report.position <= firstPosition_ + 0.2)
        return;
    playing_ = true;
    exhausted_ = false;
    loadLimit_.stop();
    switchTimer_.stop();
    outcome_ = LineOutcome::Played;
    httpStatus_ = 0;
    firstFrameMs_ = static_cast<int>(
        std::min<qint64>(sinceBegin_.isValid() ? sinceBegin_.elapsed() : 0, kMaxFirstFrameMs));
    memory_.markPlayed(title_, line_);
    emit played(line_);
}

void LineFailover::fail(LineOutcome kind, int httpStatus, const QString& detail, bool silent)
{
    loadLimit_.stop();
    if (switching() || exhausted_)
        return; // already said
    outcome_ = kind;
    httpStatus_ = httpStatus;
    firstFrameMs_ = 0;
    memory_.markFailed(title_, line_);
    const int next = memory_.nextLine(title_, line_, order_);
    failedSilent_ = silent;
    if (next < 0) {
        exhausted_ = true;
        emit failed(line_, -1, detail);
        return;
    }
    switchTo_ = next;
    switchTimer_.start(times_.switchDelayMs);
    emit failed(line_, next, detail);
}

void LineFailover::cancel() { switchTimer_.stop(); }

int LineFailover::retry()
{
    memory_.forgetFailures(title_);
    return startLine();
}

} // namespace pelizo
