// The player's lines: what a load's progress and end, and the page's video,
// say about the line playing, and the switch to the next line when it fails.
#include "app/app_state.h"
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "ui/player_window.h"
#include "ui/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace pelizo {
namespace {

int gLoadTimeLimitMs = 20000;
int gFailoverDelayMs = 3000;

} // namespace

void PlayerWindow::setLoadTimeLimit(int milliseconds) { gLoadTimeLimitMs = milliseconds; }
void PlayerWindow::setFailoverDelay(int milliseconds) { gFailoverDelayMs = milliseconds; }
int PlayerWindow::loadTimeLimit() { return gLoadTimeLimitMs; }

QString PlayerWindow::lineName(int line) const { return QStringLiteral("线路") + QString::number(line + 1); }

void PlayerWindow::playCurrentEpisode()
{
    playingLine_ = std::max(0, lines_->currentIndex());
    playing_ = false;
    firstPosition_ = -1;
    switchTimer_->stop();
    cancelSwitch_->hide();
    retry_->hide();
    // The new page gets the whole time limit, even when the page before it is
    // still loading and the engine reports no fresh start.
    loadLimit_->start(gLoadTimeLimitMs);
    showHint(QString::fromUtf8(kPlayerHintText), QString());
    cover_->setText(QStringLiteral("正在打开") + lineName(playingLine_) + QStringLiteral("…"));
    cover_->show();
    cover_->raise();
    // The page on screen falls silent now, not when the next one replaces
    // it: its video would be heard under the cover, and be taken for the
    // new line playing.
    mediaCommand("stop", 0, "", "", 0);
    const browser::Browser live = browser::browserFromWindow(appState().browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    main.LoadURL(playAddress());
}

void PlayerWindow::showPageLoading(int progress)
{
    if ((progress == 0 || loadProgress_->isHidden()) && !switchTimer_->isActive() && retry_->isHidden()) {
        // A new page: what the hint said about the one before is over. Until
        // the line has played, the page gets the whole time limit.
        firstPosition_ = -1;
        if (!playing_)
            loadLimit_->start(gLoadTimeLimitMs);
        showHint(QString::fromUtf8(kPlayerHintText), QString());
    }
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
        if (!switchTimer_->isActive() && retry_->isHidden())
            showHint(QString::fromUtf8(kPlayerHintText), QString());
        break;
    case browser::BrowserEventHandler::LoadFailed:
        reportSinceEpisodeChosen("parse page failed to load");
        if (playing_) // a page the line went on to after it played
            showHint(lineName(playingLine_) + QStringLiteral("打不开，请换一条线路"), toQt(error));
        else
            lineFailed(toQt(error), false);
        break;
    case browser::BrowserEventHandler::LoadStopped:
        break; // handled above
    }
}

void PlayerWindow::onLoadTimeLimit()
{
    // The page may still come, and its video may still play: either cancels
    // the switch.
    reportSinceEpisodeChosen("parse page timed out");
    if (!playing_)
        lineFailed(QStringLiteral("%1 秒内没有开始播放").arg(gLoadTimeLimitMs / 1000.0), true);
}

void PlayerWindow::showMedia(const browser::MediaReport& report)
{
    media_ = report;
    if (report.firstPicture)
        reportSinceEpisodeChosen("first video frame shown");
    if (playing_) {
        recordPosition(false);
        return;
    }
    if (report.paused)
        firstPosition_ = -1; // playing is a clock that moves on from here
    else if (firstPosition_ < 0)
        firstPosition_ = report.position;
    else if (!report.paused && report.position > firstPosition_ + 0.2)
        linePlayed();
}

void PlayerWindow::linePlayed()
{
    playing_ = true;
    loadLimit_->stop();
    switchTimer_->stop();
    cancelSwitch_->hide();
    retry_->hide();
    cover_->hide();
    appState().lineMemory.markPlayed(titleKey_, playingLine_);
    if (resumeAt_ > 0) {
        mediaCommand("seekTo", resumeAt_, "", "", 0);
        resumeAt_ = 0;
    }
    reportSinceEpisodeChosen("video playing");
    showHint(QString::fromUtf8(kPlayerHintText), QString());
}

// A line that fails, or shows no moving video within the time limit, is not
// tried again for this title; the next one that has not failed is announced
// and taken after a short delay, which 取消 stops.
void PlayerWindow::lineFailed(const QString& detail, bool silent)
{
    loadLimit_->stop();
    if (switchTimer_->isActive() || !retry_->isHidden())
        return; // already said
    LineMemory& memory = appState().lineMemory;
    memory.markFailed(titleKey_, playingLine_);
    const int next = memory.nextLine(titleKey_, playingLine_, lines_->count());
    if (next < 0) {
        retry_->show();
        showHint(QStringLiteral("所有线路都无法播放，请稍后再试"), detail);
        return;
    }
    switchTo_ = next;
    failedSilent_ = silent;
    cancelSwitch_->show();
    const int seconds = (gFailoverDelayMs + 999) / 1000;
    showHint(lineName(playingLine_) + QStringLiteral("打不开，%1秒后自动换到").arg(seconds) + lineName(next), detail);
    switchTimer_->start(gFailoverDelayMs);
}

void PlayerWindow::switchLine()
{
    cancelSwitch_->hide();
    lines_->setCurrentIndex(switchTo_);
    playCurrentEpisode();
}

void PlayerWindow::cancelSwitch()
{
    switchTimer_->stop();
    cancelSwitch_->hide();
    showHint(lineName(playingLine_)
                 + (failedSilent_ ? QStringLiteral("没有响应，请换一条线路") : QStringLiteral("打不开，请换一条线路")),
             hint_->toolTip());
    lines_->setFocus();
}

void PlayerWindow::retryLines()
{
    LineMemory& memory = appState().lineMemory;
    memory.forgetFailures(titleKey_);
    lines_->setCurrentIndex(memory.startLine(titleKey_, lines_->count()));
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
