// MainWindow ("全网Pelizo"): the title strip, the skin menu and the five-page
// tab control. Each page is a widget of its own that owns its controls; the
// window connects them and carries what one page hands another.
//
// Controls carry the names of the window design as their objectName.
#pragma once

#include "app/line_memory.h"
#include "app/settings.h"
#include "history/history_store.h"
#include "scrape/title_ref.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;

namespace pelizo {

class DetailsPage;
class FunctionsPage;
class HistoryService;
class Preferences;
class LibraryPage;
class PictureBox;
class PictureButton;
class SearchPage;
class SettingsPage;
class UpdateWindow;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(Settings settings, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The created handler: runs once the window exists, before the event
    // loop. False when start-up ended the program (no parse interface).
    bool runCreatedHandler();
    // The step of the created handler that attaches the skin, which the
    // program provides; without one, the window keeps the look it has.
    void setSkinAttachStep(std::function<void()> attach) { attachSkin_ = std::move(attach); }

    // A tile of the library, or a search hit, opened on the details page.
    void openFromTile(const TitleRef& title, PictureBox* tile);
    void openFromSearchHit(const TitleRef& title);
    // A title of the watch history: its details, then the player at the
    // episode, line and second it names.
    void continueWatching(const HistoryEntry& entry);
    // The sources saved in 设置 put in force at once, beneath the environment:
    // the pages take the new hosts and the grid loads its first page from
    // them, the player's fallback takes the new parse prefix, and a new
    // configuration address brings its lines.
    void applySources(const SavedSources& saved);
    // The settings in force (the sources as last saved).
    const Settings& settings() const { return settings_; }

    QTabWidget* tabs() const { return tabs_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    LibraryPage* libraryPage() const { return library_; }
    DetailsPage* detailsPage() const { return details_; }
    SearchPage* searchPage() const { return search_; }
    // The height of the tab control's tab bar, by which the window is taller
    // than its pages need.
    int tabBarRoom() const;
    QMenu* skinMenu() const { return menu_; }
    // What this run remembers, handed to the pages and the players.
    Preferences* preferences() const { return preferences_.get(); }
    HistoryService* history() const { return history_.get(); }
    LineMemory& lineMemory() { return lineMemory_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Preferences> preferences_;
    std::unique_ptr<HistoryService> history_;
    LineMemory lineMemory_;               // which lines failed, and which played, for each title this run
    bool closing_ = false;                // the user closed the window: the program is ending
    QPointer<UpdateWindow> updateWindow_; // shown when the version check found a newer version
    void buildTitleStrip();
    void addKeys();
    void selectBigButton(int which);
    void onBigButton(int which);
    void fitTabBar(int windowHeight);
    void onSkinChosen(int which);
    void onPageChanged(int index);
    void onQuickSearch(const QString& text);
    void runVersionCheck();
    void tellOfFoldersRefused();
    // The lines of the configuration file at the configuration address in
    // force, replacing this run's when it gives any; the sources page says
    // which, and whether the hosts changed with it.
    void refetchConfiguration(bool hostsChanged);
    // Shows the title on the details page and starts its worker.
    void openTitle(const TitleRef& title, std::function<void()> whenListed = {});

    Settings settings_;
    bool gridStarted_ = false; // the created handler loaded the grid's first page
    std::function<void()> attachSkin_;

    // title strip
    QLabel* strip_ = nullptr;
    QLabel* welcomeLabel_ = nullptr;
    QLabel* interfaceCountLabel_ = nullptr;
    PictureButton* bigButtons_[3] = {};
    QPixmap bigPictures_[3][3];
    PictureButton* menuButton_ = nullptr;
    PictureButton* minimiseButton_ = nullptr;
    PictureButton* closeButton_ = nullptr;
    QMenu* menu_ = nullptr;
    int wornSkin_ = 0; // the item of 菜单1 whose skin is worn

    QTabWidget* tabs_ = nullptr;
    LibraryPage* library_ = nullptr;
    DetailsPage* details_ = nullptr;
    SearchPage* search_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    FunctionsPage* functions_ = nullptr;
};

} // namespace pelizo
