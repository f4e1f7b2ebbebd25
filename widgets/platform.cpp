/*
 * Every free function forwards to whatever hook is in force at the moment. defaultHooks builds
 * fresh defaults each time, so restoring the defaults undoes the replacements that tests make.
 */
#include "widgets/platform.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace pelizo {
namespace {

PlatformHooks defaultHooks()
{
    PlatformHooks hooks;
    hooks.showMessage = [](const MessageRecord& m) { makeMessageBox(m)->exec(); };
    hooks.openUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    hooks.exitApplication = [](int code) { QCoreApplication::exit(code); };
    return hooks;
}

} // namespace

std::unique_ptr<QMessageBox> makeMessageBox(const MessageRecord& m)
{
    // Only an Ok button, with `owner` as the parent.
    return std::make_unique<QMessageBox>(m.icon, m.title, m.text, QMessageBox::Ok, m.owner);
}

PlatformHooks& platformHooks()
{
    // Built on first use, and shared by every caller.
    static PlatformHooks hooks = defaultHooks();
    return hooks;
}

void restoreDefaultPlatformHooks() { platformHooks() = defaultHooks(); }

void showMessage(QWidget* owner, const QString& text, const QString& title, QMessageBox::Icon icon)
{
    platformHooks().showMessage({owner, text, title, icon});
}

bool openInBrowser(const QString& url) { return platformHooks().openUrl(url); }

void endProgram(int code) { platformHooks().exitApplication(code); }

} // namespace pelizo
