#include "player/player_window.h"

#include "player/playback_comfort.h"
#include "player/screen_awake.h"

#include "app/timings.h"
#include "browser/binding/binding.h"
#include "player/engine_warmup.h"
#include "player/episode_panel.h"
#include "player/line_chooser.h"
#include "player/player_events.h"
#include "player/window_handles.h"
#include "widgets/accessible_controls.h"
#include "widgets/accessible_windows.h"
#include "widgets/button_art.h"
#include "widgets/controls.h"
#include "widgets/history_service.h"
#include "widgets/platform.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace pelizo {
namespace {

const QRect kHintPlace(437, 1, 179, 20);

// `size` as large as it may be for `window`: no larger than the room its
// screen leaves.
QSize fittedToScreen(const QWidget* window, QSize size)
{
    if (const QScreen* screen = window->screen(); screen && screen->availableSize().isValid())
        size = size.boundedTo(screen->availableSize());
    return size;
}

} // namespace

PlayerWindow::PlayerWindow(PlayRequest request, PlayerContext context)
    : request_(std::move(request)), context_(std::move(context)), row_(request_.row)
{
    setObjectName("PlayerWindow");
    installAccessibleWindows();
    installAccessibleControls();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(applicationIcon(64)));
    setGeometry(50, 50, 1303, 748);
    // The size the user left the player at last time, as far as this screen
    // has room for it.
    if (const Preferences* remembered = context_.preferences; remembered && remembered->playerSize().isValid())
        resize(fittedToScreen(this, remembered->playerSize().expandedTo(QSize(400, 240))));

    hint_ = transparentLabel(this, "透明标签1", kHintPlace, QString());
    cancelSwitch_ = pushButton(this, "取消换线", {0, 1, 44, 20}, QStringLiteral("取消"));
    cancelSwitch_->setAccessibleDescription(QStringLiteral("留在这条线路，不自动更换"));
    retry_ = pushButton(this, "重试线路", {0, 1, 44, 20}, QStringLiteral("重试"));
    retry_->setAccessibleDescription(QStringLiteral("从头再试一遍所有线路"));
    cancelSwitch_->hide();
    retry_->hide();
    showHint(QString::fromUtf8(kPlayerHintText), QString());
    lines_ = placed<LineChooser>(this, "组合框_线路", {624, 2, 63, 20});
    changeLine_ = pushButton(this, "刷新", {696, 1, 55, 20}, QStringLiteral("更换线路"));
    previous_ = pushButton(this, "上一集", {1114, 1, 40, 20}, QStringLiteral("上一集"));
    next_ = pushButton(this, "下一集", {1171, 1, 40, 20}, QStringLiteral("下一集"));
    openList_ = pushButton(this, "打开列表", {1235, 1, 60, 20}, QStringLiteral("剧集列表"));
    for (QWidget* control : std::initializer_list<QWidget*>{hint_, lines_, changeLine_, previous_, next_, openList_})
        control->setVisible(false);
    connect(changeLine_, &QPushButton::clicked, this, &PlayerWindow::playCurrentEpisode);
    connect(previous_, &QPushButton::clicked, this, &PlayerWindow::previousEpisode);
    connect(next_, &QPushButton::clicked, this, &PlayerWindow::nextEpisode);
    connect(openList_, &QPushButton::clicked, this, &PlayerWindow::openEpisodePanel);
    // The page keeps the focus when a tool-row control is clicked, so that
    // Space and the arrows go on working the video; Tab still reaches them.
    for (QWidget* control :
         std::initializer_list<QWidget*>{lines_, changeLine_, previous_, next_, openList_, cancelSwitch_, retry_})
        control->setFocusPolicy(Qt::TabFocus);
    connect(cancelSwitch_, &QPushButton::clicked, this, &PlayerWindow::cancelSwitch);
    connect(retry_, &QPushButton::clicked, this, &PlayerWindow::retryLines);
    lines_->setAccessibleName(QStringLiteral("线路"));
    lines_->setAccessibleDescription(QStringLiteral("选择解析线路，L 键换到下一条"));
    changeLine_->setAccessibleDescription(QStringLiteral("用选中的线路重新播放"));

    // Along the bottom of the tool row, under the controls, while a page
    // loads; its pale track shows even before the first progress.
    loadProgress_ = new QProgressBar(this);
    loadProgress_->setObjectName(QStringLiteral("加载进度"));
    loadProgress_->setGeometry(0, 22, width() - 2, 3);
    loadProgress_->setRange(0, 100);
    loadProgress_->setTextVisible(false);
    loadProgress_->setStyleSheet(QStringLiteral("QProgressBar { border: 0; background: #a9c9ef; }"
                                                "QProgressBar::chunk { background: #1f7ae0; }"));
    loadProgress_->hide();

    // While a line loads, the page before it (an error page, another
    // episode) is covered, and the cover says which line is coming.
    cover_ = new QLabel(this);
    cover_->setObjectName(QStringLiteral("加载遮罩"));
    cover_->setAlignment(Qt::AlignCenter);
    cover_->setStyleSheet(QStringLiteral("background: #0b0d12; color: #c8ccd4; font-size: 16px;"));
    cover_->setGeometry(0, 25, width() - 2, height() - 30);

    for (size_t n = 1; n <= request_.lines.size(); ++n)
        lines_->addItem(QStringLiteral("线路") + QString::number(n));
    showLineRecords();
    if (context_.history)
        connect(context_.history, &HistoryService::lineAttemptsChanged, this, &PlayerWindow::showLineRecords);
    // The lines of a title are remembered by its detail address; they are
    // tried in the order of their record.
    failover_ = new LineFailover(context_.lineMemory ? *context_.lineMemory : ownLines_, request_.title.detailUrl,
                                 lines_->count(), context_.failover, recordedLineOrder(), this);
    connect(failover_, &LineFailover::played, this, &PlayerWindow::linePlayed);
    connect(failover_, &LineFailover::failed, this, &PlayerWindow::onLineFailed);
    connect(failover_, &LineFailover::switchDue, this, &PlayerWindow::switchLine);
    resumeAt_ = request_.resumeAt;
    // The line asked for, else the one that last played this title, past the
    // ones that failed on it.
    const int line = request_.line >= 0 && request_.line < lines_->count() ? request_.line : failover_->startLine();
    lines_->setCurrentIndex(line);
    playingLine_ = std::max(0, lines_->currentIndex());
    cover_->setText(QStringLiteral("正在打开") + lineName(playingLine_) + QStringLiteral("…"));
    installKeys();
    comfort_ = new PlaybackComfort(this, context_.preferences);
    awake_ = new ScreenAwake(this);

    if (context_.mainWindow)
        context_.mainWindow->hide();
    singleEpisode_ = request_.episodes.size() == 1;

    browser::initialiseBrowserLibrary(playerBrowserSettings(context_.dataFolder), browser::browserEvents());
    if (const EpisodeRef* episode = request_.episode(row_))
        setPlayingEpisode(episode->address);
    browser::createBrowser(playAddress(), browser::windowHandleOf(this), 0, 25, width() - 2, height() - 30);
    failover_->begin(playingLine_);
}

PlayerWindow::~PlayerWindow()
{
    settlePlay();
    recordPosition(true);
    if (Preferences* remembered = context_.preferences)
        remembered->setPlayer(fittedToScreen(this, ownFullScreen_ ? normalGeometry().size() : size()), ownFullScreen_);
    reportPeakMemory("when the player closed");
    clearEpisodeChosen();
    if (context_.mainWindow)
        context_.mainWindow->show();
}

void PlayerWindow::showControls()
{
    for (QWidget* control : std::initializer_list<QWidget*>{hint_, lines_, changeLine_, previous_, next_, openList_}) {
        const bool stepping = control == previous_ || control == next_ || control == openList_;
        control->setVisible(!(stepping && singleEpisode_));
    }
}

std::string PlayerWindow::playAddress() const
{
    const EpisodeRef* episode = request_.episode(row_);
    return pelizo::playAddress(request_.lines, lines_->currentIndex(), episode ? episode->address : std::string());
}

void PlayerWindow::setPlayerCaption(int row)
{
    const EpisodeRef* episode = request_.episode(row);
    setWindowTitle(toQt(request_.title.title) + QStringLiteral(" - ") + (episode ? toQt(episode->label) : QString()));
}

void PlayerWindow::playRow(int row)
{
    if (!request_.episode(row))
        return;
    recordPosition(true); // where the episode before stopped
    row_ = row;
    setPlayerCaption(row);
    if (panel_)
        panel_->markPlaying(row + 1);
    emit episodeChanged(row);
    playCurrentEpisode();
}

void PlayerWindow::nextEpisode()
{
    const int r = row_;
    if (r + 1 >= static_cast<int>(request_.episodes.size())) {
        showMessage(this, QStringLiteral("亲，这是最后一集~"), QStringLiteral("温馨提示"));
        return;
    }
    playRow(r + 1);
}

void PlayerWindow::previousEpisode()
{
    const int r = row_;
    if (r <= 0) {
        showMessage(this, QStringLiteral("亲，这是第一集~"), QStringLiteral("温馨提示"));
        return;
    }
    playRow(r - 1);
}

void PlayerWindow::openEpisodePanel()
{
    // One panel: a second click brings the open one to the front.
    if (!panel_)
        panel_ = new EpisodePanelWindow(this);
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void PlayerWindow::setBrowserHandle(int windowHandle)
{
    browserHandle_ = windowHandle;
    if (QWidget* view = browser::widgetOfHandle(browserHandle_)) {
        view->setAccessibleName(QStringLiteral("播放页面"));
        view->setAccessibleDescription(QStringLiteral("空格暂停，方向键快进快退和调音量，F 全屏"));
        view->setFocus(); // the keys are the video's from the start
    }
    fitBrowser();
    if (cover_->isVisible())
        cover_->raise();
}

void PlayerWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    loadProgress_->resize(width() - 2, loadProgress_->height());
    layOutToolRow();
    fitBrowser();
    if (panel_)
        panel_->dock();
}

void PlayerWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (panel_)
        panel_->dock(); // the episode list goes with the player
}

// At the described width every control of the tool row sits in its described
// place. Any other width keeps them in order against the right edge: the
// episode buttons by the edge, the hint, lines and 更换线路 shifted as much,
// and, in a narrow window, closer to the episode buttons rather than off the
// left edge.
void PlayerWindow::layOutToolRow()
{
    if (!hint_)
        return; // the controls are not made yet
    constexpr int kDescribedWidth = 1303;
    constexpr int kGroupRight = 751;  // the right end of 更换线路
    constexpr int kNarrowestGap = 12; // between 更换线路 and 上一集
    const int shift = width() - kDescribedWidth;
    previous_->move(1114 + shift, previous_->y());
    next_->move(1171 + shift, next_->y());
    openList_->move(1235 + shift, openList_->y());
    int groupShift = shift;
    if (kHintPlace.x() + groupShift < 0)
        groupShift = std::min(-kHintPlace.x(), previous_->x() - kNarrowestGap - kGroupRight);
    toolRowShift_ = groupShift;
    lines_->move(624 + groupShift, lines_->y());
    changeLine_->move(696 + groupShift, changeLine_->y());
    placeHint();
    if (comfort_)
        comfort_->layOut();
}

void PlayerWindow::fitBrowser()
{
    cover_->setGeometry(0, 25, width() - 2, height() - 30);
    QWidget* view = browser::widgetOfHandle(browserHandle_);
    if (!view || view->parentWidget() != this)
        return;
    // Full screen by F, the page covers the window; full screen by the page,
    // the browser does that by itself.
    if (ownFullScreen_) {
        view->setGeometry(rect());
        view->raise();
    } else if (!isFullScreen()) {
        view->setGeometry(0, 25, width() - 2, height() - 30);
    }
}

void PlayerWindow::showHint(const QString& text, const QString& detail)
{
    const bool failing = !detail.isEmpty();
    hint_->setText(text);
    hint_->setToolTip(detail);
    // A failure stands out on any skin's tool row: dark red on a pale amber
    // card, not red on the row's own colour.
    hint_->setStyleSheet(failing ? QStringLiteral("background: #fff3cd; color: #8a1c00; border-radius: 3px; "
                                                  "padding: 0px 4px;")
                                 : QString());
    // A see-through label paints no background of its own, card or not;
    // turning see-through on also turned off the system background.
    hint_->setAttribute(Qt::WA_TranslucentBackground, !failing);
    hint_->setAttribute(Qt::WA_NoSystemBackground, !failing);
    placeHint();
}

// One line, whole: a text wider than the label's place grows it to the left,
// away from the line chooser, but not past the window's edge.
void PlayerWindow::placeHint()
{
    const int padding = hint_->styleSheet().isEmpty() ? 4 : 12;
    const int wanted = hint_->fontMetrics().horizontalAdvance(hint_->text()) + padding;
    QRect place = kHintPlace.translated(toolRowShift_, 0);
    // 取消 or 重试 sits at the hint's right end, the text left of it.
    QPushButton* action = !cancelSwitch_->isHidden() ? cancelSwitch_ : !retry_->isHidden() ? retry_ : nullptr;
    if (action) {
        action->move(place.right() + 1 - action->width(), place.y());
        place.setRight(action->x() - 5);
    }
    if (wanted > place.width())
        place.setLeft(std::max(0, place.right() + 1 - wanted));
    hint_->setGeometry(place);
}

PlayerWindow* openPlayer(PlayRequest request, PlayerContext context)
{
    if (!request.playable())
        return nullptr;
    markEpisodeChosen();
    const int row = request.row;
    const bool fullScreen = context.preferences && context.preferences->playerFullScreen();
    auto* player = new PlayerWindow(std::move(request), std::move(context));
    player->show();
    player->showControls();
    player->setPlayerCaption(row);
    if (fullScreen)
        player->toggleFullScreen();
    return player;
}

} // namespace pelizo
