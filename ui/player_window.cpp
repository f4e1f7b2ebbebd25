#include "ui/player_window.h"

#include "app/app_state.h"
#include "app/timings.h"
#include "browser/binding/binding.h"
#include "ui/button_art.h"
#include "ui/controls.h"
#include "ui/engine_warmup.h"
#include "ui/episode_panel.h"
#include "ui/platform.h"
#include "ui/preferences.h"
#include "ui/qt_text.h"
#include "ui/window_handles.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

namespace pelizo {
namespace {

const QRect kHintPlace(437, 1, 179, 20);

} // namespace

PlayerWindow::PlayerWindow(QWidget* mainWindow, QTreeWidget* episodes, QLabel* title, std::string dataFolder)
    : mainWindow_(mainWindow), episodes_(episodes), title_(title), dataFolder_(std::move(dataFolder))
{
    setObjectName("PlayerWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(applicationIcon(64)));
    setGeometry(50, 50, 1303, 748);
    // The size the user left the player at last time.
    if (const Preferences* remembered = preferences(); remembered && remembered->playerSize().isValid())
        resize(remembered->playerSize().expandedTo(QSize(400, 240)));

    hint_ = transparentLabel(this, "透明标签1", kHintPlace, QString());
    cancelSwitch_ = pushButton(this, "取消换线", {0, 1, 44, 20}, QStringLiteral("取消"));
    cancelSwitch_->setAccessibleDescription(QStringLiteral("留在这条线路，不自动更换"));
    retry_ = pushButton(this, "重试线路", {0, 1, 44, 20}, QStringLiteral("重试"));
    retry_->setAccessibleDescription(QStringLiteral("从头再试一遍所有线路"));
    cancelSwitch_->hide();
    retry_->hide();
    showHint(QString::fromUtf8(kPlayerHintText), QString());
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
    loadLimit_ = new QTimer(this);
    loadLimit_->setSingleShot(true);
    connect(loadLimit_, &QTimer::timeout, this, &PlayerWindow::onLoadTimeLimit);
    switchTimer_ = new QTimer(this);
    switchTimer_->setSingleShot(true);
    connect(switchTimer_, &QTimer::timeout, this, &PlayerWindow::switchLine);

    // While a line loads, the page before it (an error page, another
    // episode) is covered, and the cover says which line is coming.
    cover_ = new QLabel(this);
    cover_->setObjectName(QStringLiteral("加载遮罩"));
    cover_->setAlignment(Qt::AlignCenter);
    cover_->setStyleSheet(QStringLiteral("background: #0b0d12; color: #c8ccd4; font-size: 16px;"));
    cover_->setGeometry(0, 25, width() - 2, height() - 30);

    const AppState& state = appState();
    for (size_t n = 1; n <= state.InterfaceList.size(); ++n)
        lines_->addItem(QStringLiteral("线路") + QString::number(n));
    // The line that last played this title, past the ones that failed on it.
    titleKey_ = state.currentDetailUrl;
    lines_->setCurrentIndex(state.lineMemory.startLine(titleKey_, lines_->count()));
    playingLine_ = std::max(0, lines_->currentIndex());
    cover_->setText(QStringLiteral("正在打开") + lineName(playingLine_) + QStringLiteral("…"));
    installKeys();

    if (mainWindow_)
        mainWindow_->hide();
    singleEpisode_ = episodes_ && episodes_->topLevelItemCount() == 1;

    browser::initialiseBrowserLibrary(playerBrowserSettings(dataFolder_), browser::browserEvents());
    browser::createBrowser(playAddress(), browser::windowHandleOf(this), 0, 25, width() - 2, height() - 30);
    loadLimit_->start(loadTimeLimit());
}

PlayerWindow::~PlayerWindow()
{
    recordPosition(true);
    if (Preferences* remembered = preferences())
        remembered->setPlayer(ownFullScreen_ ? normalGeometry().size() : size(), ownFullScreen_);
    reportPeakMemory("when the player closed");
    clearEpisodeChosen();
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

void PlayerWindow::playRow(int row)
{
    QTreeWidgetItem* item = episodes_ ? episodes_->topLevelItem(row) : nullptr;
    if (!item)
        return;
    recordPosition(true); // where the episode before stopped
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
    if (const Preferences* remembered = preferences(); remembered && remembered->playerFullScreen())
        player->toggleFullScreen();
    return player;
}

} // namespace pelizo
