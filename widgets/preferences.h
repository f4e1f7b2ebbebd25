// What the windows remember between runs: the skin chosen from the menu, the
// last category, the player's size and full screen, and whether the watch
// history is kept. An INI file at the settings' preferences path.
#pragma once

#include <QRect>
#include <memory>
#include <string>

class QSettings;

namespace pelizo {

class Preferences {
public:
    explicit Preferences(const std::string& file);
    ~Preferences();

    bool historyEnabled() const;
    void setHistoryEnabled(bool on);
    int skin() const; // -1: none chosen
    void setSkin(int which);
    int category() const; // 0: none yet
    void setCategory(int category);
    QSize playerSize() const; // invalid: none yet
    bool playerFullScreen() const;
    void setPlayer(const QSize& size, bool fullScreen);

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace pelizo
