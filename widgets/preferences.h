// What the windows remember between runs: the skin chosen from the menu, the
// last category, the player's size and full screen, whether the watch
// history is kept, the playing speed, whether the next episode follows by
// itself, and the sources saved in 设置 (which app/sources.h reads
// back, for the program and pelizo-cli alike). An INI file at the settings'
// preferences path, in a folder of this user's own (ensurePrivateFolder) and
// readable by this user alone; where that folder is not to be had, they are
// kept in memory for the run and nothing is written.
#pragma once

#include "app/sources.h"

#include <QRect>
#include <QVariantMap>
#include <memory>
#include <string>

class QSettings;

namespace pelizo {

class Preferences {
public:
    explicit Preferences(const std::string& file);
    ~Preferences();

    // The file's folder is not this user's own: nothing goes to the file.
    bool inMemory() const { return !settings_; }

    bool historyEnabled() const;
    void setHistoryEnabled(bool on);
    int skin() const; // -1: none chosen
    void setSkin(int which);
    int category() const; // 0: none yet
    void setCategory(int category);
    QSize playerSize() const; // invalid: none yet, or none a screen could have
    bool playerFullScreen() const;
    // A size no screen could have is not kept.
    void setPlayer(const QSize& size, bool fullScreen);
    double playbackRate() const; // one of kPlaybackRates; 1 when none is kept
    void setPlaybackRate(double rate);
    bool autoNextEpisode() const; // on unless turned off
    void setAutoNextEpisode(bool on);

    // The speeds a video is offered at, slowest first.
    static constexpr double kPlaybackRates[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
    // Writes the [sources] group at once: each value under its key
    // (sourceInfo), an empty one removed; the values are printable ASCII, as
    // sourceRefusal() lets through. False when the file could not be written,
    // and then the group stays as it was; in memory, the values are kept for
    // the run and this is true.
    bool setSources(const SavedSources& saved);

    // No screen is wider or higher.
    static constexpr int kLargestPlayerSide = 16384;

private:
    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    void setValue(const QString& key, const QVariant& value);

    std::string file_;
    std::unique_ptr<QSettings> settings_; // none: in memory
    QVariantMap memory_;
};

} // namespace pelizo
