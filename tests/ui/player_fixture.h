// The player tests' fixture: the main window with one title open, and what
// the tests ask of the player's page.
#pragma once

#include "app/app_state.h"
#include "browser/binding/binding.h"
#include "gui_fixture.h"
#include "gui_main.h"
#include "player/engine_module.h"
#include "player/engine_warmup.h"
#include "player/player_events.h"
#include "player/player_window.h"
#include "ui/main_window.h"
#include "widgets/controls.h"
#include "widgets/picture_box.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWebEngineView>
#include <memory>
#include <string>
#include <utility>

namespace pelizo::testing {

// The player window that shows, if one does.
inline PlayerWindow* visiblePlayer()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<PlayerWindow*>(top); p && p->isVisible())
            return p;
    return nullptr;
}

// The main window started, with the details of one title open; its history
// in `historyFile` when one is given (a file that outlives the fixture).
struct OpenTitle {
    explicit OpenTitle(bool series, int tile, demo::DemoOptions options = {}, std::string historyFile = {})
        : fixture(std::move(options)), historyFile_(std::move(historyFile))
    {
        openTitle(series, tile);
    }
    // On the site of an earlier OpenTitle, taken from its fixture.
    OpenTitle(bool series, int tile, std::unique_ptr<demo::DemoSite> running, std::string historyFile)
        : fixture(std::move(running)), historyFile_(std::move(historyFile))
    {
        openTitle(series, tile);
    }

    void openTitle(bool series, int tile)
    {
        installPlayerRoutines(fixture.settings.parsePrefix);
        window.show();
        window.runCreatedHandler();
        GuiFixture::settle();
        if (!series) {
            QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("电影")), Qt::LeftButton);
            GuiFixture::settle();
        }
        doubleClick(window.libraryPage()->tilePicture(tile));
        GuiFixture::settle();
        episodes = window.findChild<QTreeWidget*>(QStringLiteral("超级列表框_剧集"));
        title = window.findChild<QLabel*>(QStringLiteral("透明标签_详情剧名"));
    }

    // Double-clicks episode row `row` and waits for the browser to exist.
    PlayerWindow* play(int row)
    {
        QTreeWidgetItem* item = episodes->topLevelItem(row);
        episodes->setCurrentItem(item);
        const int earlierBrowser = appState().browserWindowHandle;
        const QPoint at = episodes->visualItemRect(item).center();
        QTest::mouseClick(episodes->viewport(), Qt::LeftButton, {}, at);
        doubleClick(episodes->viewport(), at);
        // The player opens once the release has reached the list.
        PlayerWindow* player = nullptr;
        (void)QTest::qWaitFor([&player] { return (player = visiblePlayer()) != nullptr; }, 5000);
        if (player && !QTest::qWaitFor([&] { return appState().browserWindowHandle != earlierBrowser; }, 20000))
            qWarning("the browser never reported itself");
        return player;
    }

    QString episode(int row) const { return rowValue(episodes->topLevelItem(row), RowValue::Address); }

    // How often the demo site was asked for a parse page with that episode
    // address (any address when `url` is null).
    int requestsFor(const QString& path, const QString& url) const
    {
        int n = 0;
        for (const auto& r : fixture.site->server().requests())
            if (QString::fromStdString(r.path) == path
                && (url.isNull() || QString::fromStdString(r.query) == "url=" + url))
                ++n;
        return n;
    }

    static Settings withHistory(Settings settings, const std::string& file)
    {
        if (!file.empty())
            settings.historyFile = file;
        return settings;
    }

    GuiFixture fixture;
    std::string historyFile_;
    MainWindow window{withHistory(fixture.settings, historyFile_)};
    QTreeWidget* episodes = nullptr;
    QLabel* title = nullptr;
};

inline QWebEngineView* viewOf(PlayerWindow* player) { return player->findChild<QWebEngineView*>(); }

inline int allViews()
{
    int n = 0;
    for (QWidget* top : QApplication::topLevelWidgets())
        n += static_cast<int>(top->findChildren<QWebEngineView*>().size())
           + (qobject_cast<QWebEngineView*>(top) ? 1 : 0);
    return n;
}

// The value of a script run in the page, or an invalid value after 10 s.
inline QVariant evaluate(QWebEngineView* view, const QString& script)
{
    auto answer = std::make_shared<std::pair<bool, QVariant>>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) { *answer = {true, value}; });
    (void)QTest::qWaitFor([&] { return answer->first; }, 10000);
    return answer->second;
}

// The page's video is decoded for real: it is 640 pixels wide and its clock
// moves on.
inline bool videoPlays(QWebEngineView* view)
{
    const QString video = QStringLiteral("document.querySelector('video')");
    if (!QTest::qWaitFor([&] { return evaluate(view, video + " && " + video + ".videoWidth").toInt() == 640; },
                         20000)) {
        qWarning("no video of 640 pixels: %s", qPrintable(evaluate(view, "document.body.innerText").toString()));
        return false;
    }
    const double start = evaluate(view, video + ".currentTime").toDouble();
    return QTest::qWaitFor([&] { return evaluate(view, video + ".currentTime").toDouble() > start + 0.5; }, 20000);
}

inline const QString kHint = QStringLiteral("播放卡慢或播放不了，换一条线路");

inline void closePlayer(PlayerWindow* player)
{
    QPointer<PlayerWindow> guard(player);
    player->close();
    QTRY_VERIFY(guard.isNull());
}

// The test's main: the browser module loaded as the program loads it, then
// the application, then the test.
template <typename Test>
int runWithEngine(int argc, char** argv)
{
    return runGuiTest<Test>(argc, argv, [] {
        auto library = std::make_unique<browser::EngineModuleLibrary>(std::vector<std::string>{PELIZO_ENGINE_MODULE});
        browser::EngineModuleLibrary& engine = *library;
        browser::installBrowserLibrary(std::move(library));
        browser::startBrowserBinding();
        engine.settleCommandLine(browser::browserEvents(), qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").toStdString(),
                                 PlayerWindow::kLocale);
        installPlayerRoutines(settingsFrom({}).parsePrefix);
        // The engine starts when the player opens, not ahead of it, unless a
        // test says otherwise: each test takes one path, whatever its pace.
        EngineWarmup::setDelays(3600000, 3600000, 3600000, false);
    });
}

} // namespace pelizo::testing
