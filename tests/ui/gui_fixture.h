// What every GUI test needs: the demo site on loopback with the settings
// pointing at it, fresh global state, and the platform hooks recording
// messages, opened addresses and the end of the program.
#pragma once

#include "app/app_state.h"
#include "app/settings.h"
#include "demo/demo_site.h"
#include "ui/details_page.h"
#include "ui/library_page.h"
#include "ui/main_window.h"
#include "ui/search_page.h"
#include "widgets/picture_box.h"
#include "widgets/platform.h"
#include "widgets/qt_text.h"
#include "widgets/ui_thread.h"

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

namespace pelizo::testing {

// The text a box holds as the system composed it (code page 936), as Qt text.
inline QString systemText(const QWidget* box) { return toQt(box->property("systemText").toByteArray().toStdString()); }

struct GuiFixture {
    explicit GuiFixture(demo::DemoOptions options = {})
        : GuiFixture(std::make_unique<demo::DemoSite>(std::move(options)), false)
    {
    }
    // Takes over a site an earlier fixture started, as a program started
    // again finds the same servers at the same addresses.
    explicit GuiFixture(std::unique_ptr<demo::DemoSite> running) : GuiFixture(std::move(running), true) {}

    GuiFixture(std::unique_ptr<demo::DemoSite> given, bool running) : site(std::move(given))
    {
        if (!running)
            site->start();
        settings = settingsFrom({});
        settings.filmHost = site->host("dianying");
        settings.seriesHost = site->host("tv");
        settings.searchHost = site->host("so");
        settings.configUrl = "http://" + site->host("app") + "/rz1.txt";
        settings.downloadUrl = "http://" + site->host("app") + "/download.html";
        settings.parsePrefix = "http://" + site->host("jx") + "/jiexi/5.html?url=";
        // What the windows remember stays with this fixture.
        settings.historyFile = scratch.path().toStdString() + "/history.sqlite3";
        settings.preferencesFile = scratch.path().toStdString() + "/pelizo.conf";
        createGlobalState();
        platformHooks().showMessage = [this](const MessageRecord& m) { messages.push_back(m); };
        platformHooks().openUrl = [this](const QString& url) {
            openedUrls.push_back(url);
            return browserOpens;
        };
        platformHooks().exitApplication = [this](int code) { exitCodes.push_back(code); };
    }

    ~GuiFixture()
    {
        settle();
        restoreDefaultPlatformHooks();
        releaseGlobalState();
    }

    // Lets every worker finish and every result it posted reach the windows.
    static void settle()
    {
        waitForWorkers();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString lastMessage() const { return messages.empty() ? QString() : messages.back().text; }

    QTemporaryDir scratch;
    std::unique_ptr<demo::DemoSite> site;
    Settings settings; // pointing at the site
    std::vector<MessageRecord> messages;
    std::vector<QString> openedUrls;
    bool browserOpens = true; // what opening an address in the browser answers
    std::vector<int> exitCodes;
};

// A double-click as a mouse makes it: the double-click event on the second
// press, then its release.
inline void doubleClick(QWidget* widget, QPoint at = QPoint())
{
    QTest::mouseDClick(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

// The control of a window by its name; a missing one ends the test run.
template <typename T>
T* control(QWidget* window, const char* name)
{
    T* found = window->findChild<T*>(QString::fromUtf8(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// How many of the 35 tiles show.
inline int visibleTiles(const MainWindow& w)
{
    int n = 0;
    for (int k = 1; k <= 35; ++k)
        n += w.libraryPage()->tilePicture(k) && w.libraryPage()->tilePicture(k)->isVisible() ? 1 : 0;
    return n;
}

// The focusable controls of `window` that the accessibility tree shows
// without a name, as "objectName(Class)".
inline QStringList namelessFocusables(QWidget* window)
{
    QStringList nameless;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        auto* widget = qobject_cast<QWidget*>(node->object());
        if (widget && widget->focusPolicy() != Qt::NoFocus && node->text(QAccessible::Name).trimmed().isEmpty())
            nameless << widget->objectName() + QLatin1Char('(') + QString::fromUtf8(widget->metaObject()->className())
                            + QLatin1Char(')');
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(window));
    nameless.removeDuplicates();
    return nameless;
}

} // namespace pelizo::testing
