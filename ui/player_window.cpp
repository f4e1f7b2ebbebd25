#include "ui/player_window.h"

#include "app/app_state.h"
#include "app/data_folder.h"
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "ui/button_art.h"
#include "ui/controls.h"
#include "ui/episode_panel.h"
#include "ui/platform.h"
#include "ui/qt_text.h"
#include "ui/window_handles.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace pelizo {
namespace {

const QRect kHintPlace(437, 1, 179, 20);
const char* const kHintText = "播放卡慢或播放不了，换一条线路";
int gLoadTimeLimitMs = 20000;

} // namespace

void PlayerWindow::setLoadTimeLimit(int milliseconds) { gLoadTimeLimitMs = milliseconds; }

PlayerWindow::PlayerWindow(QWidget* mainWindow, QTreeWidget* episodes, QLabel* title, std::string dataFolder)
    : mainWindow_(mainWindow), episodes_(episodes), title_(title), dataFolder_(std::move(dataFolder))
{
    setObjectName("PlayerWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(applicationIcon(64)));
    setGeometry(50, 50, 1303, 748);

    hint_ = transparentLabel(this, "透明标签1", kHintPlace, QString());
    showHint(QString::fromUtf8(kHintText), QString());
    lines_ = placed<QComboBox>(this, "组合框_线路", {624, 2, 63, 20});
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
    loadLimit_ = new QTimer(this);
    loadLimit_->setSingleShot(true);
    connect(loadLimit_, &QTimer::timeout, this, &PlayerWindow::onLoadTimeLimit);

    const AppState& state = appState();
    for (size_t n = 1; n <= state.InterfaceList.size(); ++n)
        lines_->addItem(QStringLiteral("线路") + QString::number(n));
    lines_->setCurrentIndex(0);

    if (mainWindow_)
        mainWindow_->hide();
    singleEpisode_ = episodes_ && episodes_->topLevelItemCount() == 1;

    browser::BrowserSettings settings;
    // The profile lives with the user's application data: the run directory
    // is often read-only. A folder that cannot be made this user's own leaves
    // the engine a profile in memory.
    if (ensurePrivateFolder(dataFolder_))
        settings.profileFolder = fromQt(QFile::decodeName(QByteArray::fromStdString(dataFolder_))
                                        + QStringLiteral("/User Data"));
    settings.locale = kLocale;
    settings.field5 = 1;
    settings.acceptLanguages = "zh-CN,zh";
    browser::initialiseBrowserLibrary(settings, browser::browserEvents());
    browser::createBrowser(playAddress(), browser::windowHandleOf(this), 0, 25, width() - 2, height() - 30);
}

PlayerWindow::~PlayerWindow()
{
    reportPeakMemory("when the player closed");
    if (mainWindow_)
        mainWindow_->show();
}

QTreeWidget* PlayerWindow::episodes() const { return episodes_; }

void PlayerWindow::showControls()
{
    for (QWidget* control : std::initializer_list<QWidget*>{hint_, lines_, changeLine_, previous_, next_, openList_}) {
        const bool stepping = control == previous_ || control == next_ || control == openList_;
        control->setVisible(!(stepping && singleEpisode_));
    }
}

std::string PlayerWindow::playAddress() const
{
    const AppState& state = appState();
    const int line = lines_->currentIndex();
    if (line < 0 || static_cast<size_t>(line) >= state.InterfaceList.size())
        return state.currentEpisodeAddress;
    return state.InterfaceList[static_cast<size_t>(line)] + state.currentEpisodeAddress;
}

void PlayerWindow::setPlayerCaption(int row)
{
    const QTreeWidgetItem* item = episodes_ ? episodes_->topLevelItem(row) : nullptr;
    setWindowTitle((title_ ? title_->text() : QString()) + QStringLiteral(" - ") + (item ? item->text(0) : QString()));
}

void PlayerWindow::playCurrentEpisode()
{
    playingLine_ = std::max(0, lines_->currentIndex());
    // The new page gets the whole time limit, even when the page before it is
    // still loading and the engine reports no fresh start.
    loadLimit_->start(gLoadTimeLimitMs);
    showHint(QString::fromUtf8(kHintText), QString());
    const browser::Browser live = browser::browserFromWindow(appState().browserWindowHandle);
    const browser::BrowserFrame main = live.GetMainFrame();
    main.LoadURL(playAddress());
}

void PlayerWindow::playRow(int row)
{
    QTreeWidgetItem* item = episodes_ ? episodes_->topLevelItem(row) : nullptr;
    if (!item)
        return;
    episodes_->setCurrentItem(item);
    appState().currentEpisodeAddress = fromQt(item->text(1));
    setPlayerCaption(row);
    if (panel_)
        panel_->markPlaying(row + 1);
    playCurrentEpisode();
}

void PlayerWindow::nextEpisode()
{
    if (!episodes_)
        return;
    const int r = episodes_->indexOfTopLevelItem(episodes_->currentItem());
    if (r + 1 >= episodes_->topLevelItemCount()) {
        showMessage(this, QStringLiteral("亲，这是最后一集~"), QStringLiteral("温馨提示"));
        return;
    }
    playRow(r + 1);
}

void PlayerWindow::previousEpisode()
{
    if (!episodes_)
        return;
    const int r = episodes_->indexOfTopLevelItem(episodes_->currentItem());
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
    fitBrowser();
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
}

void PlayerWindow::fitBrowser()
{
    // Full screen, the browser covers the whole window by itself.
    if (isFullScreen())
        return;
    QWidget* view = browser::widgetOfHandle(browserHandle_);
    if (view && view->parentWidget() == this)
        view->setGeometry(0, 25, width() - 2, height() - 30);
}

void PlayerWindow::showPageLoading(int progress)
{
    if (progress == 0 || loadProgress_->isHidden()) {
        // A new page: what the hint said about the one before is over.
        loadLimit_->start(gLoadTimeLimitMs);
        showHint(QString::fromUtf8(kHintText), QString());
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
    loadLimit_->stop();
    loadProgress_->hide();
    const QString line = QStringLiteral("线路") + QString::number(playingLine_ + 1);
    switch (end) {
    case browser::BrowserEventHandler::Loaded:
        reportSinceEpisodeChosen("parse page loaded");
        showHint(QString::fromUtf8(kHintText), QString());
        break;
    case browser::BrowserEventHandler::LoadFailed:
        reportSinceEpisodeChosen("parse page failed to load");
        showHint(line + QStringLiteral("打不开，请换一条线路"), toQt(error));
        break;
    case browser::BrowserEventHandler::LoadStopped:
        break; // handled above
    }
}

void PlayerWindow::onLoadTimeLimit()
{
    // The page may still come: the bar stays, and a late load restores the hint.
    reportSinceEpisodeChosen("parse page timed out");
    showHint(QStringLiteral("线路") + QString::number(playingLine_ + 1) + QStringLiteral("没有响应，请换一条线路"),
             QStringLiteral("%1 秒内没有加载完成").arg(gLoadTimeLimitMs / 1000.0));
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
    placeHint();
}

// One line, whole: a text wider than the label's place grows it to the left,
// away from the line chooser, but not past the window's edge.
void PlayerWindow::placeHint()
{
    const int padding = hint_->styleSheet().isEmpty() ? 4 : 12;
    const int wanted = hint_->fontMetrics().horizontalAdvance(hint_->text()) + padding;
    QRect place = kHintPlace.translated(toolRowShift_, 0);
    if (wanted > place.width())
        place.setLeft(std::max(0, place.right() + 1 - wanted));
    hint_->setGeometry(place);
}

PlayerWindow* openPlayer(QWidget* mainWindow, QTreeWidget* episodes, QLabel* title, const std::string& dataFolder)
{
    QTreeWidgetItem* row = episodes ? episodes->currentItem() : nullptr;
    if (!row || row->text(1).isEmpty())
        return nullptr;
    markEpisodeChosen();
    appState().currentEpisodeAddress = fromQt(row->text(1));
    auto* player = new PlayerWindow(mainWindow, episodes, title, dataFolder);
    player->show();
    player->showControls();
    player->setPlayerCaption(episodes->indexOfTopLevelItem(row));
    return player;
}

} // namespace pelizo
