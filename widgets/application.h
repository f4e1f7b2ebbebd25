// What the application object needs before the first window: its names and
// Qt's own texts in Chinese.
#pragma once

class QApplication;

namespace pelizo {

// Names the application ("pelizo", with its desktop entry pelizo.desktop)
// without a display name, which Qt would append to every window's title, and
// installs Qt's Simplified Chinese translation whatever the user's locale, so
// that message boxes say 确定 and 取消. False when that translation is not
// installed (the package qt6-translations-l10n); the texts then stay English.
bool setUpApplication(QApplication& app);

} // namespace pelizo
