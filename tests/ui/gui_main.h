// The GUI tests' main: offscreen unless the environment says otherwise, the
// application set up as the program sets it up, and no quitting when a test
// closes its last window.
#pragma once

#include "widgets/application.h"

#include <QApplication>
#include <QTest>
#include <functional>

namespace pelizo::testing {

// `beforeApplication` runs first, for what must precede the application
// object (the browser engine's command line).
template <typename Test>
int runGuiTest(int argc, char** argv, const std::function<void()>& beforeApplication = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (beforeApplication)
        beforeApplication();
    QApplication app(argc, argv);
    if (!setUpApplication(app))
        qWarning("Qt's Chinese translation is missing (package qt6-translations-l10n)");
    app.setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace pelizo::testing

// The main of a GUI test file whose test class is `Test`.
#define PELIZO_GUI_TEST_MAIN(Test)                                                                                     \
    int main(int argc, char** argv) { return pelizo::testing::runGuiTest<Test>(argc, argv); }
