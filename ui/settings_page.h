// The settings page (设置): the current and latest versions, what the
// version check found, the two download links, the watch history's switch,
// and beside them the sources (ui/sources_panel.h).
#pragma once

#include "app/settings.h"

#include <QWidget>
#include <string>

class QLabel;

namespace pelizo {

class HistoryService;
class Preferences;
class SourcesPanel;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // `preferences` and `history` (either may be null) keep the history switch.
    SettingsPage(const Settings& settings, Preferences* preferences, HistoryService* history,
                 QWidget* parent = nullptr);

    // The check found this program current: both versions.
    void showVersions(const std::string& latest);
    // The check found a newer version.
    void showUpdateAvailable();

    SourcesPanel* sourcesPanel() const { return sources_; }

private:
    SourcesPanel* sources_ = nullptr;
    QLabel* currentVersionLabel_ = nullptr;
    QLabel* latestVersionLabel_ = nullptr;
    QLabel* versionStatusLabel_ = nullptr;
};

} // namespace pelizo
