// The player's lines: the page loading and what the line failover decides,
// shown in the tool row's hint, its 取消 and 重试, and the cover over the page.
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "history/history_store.h"
#include "player/line_chooser.h"
#include "player/player_events.h"
#include "player/playback_comfort.h"
#include "player/player_window.h"
#include "player/screen_awake.h"
#include "player/window_handles.h"
#include "widgets/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelizo {

QString PlayerWindow::lineName(int line) const { return QStringLiteral("线路") + QString::number(line + 1); }

void PlayerWindow::playCurrentEpisode()
{
    settlePlay(); // the line before is over
    playingLine_ = std::max(0, lines_->currentIndex());
    failover_->begin(playingLine_);
    cancelSwitch_->hide();
    retry_->hide();
    showHint(QString::fromUtf8(kPlayerHintText), QString());
    comfort_->episodeLoading();
    awake_->setPlaying(false);
    cover_->setText(QStringLiteral("正在打开") + lineName(playingLine_) + QStringLiteral("…"));
    cover_->show();
    cover_->raise();
    // The page on screen falls silent now, not when the next one replaces
    // it: its video would be heard under the cover, and be taken for the
    // new line playing.
    mediaCommand("stop", 0, "", "", 0);
    const browser::Browser live = browser::browserFromWindow(browserHandle_);
    const browser::BrowserFrame main = live.GetMainFrame();
    if (const EpisodeRef* episode = request_.episode(row_))
        setPlayingEpisode(episode->address);
    main.LoadURL(playAddress());
}

void PlayerWindow::showPageLoading(int progress)
{
    // A new page: what the hint said about the one before is over.
    if ((progress == 0 || loadProgress_->isHidden()) && failover_->pageStarted())
        showHint(QString::fromUtf8(kPlayerHintText), QString());
    loadProgress_->setValue(progress);
    loadProgress_->show();
}

void PlayerWindow::showPageLoadEnd(browser::BrowserEventHandler::LoadEnd end, const std::string& error)
{
    // The player stops a load only by starting another one, whose own start
    // may come before this end: the bar and the time limit are the new load's.
    if (end == browser::BrowserEventHandler::LoadStopped)
        return;
    loadProgress_->hide();
    cover_->hide();
    switch (end) {
    case browser::BrowserEventHandler::Loaded:
        // Loaded is not playing yet: the time limit runs on to the first frame.
        reportSinceEpisodeChosen("parse page loaded");
        if (!failover_->switching() && !failover_->exhausted())
            showHint(QString::fromUtf8(kPlayerHintText), QString());
        break;
    case browser::BrowserEventHandler::LoadFailed:
        reportSinceEpisodeChosen("parse page failed to load");
        if (failover_->playing()) // a page the line went on to after it played
            showHint(lineName(playingLine_) + QStringLiteral("打不开，请换一条线路"), toQt(error));
        else if (error.rfind("HTTP ", 0) == 0) // the engine's words for an answer with an error status
            failover_->pageFailed(LineOutcome::HttpStatus, std::atoi(error.c_str() + 5), toQt(error));
        else
            failover_->pageFailed(LineOutcome::Refused, 0, toQt(error));
        break;
    case browser::BrowserEventHandler::LoadStopped:
        break; // handled above
    }
}

void PlayerWindow::showMedia(const browser::MediaReport& report)
{
    // A video that cannot play fails its line now, not at the time limit.
    if (report.failed) {
        if (!failover_->playing())
            failover_->pageFailed(LineOutcome::VideoError, 0,
                                  QStringLiteral("视频无法播放（错误 %1）").arg(report.error));
        return;
    }
    // A report of times no video has (infinite, not a number, beyond a day,
    // past its own end) is the page's invention: it neither tells that a
    // line plays nor goes into the history.
    if (!plausibleTimes(report.position, report.duration) || !std::isfinite(report.volume))
        return;
    media_ = report;
    comfort_->media(report);
    awake_->setPlaying(!report.paused);
    if (report.firstPicture)
        reportSinceEpisodeChosen("first video frame shown");
    if (failover_->playing()) {
        noteClipLength(report.duration);
        recordPosition(false);
    } else {
        failover_->media(report);
    }
}

void PlayerWindow::linePlayed()
{
    recordPlay();
    noteClipLength(media_.duration);
    cancelSwitch_->hide();
    retry_->hide();
    cover_->hide();
    if (resumeAt_ > 0) {
        mediaCommand("seekTo", resumeAt_, "", "", 0);
        resumeAt_ = 0;
    }
    reportSinceEpisodeChosen("video playing");
    showHint(QString::fromUtf8(kPlayerHintText), QString());
}

// The next line that has not failed is announced, and taken when the
// failover's delay is over, unless 取消 stops it; with none left, 重试.
void PlayerWindow::onLineFailed(int line, int next, const QString& detail)
{
    recordFailure();
    if (next < 0) {
        retry_->show();
        showHint(QStringLiteral("所有线路都无法播放，请稍后再试"), detail);
        return;
    }
    cancelSwitch_->show();
    const int seconds = (failover_->times().switchDelayMs + 999) / 1000;
    showHint(lineName(line) + QStringLiteral("打不开，%1秒后自动换到").arg(seconds) + lineName(next), detail);
}

void PlayerWindow::switchLine(int line)
{
    cancelSwitch_->hide();
    lines_->setCurrentIndex(line);
    playCurrentEpisode();
}

void PlayerWindow::cancelSwitch()
{
    failover_->cancel();
    cancelSwitch_->hide();
    showHint(lineName(playingLine_)
                 + (failover_->failedSilently() ? QStringLiteral("没有响应，请换一条线路")
                                                : QStringLiteral("打不开，请换一条线路")),
             hint_->toolTip());
    lines_->setFocus();
}

void PlayerWindow::retryLines()
{
    lines_->setCurrentIndex(failover_->retry());
    playCurrentEpisode();
}

void PlayerWindow::nextLine()
{
    if (lines_->count() == 0)
        return;
    lines_->setCurrentIndex((lines_->currentIndex() + 1) % lines_->count());
    playCurrentEpisode();
}

} // namespace pelizo
