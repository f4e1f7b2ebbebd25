// The sources of the settings page (设置 → 片源): the film, series and search
// hosts, the configuration address and the parse prefix, each with the value
// in force and where it came from (默认, 已保存, or 环境变量, which wins and is
// shown greyed). 测试 runs the checks of app/source_check.h on the values
// typed; 保存 checks every value, writes pelizo.conf and hands the values to
// the window, which puts them in force at once. A value that is not a host,
// or not an http address where one is needed, is refused beside its field,
// and then nothing is tested or saved.
#pragma once

#include "app/settings.h"
#include "app/source_check.h"

#include <QGroupBox>
#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelizo {

class Preferences;

class SourcesPanel : public QGroupBox {
    Q_OBJECT
public:
    // `preferences` (may be null: nothing is written) keeps what 保存 saves.
    SourcesPanel(const Settings& settings, Preferences* preferences, QWidget* parent = nullptr);

    // The sources in force and their origins, the fields' texts replaced.
    void showSources(const Settings& settings);
    // A line under the results: what became of a save.
    void showStatus(const QString& text);

    QLineEdit* field(Source source) const { return rows_[sourceIndex(source)].edit; }
    QLabel* originLabel(Source source) const { return rows_[sourceIndex(source)].origin; }
    QLabel* refusalLabel(Source source) const { return rows_[sourceIndex(source)].refusal; }
    QLabel* resultLabel(SourceCheckStep step) const { return results_[static_cast<size_t>(step)]; }
    QLabel* statusLabel() const { return status_; }
    bool testing() const { return pendingChecks_ > 0; }

    // The place on the settings page, beside the described controls.
    static constexpr QRect kPlace{376, 8, 358, 338};

signals:
    // 保存 wrote these values (each checked; "" for none of the user's).
    void sourcesSaved(const pelizo::SavedSources& saved);

private:
    struct Row {
        QLabel* caption = nullptr;
        QLineEdit* edit = nullptr;
        QLabel* origin = nullptr;
        QLabel* refusal = nullptr;
    };

    // The fields' values, each as normalSource() makes it ("" where the field
    // is empty; the environment's as it gives it, unchecked); false, with
    // each refusal shown beside its field, when one of `which` is refused.
    bool readFields(const std::vector<Source>& which, std::array<std::string, kSourceCount>& values);
    void showRefusal(Source source, const QString& why);
    // 默认, 已保存 or 环境变量; 未保存 while the field holds another value.
    void showOrigin(Source source);
    void onTest();
    void onSave();
    void showCheck(SourceCheckStep step, const SourceCheck& check);
    void checkDone();

    Settings current_;
    Preferences* const preferences_;
    std::array<Row, kSourceCount> rows_{};
    std::array<QLabel*, 3> results_{};
    QPushButton* testButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QLabel* status_ = nullptr;
    int pendingChecks_ = 0;
    unsigned testRun_ = 0; // a later 测试's results replace an earlier one's
};

} // namespace pelizo
