/*
 * Keeps the windows' settings in an INI file through QSettings when the constructor could make its
 * folder and file private, and otherwise in a QVariantMap for the run. Every getter and setter
 * goes through value and setValue, which pick whichever store exists. Getters check what was kept:
 * a player size must be plausible, and a rate must be one of kPlaybackRates. setSources writes
 * every source, syncs, reads the file back, and restores the old values when the read-back
 * differs.
 */
#include "widgets/preferences.h"

#include "app/data_folder.h"

#include <QFile>
#include <QSettings>
#include <map>

namespace pelizo {
namespace {

// Both sides must be positive and at most kLargestPlayerSide: 1280x720 passes, while 20000x720 and
// the invalid QSize() both fail.
bool plausible(const QSize& size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= Preferences::kLargestPlayerSide
        && size.height() <= Preferences::kLargestPlayerSide;
}

} // namespace

// A file with no folder part, or a folder or file that cannot be made private, leaves settings_
// null, so the run keeps its settings in memory.
Preferences::Preferences(const std::string& file) : file_(file)
{
    // The file is made before QSettings writes it, this user's alone; QSettings
    // keeps the mode of the file it replaces.
    if (const std::string folder = folderOf(file);
        !folder.empty() && ensurePrivateFolder(folder) && ensurePrivateFile(file))
        settings_ = std::make_unique<QSettings>(QFile::decodeName(QByteArray::fromStdString(file)),
                                                QSettings::IniFormat);
}

Preferences::~Preferences() = default;

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    // The same store is read here as setValue writes, so a value set during an in-memory run reads
    // back.
    if (settings_)
        return settings_->value(key, fallback);
    return memory_.value(key, fallback);
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    if (settings_)
        settings_->setValue(key, value);
    else
        memory_.insert(key, value);
}

bool Preferences::historyEnabled() const { return value(QStringLiteral("history/enabled"), true).toBool(); }
void Preferences::setHistoryEnabled(bool on) { setValue(QStringLiteral("history/enabled"), on); }
int Preferences::skin() const { return value(QStringLiteral("window/skin"), -1).toInt(); }
void Preferences::setSkin(int which) { setValue(QStringLiteral("window/skin"), which); }
int Preferences::category() const { return value(QStringLiteral("library/category"), 0).toInt(); }
void Preferences::setCategory(int category) { setValue(QStringLiteral("library/category"), category); }

QSize Preferences::playerSize() const
{
    const QSize size = value(QStringLiteral("player/size")).toSize();
    return plausible(size) ? size : QSize();
}

double Preferences::playbackRate() const
{
    const double kept = value(QStringLiteral("player/rate"), 1.0).toDouble();
    // The comparison is exact, which holds for values stored from these constants; a kept 1.1
    // gives 1.0.
    for (double offered : kPlaybackRates)
        if (kept == offered)
            return kept;
    return 1.0; // anything else is no speed this program set
}

void Preferences::setPlaybackRate(double rate) { setValue(QStringLiteral("player/rate"), rate); }
bool Preferences::autoNextEpisode() const { return value(QStringLiteral("player/autoNext"), true).toBool(); }
void Preferences::setAutoNextEpisode(bool on) { setValue(QStringLiteral("player/autoNext"), on); }

bool Preferences::playerFullScreen() const { return value(QStringLiteral("player/fullScreen"), false).toBool(); }

bool Preferences::setSources(const SavedSources& saved)
{
    const auto keyOf = [](Source source) {
        return QStringLiteral("sources/") + QString::fromLatin1(sourceInfo(source).key);
    };
    // An invalid QVariant means the key is removed rather than stored, in either store.
    const auto put = [this](const QString& key, const QVariant& value) {
        if (value.isValid())
            setValue(key, value);
        else if (settings_)
            settings_->remove(key);
        else
            memory_.remove(key);
    };
    // A key absent before reads back as an invalid QVariant, so restoring it through put removes
    // it again.
    std::map<Source, QVariant> before;
    for (const Source source : kSources) {
        before[source] = value(keyOf(source));
        const std::string& text = saved[sourceIndex(source)];
        put(keyOf(source), text.empty()
                               ? QVariant()
                               : QVariant(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()))));
    }
    if (!settings_)
        return true;
    // What the program and pelizo-cli will read is what counts: QSettings'
    // status stays an error once one was met, written or not since.
    settings_->sync();
    // The values are compared with what the file actually yields, not with QSettings' status.
    if (readSavedSources(file_) == saved)
        return true;
    // Not kept for a later write either: what was not saved stays unsaved.
    for (const auto& [source, old] : before)
        put(keyOf(source), old);
    return false;
}

void Preferences::setPlayer(const QSize& size, bool fullScreen)
{
    // A size that is not plausible keeps the earlier size, but the full-screen flag is written
    // regardless.
    if (plausible(size))
        setValue(QStringLiteral("player/size"), size);
    setValue(QStringLiteral("player/fullScreen"), fullScreen);
}

} // namespace pelizo
