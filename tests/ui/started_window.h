// A main window that has run its created handler and shows its first grid,
// and the small steps the window tests take on it.
#pragma once

#include "gui_fixture.h"
#include "ui/search_page.h"

#include <QAbstractButton>
#include <QLabel>

namespace pelizo::testing {

inline QString text(QWidget* window, const char* name) { return control<QLabel>(window, name)->text(); }

struct StartedWindow {
    explicit StartedWindow(demo::DemoOptions options = {}) : fixture(std::move(options))
    {
        window.show();
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
        started = window.runCreatedHandler();
        GuiFixture::settle();
    }
    GuiFixture fixture;
    MainWindow window{fixture.settings};
    bool started = false;
};

inline void click(QWidget* window, const char* name)
{
    QTest::mouseClick(control<QAbstractButton>(window, name), Qt::LeftButton);
}

// Clicks and lets the page load.
inline void clickAndSettle(QWidget* window, const char* name)
{
    click(window, name);
    GuiFixture::settle();
}

// The update window, when one shows.
inline QWidget* updateWindow()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QStringLiteral("UpdateWindow") && top->isVisible())
            return top;
    return nullptr;
}

// Waits until the search page's search, if one runs, has ended.
inline bool searchEnds(MainWindow& window)
{
    return QTest::qWaitFor([&window] { return !window.searchPage()->searching(); }, 20000);
}

} // namespace pelizo::testing
