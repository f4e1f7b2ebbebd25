// LineFailover: whether the line playing works, and the switch to the next
// one when it does not. A line works when its page's video clock moves on; a
// page that fails to load, or shows no moving video within the load time
// limit, fails the line, which is then skipped for this title for the rest of
// the run. The next line not yet failed is announced and taken after a short
// delay, which cancel() stops. The lines are tried in the order the caller
// gives (their record), else in the list's order. The player shows what this
// decides, and keeps how each attempt ended (outcome(), firstFrameMs()).
#pragma once

#include "app/line_memory.h"
#include "browser/library_interface.h"
#include "history/line_record.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <string>
#include <vector>

namespace pelizo {

struct FailoverTimes {
    int loadLimitMs = 20000;  // from a page's start to a moving video
    int switchDelayMs = 3000; // from the announcement to the switch
};

class LineFailover : public QObject {
    Q_OBJECT
public:
    // `memory` outlives this object: it keeps what lines did across players.
    // `order`: the lines in the order to try them; empty: the list's order.
    LineFailover(LineMemory& memory, std::string title, int lineCount, FailoverTimes times, std::vector<int> order = {},
                 QObject* parent = nullptr);

    // The line to open the title on: the one that last played it, past the
    // ones that failed on it.
    int startLine() const;

    // The player loads a page on `line`: what was said of the page before is
    // over, and the new one gets the whole time limit.
    void begin(int line);
    // A new page started loading by itself (a pop-up, a redirect). True when
    // that starts a fresh wait, false while a switch or "all failed" stands.
    bool pageStarted();
    // The page failed to load, or its video failed, before its line played;
    // `kind` says how (`httpStatus` with HttpStatus).
    void pageFailed(LineOutcome kind, int httpStatus, const QString& detail);
    // What the page's video reports.
    void media(const browser::MediaReport& report);
    // 取消: stays on the failed line.
    void cancel();
    // 重试: every line is worth a try again; answers the line to start on.
    int retry();

    int line() const { return line_; }
    bool playing() const { return playing_; }
    bool switching() const { return switchTimer_.isActive(); }
    bool exhausted() const { return exhausted_; }
    bool failedSilently() const { return failedSilent_; }
    const FailoverTimes& times() const { return times_; }
    const std::vector<int>& order() const { return order_; }
    // How the attempt on line() ended, once played() or failed() said so.
    LineOutcome outcome() const { return outcome_; }
    int httpStatus() const { return httpStatus_; }
    int firstFrameMs() const { return firstFrameMs_; } // played: from begin() to the moving video

signals:
    void played(int line);
    // The line failed: `next` is the line announced, or -1 when every line
    // has failed for this title.
    void failed(int line, int next, const QString& detail);
    // The delay after an announcement is over: play `line` now.
    void switchDue(int line);

private:
    void fail(LineOutcome kind, int httpStatus, const QString& detail, bool silent);
    void onLoadTimeLimit();

    LineMemory& memory_;
    const std::string title_;
    const int lineCount_;
    const FailoverTimes times_;
    std::vector<int> order_;
    QTimer loadLimit_;
    QElapsedTimer sinceBegin_;
    QTimer switchTimer_;
    int line_ = 0;
    int switchTo_ = -1;
    bool playing_ = false;
    bool exhausted_ = false;
    bool failedSilent_ = false;
    double firstPosition_ = -1; // the clock's first report since the load began
    LineOutcome outcome_ = LineOutcome::Played;
    int httpStatus_ = 0;
    int firstFrameMs_ = 0;
};

} // namespace pelizo
