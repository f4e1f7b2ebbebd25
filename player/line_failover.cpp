#include "player/line_failover.h"

#include "app/timings.h"

namespace pelizo {

LineFailover::LineFailover(LineMemory& memory, std::string title, int lineCount, FailoverTimes times, QObject* parent)
    : QObject(parent), memory_(memory), title_(std::move(title)), lineCount_(lineCount), times_(times)
{
    loadLimit_.setSingleShot(true);
    switchTimer_.setSingleShot(true);
    connect(&loadLimit_, &QTimer::timeout, this, &LineFailover::onLoadTimeLimit);
    connect(&switchTimer_, &QTimer::timeout, this, [this] { emit switchDue(switchTo_); });
}

int LineFailover::startLine() const { return memory_.startLine(title_, lineCount_); }

void LineFailover::begin(int line)
{
    line_ = line;
    playing_ = false;
    exhausted_ = false;
    firstPosition_ = -1;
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

void LineFailover::pageFailed(const QString& detail) { fail(detail, false); }

void LineFailover::onLoadTimeLimit()
{
    // The page may still come, and its video may still play: either cancels
    // the switch.
    reportSinceEpisodeChosen("parse page timed out");
    if (!playing_)
        fail(QStringLiteral("%1 秒内没有开始播放").arg(times_.loadLimitMs / 1000.0), true);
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
    memory_.markPlayed(title_, line_);
    emit played(line_);
}

void LineFailover::fail(const QString& detail, bool silent)
{
    loadLimit_.stop();
    if (switching() || exhausted_)
        return; // already said
    memory_.markFailed(title_, line_);
    const int next = memory_.nextLine(title_, line_, lineCount_);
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
