#include "widgets/preferences.h"

#include <QFile>
#include <QSettings>

namespace pelizo {

Preferences::Preferences(const std::string& file)
    : settings_(std::make_unique<QSettings>(QFile::decodeName(QByteArray::fromStdString(file)), QSettings::IniFormat))
{
}

Preferences::~Preferences() = default;

bool Preferences::historyEnabled() const { return settings_->value(QStringLiteral("history/enabled"), true).toBool(); }
void Preferences::setHistoryEnabled(bool on) { settings_->setValue(QStringLiteral("history/enabled"), on); }
int Preferences::skin() const { return settings_->value(QStringLiteral("window/skin"), -1).toInt(); }
void Preferences::setSkin(int which) { settings_->setValue(QStringLiteral("window/skin"), which); }
int Preferences::category() const { return settings_->value(QStringLiteral("library/category"), 0).toInt(); }
void Preferences::setCategory(int category) { settings_->setValue(QStringLiteral("library/category"), category); }
QSize Preferences::playerSize() const { return settings_->value(QStringLiteral("player/size")).toSize(); }
bool Preferences::playerFullScreen() const
{
    return settings_->value(QStringLiteral("player/fullScreen"), false).toBool();
}

void Preferences::setPlayer(const QSize& size, bool fullScreen)
{
    settings_->setValue(QStringLiteral("player/size"), size);
    settings_->setValue(QStringLiteral("player/fullScreen"), fullScreen);
}

} // namespace pelizo
