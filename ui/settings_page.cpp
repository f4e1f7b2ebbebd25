/*
 * Builds the settings page's widgets once, in the constructor, at fixed positions. It places
 * version labels that showVersions and showUpdateAvailable later rewrite, two download links, and
 * a SourcesPanel beside them. The watch-history and next-episode switches are wired straight to
 * Preferences and HistoryService. Either service pointer may be null; a switch that depends on it
 * is then shown greyed, and its handlers do nothing.
 */
#include "ui/settings_page.h"

#include "ui/sources_panel.h"
#include "widgets/accessible_controls.h"
#include "widgets/controls.h"
#include "widgets/history_service.h"
#include "widgets/platform.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace pelizo {
namespace {

// A flat push button styled as an underlined link and announced to accessibility as a link;
// clicking it tries the browser and, failing that, puts the address on the clipboard and tells the
// user.
QPushButton* hyperlink(QWidget* parent, const char* name, const QRect& place, const QString& text,
                       const std::string& target)
{
    auto* link = pushButton(parent, name, place, text);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    presentAs(link, AccessibleAs::Link);
    link->setProperty("pelizoLinkTarget", QString::fromStdString(target));
    // The colour is the palette's link colour, which the skin sets.
    link->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; }"
                                       "QPushButton:focus { border: 1px dashed palette(link); }"));
    // The connection's context is the link itself, so it ends when the button is destroyed;
    // `target` is captured by value and so outlives the caller's string.
    QObject::connect(link, &QPushButton::clicked, link, [link, target] {
        const QString address = QString::fromStdString(target);
        if (openInBrowser(address))
            return;
        // No browser took it: the address is there to paste, and the user
        // is told so rather than left with a link that did nothing.
        QGuiApplication::clipboard()->setText(address);
        showMessage(link->window(), QStringLiteral("没有找到可以打开链接的浏览器，地址已复制到剪贴板：\n") + address,
                    QStringLiteral("提示："), QMessageBox::Information);
    });
    return link;
}

} // namespace

SettingsPage::SettingsPage(const Settings& settings, Preferences* preferences, HistoryService* history, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("设置"));
    QWidget* page = this;
    transparentLabel(page, "_标签3", {22, 16, 100, 16}, QStringLiteral("检查更新"));
    currentVersionLabel_ = transparentLabel(page, "标签_当前版本", {23, 48, 95, 16}, QStringLiteral("当前版本：1.2"));
    latestVersionLabel_ = transparentLabel(page, "标签_最新版本", {24, 72, 111, 16}, QStringLiteral("最新版本：1.2"));
    auto* rule = new QFrame(page);
    rule->setObjectName(QStringLiteral("分割2"));
    rule->setGeometry(134, 47, 1, 40);
    rule->setFrameShape(QFrame::VLine);
    versionStatusLabel_ = transparentLabel(page, "标签_版本刷新", {145, 56, 215, 20},
                                           QStringLiteral("你使用的是最新版本，无需更新。"));
    transparentLabel(page, "透明标签6", {23, 139, 88, 16}, QStringLiteral("软件下载"));
    hyperlink(page, "C1", {56, 176, 55, 24}, QStringLiteral("百度云"), settings.link1Url);
    hyperlink(page, "C2", {121, 176, 54, 24}, QStringLiteral("蓝奏"), settings.link2Url);

    // The watch history: kept unless the user says no; saying no erases it.
    transparentLabel(page, "观看记录设置", {23, 230, 120, 16}, QStringLiteral("观看记录"));
    auto* keep = placed<QCheckBox>(page, "记录观看历史", {56, 258, 160, 22});
    keep->setText(QStringLiteral("记录观看历史"));
    auto* clear = pushButton(page, "清除全部记录", {226, 257, 100, 24}, QStringLiteral("清除全部记录"));
    // The box is set before its toggled handler is connected, so this initial state is not written
    // back to the preferences or the history.
    keep->setChecked(history && history->enabled());
    keep->setEnabled(history != nullptr);
    clear->setEnabled(history != nullptr);
    // Each toggle goes to both objects, and each is skipped when null.
    connect(keep, &QCheckBox::toggled, this, [preferences, history](bool on) {
        if (preferences)
            preferences->setHistoryEnabled(on);
        if (history)
            history->setEnabled(on);
    });
    connect(clear, &QPushButton::clicked, this, [history] {
        if (history)
            history->clearAll();
    });

    // At the end of an episode the next one follows, after a countdown,
    // unless the user says no.
    auto* autoNext = placed<QCheckBox>(page, "自动播放下一集", {56, 286, 200, 22});
    autoNext->setText(QStringLiteral("自动播放下一集"));
    // With no preferences the box shows checked, the default the comment above describes, and is
    // greyed so nothing can change it.
    autoNext->setChecked(!preferences || preferences->autoNextEpisode());
    autoNext->setEnabled(preferences != nullptr);
    connect(autoNext, &QCheckBox::toggled, this, [preferences](bool on) {
        if (preferences)
            preferences->setAutoNextEpisode(on);
    });

    // The sources, to the right of all of the above.
    sources_ = new SourcesPanel(settings, preferences, page);
}

void SettingsPage::showVersions(const std::string& latest)
{
    // Both labels are replaced; the current version here is a fixed text, not read from anything.
    currentVersionLabel_->setText(QStringLiteral("当前版本：4.9"));
    latestVersionLabel_->setText(QStringLiteral("最新版本：") + toQt(latest));
}

// Only the status line changes; the version labels keep whatever they last showed.
void SettingsPage::showUpdateAvailable() { versionStatusLabel_->setText(QStringLiteral("已有新版本，请及时更新")); }

} // namespace pelizo
