#include "ui/main_window.h"

#include "app/app_state.h"
#include "app/data_folder.h"
#include "app/remote_config.h"
#include "app/timings.h"
#include "app/version_check.h"
#include "player/player_events.h"
#include "ui/details_page.h"
#include "ui/functions_page.h"
#include "ui/library_page.h"
#include "ui/search_page.h"
#include "ui/settings_page.h"
#include "ui/sources_panel.h"
#include "ui/update_window.h"
#include "widgets/accessible_controls.h"
#include "widgets/accessible_windows.h"
#include "widgets/button_art.h"
#include "widgets/controls.h"
#include "widgets/history_service.h"
#include "widgets/picture_box.h"
#include "widgets/picture_button.h"
#include "widgets/platform.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"
#include "widgets/skin_look.h"
#include "widgets/ui_thread.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

namespace pelizo {

namespace {

struct BigButton {
    const char* name;
    QRect place;
    const char* caption;
    const char* emblem;
    int page;
};

const BigButton kBigButtons[3] = {
    {"图形按钮1", {192, -6, 94, 72}, "片库", "影", 0},
    {"图形按钮2", {347, -10, 94, 72}, "功能", "功", 4},
    {"图形按钮3", {511, -11, 94, 72}, "设置", "设", 3},
};

PictureButton* stripButton(QWidget* parent, const char* name, const QRect& place, StripGlyph glyph)
{
    auto* button = new PictureButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    button->setPictures(stripButtonPicture(glyph, PictureState::Normal), stripButtonPicture(glyph, PictureState::Hot),
                        stripButtonPicture(glyph, PictureState::Selected));
    return button;
}

} // namespace

MainWindow::MainWindow(Settings settings, QWidget* parent) : QWidget(parent), settings_(std::move(settings))
{
    setObjectName("MainWindow");
    installAccessibleWindows();
    installAccessibleControls();
    setWindowTitle(QStringLiteral("全网Pelizo"));
    setWindowIcon(QIcon(applicationIcon(64)));
    setGeometry(50, 50, 745, 873);

    // What the program remembers: the preferences, and the history on a
    // thread of its own, for every window of this run.
    preferences_ = std::make_unique<Preferences>(settings_.preferencesFile);
    history_ = std::make_unique<HistoryService>(settings_.historyFile, preferences_->historyEnabled());

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    tabs_->setAccessibleName(QStringLiteral("页面"));
    tabs_->setGeometry(1, 48, 743, 825);
    library_ = new LibraryPage(settings_.catalogueHosts(), preferences_.get());
    PlayerContext player;
    player.mainWindow = this;
    player.dataFolder = settings_.dataFolder;
    player.preferences = preferences_.get();
    player.history = history_.get();
    player.lineMemory = &lineMemory_;
    details_ = new DetailsPage(std::move(player), history_.get());
    search_ = new SearchPage(settings_.catalogueHosts());
    settingsPage_ = new SettingsPage(settings_, preferences_.get(), history_.get());
    functions_ = new FunctionsPage(history_.get());
    for (QWidget* page : std::initializer_list<QWidget*>{library_, details_, search_, settingsPage_, functions_})
        tabs_->addTab(page, page->objectName());
    fitTabBar(873);
    buildTitleStrip();

    connect(library_, &LibraryPage::tileOpened, this, &MainWindow::openFromTile);
    connect(library_, &LibraryPage::quickSearchRequested, this, &MainWindow::onQuickSearch);
    connect(search_, &SearchPage::searchRunning, library_,
            [this](bool running) { library_->setQuickSearchEnabled(!running); });
    connect(search_, &SearchPage::hitOpened, this, &MainWindow::openFromSearchHit);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::onPageChanged);
    connect(functions_, &FunctionsPage::continueRequested, this, &MainWindow::continueWatching);
    connect(settingsPage_->sourcesPanel(), &SourcesPanel::sourcesSaved, this, &MainWindow::applySources);
    addKeys();
}

MainWindow::~MainWindow()
{
    // A player still open writes its last position and size to what this
    // window owns: it goes first.
    details_->closePlayers();
}

int MainWindow::tabBarRoom() const { return tabs_->tabBar()->sizeHint().height(); }

void MainWindow::fitTabBar(int windowHeight)
{
    // The tab bar takes room of its own above the pages: the window and the
    // tab control grow by its height, so that every page keeps the height its
    // controls are placed in (the fifth row of tiles ends 6 px above the
    // bottom of the library page).
    tabs_->resize(743, 825 + tabBarRoom());
    resize(745, windowHeight + tabBarRoom());
}

void MainWindow::buildTitleStrip()
{
    strip_ = new QLabel(this);
    strip_->setObjectName(QStringLiteral("图片框3"));
    strip_->setGeometry(0, 0, 745, 48);
    // The strip's picture is its background, which a skin may paint over.
    strip_->setAutoFillBackground(true);
    QPalette stripPalette = strip_->palette();
    stripPalette.setBrush(QPalette::Window, QBrush(titleStripPicture(745, 48)));
    strip_->setPalette(stripPalette);

    welcomeLabel_ = transparentLabel(strip_, "透明标签", {8, 3, 176, 16}, QStringLiteral("欢迎使用 - Pelizo"));
    interfaceCountLabel_ = transparentLabel(strip_, "透明标签5", {35, 26, 152, 16}, QString());
    for (QLabel* label : {welcomeLabel_, interfaceCountLabel_})
        label->setStyleSheet(QStringLiteral("color: white;"));

    for (int i = 0; i < 3; ++i) {
        const auto& design = kBigButtons[i];
        const QString caption = QString::fromUtf8(design.caption);
        const QChar emblem = QString::fromUtf8(design.emblem).at(0);
        bigPictures_[i][0] = bigButtonPicture(caption, emblem, PictureState::Normal);
        bigPictures_[i][1] = bigButtonPicture(caption, emblem, PictureState::Hot);
        bigPictures_[i][2] = bigButtonPicture(caption, emblem, PictureState::Selected);
        auto* button = new PictureButton(strip_);
        button->setObjectName(QString::fromUtf8(design.name));
        button->setGeometry(design.place);
        button->setPictures(bigPictures_[i][0], bigPictures_[i][1], bigPictures_[i][2]);
        button->setAccessibleName(caption); // a picture alone says nothing to a screen reader
        connect(button, &PictureButton::clicked, this, [this, i] { onBigButton(i); });
        bigButtons_[i] = button;
    }

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("菜单1"));
    // Each item applies its skin through the engine; the choice lasts for the
    // run. The mark shows the skin worn, the default one from the start.
    auto* skins = new QActionGroup(menu_);
    const char* const items[] = {"win10皮肤", "win8",  "win7",  "换肤4", "换肤5",
                                 "换肤6",     "换肤7", "换肤8", "换肤9", "换肤0"};
    // The items keep their names; each says how its skin looks when pointed at.
    const char* const looks[] = {"蓝色标题栏，浅色页面（默认）", "炭黑标题栏，白色页面，青色点缀",
                                 "天蓝玻璃质感，圆角按钮",       "深色夜间：石墨灰页面，琥珀色点缀",
                                 "翠绿标题栏，浅绿页面",         "喜庆红标题栏，暖白页面",
                                 "樱花粉标题栏，圆角更柔和",     "薰衣草紫标题栏，淡紫灰页面",
                                 "夕阳橙标题栏，暖沙色页面",     "墨灰标题栏，冷灰页面，青绿点缀"};
    menu_->setToolTipsVisible(true);
    for (int i = 0; i < 10; ++i) {
        QAction* action = menu_->addAction(QString::fromUtf8(items[i]));
        action->setToolTip(QString::fromUtf8(looks[i]));
        action->setCheckable(true);
        action->setChecked(i == 0);
        skins->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { onSkinChosen(i); });
    }

    menuButton_ = stripButton(strip_, "菜单", {634, -7, 22, 22}, StripGlyph::Menu);
    minimiseButton_ = stripButton(strip_, "最小化", {683, -11, 22, 22}, StripGlyph::Minimise);
    closeButton_ = stripButton(strip_, "关闭", {716, -8, 22, 22}, StripGlyph::Close);
    menuButton_->setAccessibleName(QStringLiteral("换肤"));
    minimiseButton_->setAccessibleName(QStringLiteral("最小化"));
    closeButton_->setAccessibleName(QStringLiteral("关闭"));
    connect(menuButton_, &PictureButton::clicked, this, [this] { menu_->popup(QCursor::pos()); });
    connect(minimiseButton_, &PictureButton::clicked, this, &QWidget::showMinimized);
    connect(closeButton_, &PictureButton::clicked, this, [] { endProgram(0); });
}

void MainWindow::onSkinChosen(int which)
{
    // A skin the engine refused leaves the look, and the mark, as they were.
    if (chooseSkin(which)) {
        wornSkin_ = which;
        preferences_->setSkin(which);
    }
    menu_->actions().at(wornSkin_)->setChecked(true);
}

void MainWindow::selectBigButton(int which)
{
    for (int i = 0; i < 3; ++i) {
        const bool selected = i == which;
        bigButtons_[i]->setNormalPicture(bigPictures_[i][selected ? 2 : 0]);
        bigButtons_[i]->setHotPicture(bigPictures_[i][selected ? 2 : 1]);
    }
}

void MainWindow::onBigButton(int which)
{
    // The first button sets its pictures before the page, the others after.
    if (which == 0) {
        selectBigButton(0);
        tabs_->setCurrentIndex(kBigButtons[0].page);
    } else {
        tabs_->setCurrentIndex(kBigButtons[which].page);
        selectBigButton(which);
    }
}

bool MainWindow::runCreatedHandler()
{
    AppState& state = appState();
    if (attachSkin_)
        attachSkin_();
    // The skin chosen last time, through the same engine call as the menu's.
    if (const int remembered = preferences_->skin(); remembered > 0 && remembered < menu_->actions().size())
        onSkinChosen(remembered);
    tabs_->setCurrentIndex(0);
    fitTabBar(873); // the skin may have changed the tab bar's height
    details_->setEpisodeRowHeight(20);

    const std::string configUrl = settings_.configUrl;
    struct Config {
        std::string version;
        std::vector<std::string> interfaces;
    };
    // The window answers while the configuration comes: it shows that it
    // waits, its pages and page buttons start nothing yet, and closing it
    // (the window manager's button or the strip's 关闭) ends the program.
    std::vector<QWidget*> held;
    const std::initializer_list<QWidget*> waiting = {tabs_, menuButton_, bigButtons_[0], bigButtons_[1],
                                                     bigButtons_[2]};
    for (QWidget* control : waiting)
        if (control->isEnabled()) {
            control->setEnabled(false);
            held.push_back(control);
        }
    setCursor(Qt::BusyCursor);
    std::optional<Config> fetched = runWhileWaiting<Config>([configUrl] {
        Config c;
        fetchRemoteConfig(configUrl, c.version, c.interfaces);
        return c;
    });
    unsetCursor();
    for (QWidget* child : held)
        child->setEnabled(true);
    if (!fetched || closing_)
        return false; // closed while it waited
    Config& config = *fetched;
    state.latestVersion = std::move(config.version);
    state.InterfaceList = std::move(config.interfaces);
    reportTiming("configuration fetched");
    if (state.InterfaceList.empty()) {
        showMessage(this, QStringLiteral("获取接口失败！请联系作者更新。"), QStringLiteral("提示："));
        endProgram(0);
        return false;
    }

    state.currentPage = 1;
    library_->layOutTiles();
    if (preferences_->category() == 1)
        library_->chooseCategory(1); // films, as the last run ended
    library_->loadListingPage();
    gridStarted_ = true;
    interfaceCountLabel_->setText(QStringLiteral("共获取了") + QString::number(state.InterfaceList.size())
                                  + QStringLiteral("个网络接口"));
    tellOfFoldersRefused();
    runVersionCheck();
    return true;
}

// The preferences and the history write only into folders of this user's
// own; where one is not, they live in memory for the run. Said once, here,
// for both.
void MainWindow::tellOfFoldersRefused()
{
    const bool preferences = preferences_->inMemory();
    const bool history = history_->inMemory();
    if (!preferences && !history)
        return;
    const auto folder = [](const std::string& file) {
        return QFile::decodeName(QByteArray::fromStdString(folderOf(file)));
    };
    QStringList folders;
    if (preferences)
        folders << folder(settings_.preferencesFile);
    if (history && !folders.contains(folder(settings_.historyFile)))
        folders << folder(settings_.historyFile);
    const QString kept = preferences && history ? QStringLiteral("观看记录和设置")
                       : history                ? QStringLiteral("观看记录")
                                                : QStringLiteral("设置");
    showMessage(this,
                QStringLiteral("以下文件夹不是本用户自己的文件夹（可能是别人放置的链接），或者无法建立：\n%1\n"
                               "本次运行的%2只保存在内存中，不会写入这些文件夹。")
                    .arg(folders.join(QLatin1Char('\n')), kept),
                QStringLiteral("提示"), QMessageBox::Warning);
}

void MainWindow::onPageChanged(int index)
{
    if (appState().listLoading) {
        if (index != 0) {
            const QSignalBlocker blocker(tabs_);
            tabs_->setCurrentIndex(0);
        }
        showMessage(this, QStringLiteral("请稍待片刻，列表还没加载完呢~ "), QStringLiteral("温馨提示："),
                    QMessageBox::Information);
        return;
    }
    tabs_->setUsesScrollButtons(true); // the display setting a tile double-click switched off
    switch (index) {
    case 0:
        tabs_->move(tabs_->x(), 48);
        fitTabBar(873);
        break;
    case 1:
        tabs_->move(tabs_->x(), 48);
        fitTabBar(400);
        details_->focusEpisodes();
        break;
    case 2:
        tabs_->move(tabs_->x(), 48);
        fitTabBar(400);
        break;
    default:
        fitTabBar(400);
        break;
    }
    if (isMinimized() || isMaximized())
        showNormal();
    if (const QScreen* screen = this->screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Keys beside the mouse: Alt+1 to Alt+5 choose the pages, F1 shows the list
// of keys (功能), Ctrl+F goes to the search box, F5 loads the listing shown
// once more.
void MainWindow::addKeys()
{
    for (int page = 0; page < 5; ++page) {
        auto* key = new QShortcut(QKeySequence(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + page)), this);
        connect(key, &QShortcut::activated, this, [this, page] { tabs_->setCurrentIndex(page); });
    }
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        tabs_->setCurrentIndex(4);
        functions_->showShortcuts();
    });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        tabs_->setCurrentIndex(2);
        if (tabs_->currentIndex() == 2)
            search_->focusKeyword();
    });
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(reload, &QShortcut::activated, this, [this] {
        tabs_->setCurrentIndex(0);
        if (tabs_->currentIndex() == 0 && !library_->refuseWhileLoading())
            library_->loadListingPage();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    QWidget::closeEvent(event);
    endProgram(0);
}

void MainWindow::onQuickSearch(const QString& text)
{
    tabs_->setCurrentIndex(2); // before the empty check: an empty box still shows the search page
    search_->setKeyword(text); // the user sees, and may refine, what was searched
    search_->runSearch(text);
}

void MainWindow::openFromTile(const TitleRef& title, PictureBox* tile)
{
    tabs_->setUsesScrollButtons(false); // the display setting that a page change switches on again
    if (library_->refuseWhileLoading())
        return;
    if (title.detailUrl.empty())
        return; // no listing shown on this tile yet
    details_->showPosterOf(*tile, title.posterUrl);
    openTitle(title);
}

void MainWindow::openFromSearchHit(const TitleRef& title)
{
    details_->showPosterAt(title.posterUrl);
    openTitle(title);
}

void MainWindow::continueWatching(const HistoryEntry& entry)
{
    if (library_->refuseWhileLoading())
        return;
    details_->showPosterAt(entry.posterUrl);
    QPointer<DetailsPage> details(details_);
    openTitle(titleRef(entry.detailUrl, entry.title, entry.posterUrl, settings_.catalogueHosts()), [details, entry] {
        if (details)
            details->playFromHistory(entry);
    });
}

void MainWindow::openTitle(const TitleRef& title, std::function<void()> whenListed)
{
    tabs_->setCurrentIndex(1);
    details_->load(title, std::move(whenListed));
}

void MainWindow::applySources(const SavedSources& saved)
{
    const Settings before = settings_;
    applySavedSources(settings_, saved);
    const CatalogueHosts hosts = settings_.catalogueHosts();
    library_->setHosts(hosts);
    search_->setHosts(hosts);
    if (settings_.parsePrefix != before.parsePrefix)
        installPlayerRoutines(settings_.parsePrefix);
    SourcesPanel* panel = settingsPage_->sourcesPanel();
    panel->showSources(settings_);
    const bool hostsChanged = settings_.filmHost != before.filmHost || settings_.seriesHost != before.seriesHost
                           || settings_.searchHost != before.searchHost;
    QString said = panel->statusLabel()->text();
    if (hostsChanged && gridStarted_) {
        appState().currentPage = 1;
        library_->loadListingPage();
        said += QStringLiteral("片库正在从新的主机重新加载。");
    }
    panel->showStatus(said);
    if (settings_.configUrl != before.configUrl && gridStarted_)
        refetchConfiguration(hostsChanged);
}

void MainWindow::refetchConfiguration(bool hostsChanged)
{
    const std::string configUrl = settings_.configUrl;
    QPointer<MainWindow> self(this);
    startWorker([self, configUrl, hostsChanged] {
        std::string version;
        std::vector<std::string> interfaces;
        fetchRemoteConfig(configUrl, version, interfaces);
        postToUi([self, configUrl, hostsChanged, interfaces = std::move(interfaces)]() mutable {
            if (!self || self->settings_.configUrl != configUrl)
                return; // another address was saved meanwhile
            SourcesPanel* panel = self->settingsPage_->sourcesPanel();
            std::vector<std::string>& lines = appState().InterfaceList;
            if (interfaces.empty()) {
                panel->showStatus(
                    QStringLiteral("已保存，但新的配置地址没有给出线路，仍用原来的%1条。").arg(lines.size()));
                return;
            }
            lines = std::move(interfaces);
            self->lineMemory_ = LineMemory(); // what it knew was of the old lines
            self->interfaceCountLabel_->setText(QStringLiteral("共获取了") + QString::number(lines.size())
                                                + QStringLiteral("个网络接口"));
            panel->showStatus(hostsChanged
                                  ? QStringLiteral("已保存。片库已换到新的主机，线路共%1条。").arg(lines.size())
                                  : QStringLiteral("已保存。新的配置地址给出了%1条线路。").arg(lines.size()));
        });
    });
}

void MainWindow::runVersionCheck()
{
    const std::string latest = appState().latestVersion;
    const std::string configUrl = settings_.configUrl;
    const std::string downloadUrl = settings_.downloadUrl;
    QPointer<MainWindow> self(this);
    startWorker([self, latest, configUrl, downloadUrl] {
        if (versionDiffers(latest)) {
            // The update window comes at once, with the version already
            // known, and the main window goes only once it shows; the
            // window's own two fetches fill in its notes afterwards.
            postToUi([self, latest, downloadUrl] {
                if (!self)
                    return;
                self->settingsPage_->showUpdateAvailable();
                auto* window = new UpdateWindow(latest, downloadUrl);
                window->setAttribute(Qt::WA_DeleteOnClose);
                window->show();
                self->updateWindow_ = window;
                self->hide();
            });
            const UpdateInfo info = fetchUpdateInfo(configUrl);
            postToUi([self, info] {
                if (self && self->updateWindow_)
                    self->updateWindow_->setFetched(info.notes, info.number);
            });
            return;
        }
        postToUi([self, latest] {
            if (self)
                self->settingsPage_->showVersions(latest);
        });
    });
}

} // namespace pelizo
