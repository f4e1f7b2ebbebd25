/*
 * Edits, tests and saves the catalogue's host and address settings. The constructor builds one row
 * per source (caption, edit, origin label, hidden refusal line) plus three test-result lines and a
 * status line, and showSources fills them from a Settings copy kept in current_. 测试 checks the
 * three hosts through readFields and runs three network checks on two workers, whose results come
 * back matched by run number. 保存 checks every field, writes the values through Preferences and
 * emits sourcesSaved. Rows given by the environment are greyed and pass their environment value
 * through unchanged.
 */
#include "ui/sources_panel.h"

#include "widgets/controls.h"
#include "widgets/preferences.h"
#include "widgets/qt_text.h"
#include "widgets/ui_thread.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

namespace pelizo {
namespace {

struct RowDesign {
    const char* caption;
    const char* hint; // what the field holds, for its tooltip and the accessibility tree
};

// Indexed by sourceIndex, so the entries must stay in that order; each caption also names the
// row's widgets.
const RowDesign kRows[kSourceCount] = {
    {"影片主机", "电影列表和电影详情页所在的主机，可带端口，不带 http://"},
    {"剧集主机", "电视剧列表和剧集详情页所在的主机，可带端口，不带 http://"},
    {"搜索主机", "搜索页所在的主机，可带端口，不带 http://"},
    {"配置地址", "配置文件的完整地址（线路和最新版本），以 http:// 或 https:// 开头"},
    {"解析前缀", "内置解析服务的地址，剧集地址接在它后面，以 http:// 或 https:// 开头"},
};

// Both arrays are indexed by step, and showCheck picks the result label by the SourceCheckStep
// value, so each name must sit at its step's enum value.
const char* const kStepNames[3] = {"列表", "搜索", "详情"};
const char* const kStepHints[3] = {
    "影片主机的第一页电影列表",
    "在搜索主机上搜索列表中的第一部",
    "剧集主机第一页上第一部剧的详情页",
};

// Default, and any value the switch does not list, ends up as 默认.
QString originText(SourceOrigin origin)
{
    switch (origin) {
    case SourceOrigin::Setting:
        return QStringLiteral("已保存");
    case SourceOrigin::Environment:
        return QStringLiteral("环境变量");
    case SourceOrigin::Default:
        break;
    }
    return QStringLiteral("默认");
}

// A label's text, and the name a screen reader says for it: what the label
// is, and what it says now.
void say(QLabel* label, const QString& what, const QString& text)
{
    label->setText(text);
    // Example: what 片源状态 with text 已保存。 gives the name 片源状态：已保存。; an empty text leaves just 片源状态.
    label->setAccessibleName(text.isEmpty() ? what : what + QStringLiteral("：") + text);
}

// Restyles a widget whose dynamic property the skin's rules read.
void setRefusedLook(QWidget* widget, bool refused)
{
    // Style sheets do not re-read dynamic properties on their own; unpolishing and polishing again
    // makes the `refused` rule apply now.
    widget->setProperty("refused", refused);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

SourcesPanel::SourcesPanel(const Settings& settings, Preferences* preferences, QWidget* parent)
    : QGroupBox(QStringLiteral("片源"), parent), preferences_(preferences)
{
    setObjectName(QStringLiteral("片源"));
    setAccessibleName(QStringLiteral("片源"));
    setAccessibleDescription(QStringLiteral("片库、搜索和详情所用的主机和地址；环境变量给出的值优先，显示为灰色"));
    setGeometry(kPlace);
    for (const Source source : kSources) {
        const size_t i = sourceIndex(source);
        // Rows sit 40 pixels apart from 22 (22, 62, …, 182), leaving 22 for the edit and 16 for
        // the refusal line under it; the buttons at 224 follow the last row.
        const int y = 22 + 40 * static_cast<int>(i);
        const QString caption = QString::fromUtf8(kRows[i].caption);
        Row& row = rows_[i];
        row.caption = transparentLabel(this, (std::string("标签_") + kRows[i].caption).c_str(), {10, y, 62, 22},
                                       caption + QStringLiteral("："));
        row.edit = placed<QLineEdit>(this, (std::string("编辑框_") + kRows[i].caption).c_str(), {74, y, 206, 22});
        row.edit->setAccessibleName(caption);
        row.caption->setAccessibleName(caption);
        row.caption->setBuddy(row.edit);
        row.origin = transparentLabel(this, (std::string("来源_") + kRows[i].caption).c_str(), {286, y, 64, 22},
                                      QString());
        row.origin->setAccessibleName(caption + QStringLiteral("的来源"));
        row.refusal = transparentLabel(this, (std::string("提示_") + kRows[i].caption).c_str(), {74, y + 22, 276, 16},
                                       QString());
        row.refusal->setAccessibleName(caption + QStringLiteral("的提示"));
        // The refusal line is always styled as refused; only its visibility changes.
        row.refusal->setProperty("refused", true);
        row.refusal->hide();
        // Typing again takes the refusal away until the next 测试 or 保存,
        // and the origin says that the value shown is not the one in force.
        connect(row.edit, &QLineEdit::textEdited, this, [this, source] {
            // textEdited fires only for the user's typing, not for setText in showSources, so
            // filling the fields clears nothing.
            showRefusal(source, QString());
            showOrigin(source);
        });
    }
    testButton_ = pushButton(this, "按钮_测试片源", {74, 224, 64, 24}, QStringLiteral("测试"));
    testButton_->setAccessibleName(QStringLiteral("测试片源"));
    testButton_->setToolTip(QStringLiteral("用上面填的主机取一页列表、搜索一次、打开一个详情页"));
    saveButton_ = pushButton(this, "按钮_保存片源", {146, 224, 64, 24}, QStringLiteral("保存"));
    saveButton_->setAccessibleName(QStringLiteral("保存片源"));
    saveButton_->setToolTip(QStringLiteral("写入 pelizo.conf，立即生效：片库从新的主机重新加载"));
    for (size_t step = 0; step < results_.size(); ++step) {
        const QString name = QString::fromUtf8(kStepNames[step]);
        QLabel* result = transparentLabel(this, (std::string("结果_") + kStepNames[step]).c_str(),
                                          {10, 256 + 18 * static_cast<int>(step), 340, 18}, QString());
        say(result, QStringLiteral("测试结果"), QString());
        result->setToolTip(name + QStringLiteral("：") + QString::fromUtf8(kStepHints[step]));
        result->setTextInteractionFlags(Qt::TextSelectableByMouse);
        results_[step] = result;
    }
    status_ = transparentLabel(this, "片源状态", {10, 312, 340, 18}, QString());
    status_->setAccessibleName(QStringLiteral("片源状态"));
    connect(testButton_, &QPushButton::clicked, this, &SourcesPanel::onTest);
    connect(saveButton_, &QPushButton::clicked, this, &SourcesPanel::onSave);
    showSources(settings);
}

void SourcesPanel::showSources(const Settings& settings)
{
    // Stored first, since showOrigin compares each field with current_.
    current_ = settings;
    for (const Source source : kSources) {
        const size_t i = sourceIndex(source);
        const Row& row = rows_[i];
        const SourceOrigin origin = settings.origin(source);
        const QString value = toQt(settings.source(source));
        const QString hint = QString::fromUtf8(kRows[i].hint);
        QString whence;
        switch (origin) {
        case SourceOrigin::Environment: {
            whence = QStringLiteral("由环境变量 %1 给出，优先于这里的设置，在这里不能修改")
                         .arg(QString::fromLatin1(sourceInfo(source).variable));
            // The file's own value, shadowed by the environment, is named in the tooltip so the
            // user sees what the file still holds.
            const std::string& saved = settings.savedSources[i];
            if (!saved.empty())
                whence += QStringLiteral("（pelizo.conf 中保存的是 %1）").arg(toQt(saved));
            break;
        }
        case SourceOrigin::Setting:
            whence = QStringLiteral("保存在 pelizo.conf 中；清空后保存则恢复默认值 %1")
                         .arg(toQt(sourceDefault(source)));
            break;
        case SourceOrigin::Default:
            whence = QStringLiteral("默认值；改动后按“保存”写入 pelizo.conf");
            break;
        }
        row.edit->setText(value);
        row.edit->setCursorPosition(0);
        row.edit->setEnabled(origin != SourceOrigin::Environment);
        // An empty field shows the default as placeholder, which is what an empty field stands for
        // when tested or saved.
        row.edit->setPlaceholderText(toQt(sourceDefault(source)));
        row.edit->setToolTip(value + QLatin1Char('\n') + hint + QLatin1Char('\n') + whence);
        row.edit->setAccessibleDescription(originText(origin) + QStringLiteral("。") + hint + QStringLiteral("。")
                                           + whence);
        row.origin->setToolTip(whence);
        row.origin->setEnabled(origin != SourceOrigin::Environment);
        showOrigin(source);
        showRefusal(source, QString());
    }
}

void SourcesPanel::showOrigin(Source source)
{
    const Row& row = rows_[sourceIndex(source)];
    // Example: a saved custom host is emptied; typed is empty, stands for the default, differs
    // from current_, and the origin reads 未保存; typing the saved value back shows 已保存 again.
    const std::string typed = normalSource(source, fromQt(row.edit->text()));
    // An empty field stands for the default, as it does once saved.
    const bool changed = (typed.empty() ? sourceDefault(source) : typed) != current_.source(source)
                      && current_.origin(source) != SourceOrigin::Environment;
    say(row.origin, QString::fromUtf8(kRows[sourceIndex(source)].caption) + QStringLiteral("的来源"),
        changed ? QStringLiteral("未保存") : originText(current_.origin(source)));
}

void SourcesPanel::showStatus(const QString& text)
{
    say(status_, QStringLiteral("片源状态"), text);
    status_->setToolTip(text);
}

void SourcesPanel::showRefusal(Source source, const QString& why)
{
    const Row& row = rows_[sourceIndex(source)];
    say(row.refusal, QString::fromUtf8(kRows[sourceIndex(source)].caption) + QStringLiteral("的提示"), why);
    row.refusal->setToolTip(why);
    row.refusal->setVisible(!why.isEmpty());
    // Restyled only when the refused state flips, so an unchanged field is not repolished.
    if (row.edit->property("refused").toBool() != !why.isEmpty())
        setRefusedLook(row.edit, !why.isEmpty());
    const QString caption = QString::fromUtf8(kRows[sourceIndex(source)].caption);
    // The reason joins the edit's accessible name, so a screen reader says it with the field.
    row.edit->setAccessibleName(why.isEmpty() ? caption : caption + QStringLiteral("（") + why + QStringLiteral("）"));
}

// Fills `values` for every source but checks only those in `which`: environment rows take
// current_'s value unchecked, and unchecked or empty fields (empty stands for the default) get
// their refusal cleared. Returns false if any checked field was refused, focusing the first such
// field in kSources order.
bool SourcesPanel::readFields(const std::vector<Source>& which, std::array<std::string, kSourceCount>& values)
{
    bool accepted = true;
    QLineEdit* firstRefused = nullptr;
    for (const Source source : kSources) {
        const Row& row = rows_[sourceIndex(source)];
        std::string& value = values[sourceIndex(source)];
        if (current_.origin(source) == SourceOrigin::Environment) {
            value = current_.source(source); // in force as the environment gives it, whatever it is
            continue;
        }
        value = normalSource(source, fromQt(row.edit->text()));
        if (std::find(which.begin(), which.end(), source) == which.end() || value.empty()) {
            showRefusal(source, QString());
            continue;
        }
        const std::string refusal = sourceRefusal(source, value);
        showRefusal(source, toQt(refusal));
        if (!refusal.empty()) {
            accepted = false;
            if (!firstRefused)
                firstRefused = row.edit;
        }
    }
    if (firstRefused)
        firstRefused->setFocus();
    return accepted;
}

void SourcesPanel::onTest()
{
    std::array<std::string, kSourceCount> values;
    // Only the three hosts are checked; the configuration address and the prefix are read but
    // never refused here.
    if (!readFields({Source::FilmHost, Source::SeriesHost, Source::SearchHost}, values)) {
        showStatus(QStringLiteral("有填写不对的地方，没有测试。"));
        for (QLabel* result : results_)
            say(result, QStringLiteral("测试结果"), QString());
        return;
    }
    showStatus(QString());
    // An empty field stands for its default, as it would once saved.
    const auto hostOf = [&values](Source source) {
        const std::string& value = values[sourceIndex(source)];
        return value.empty() ? sourceDefault(source) : value;
    };
    const CatalogueHosts hosts{hostOf(Source::FilmHost), hostOf(Source::SeriesHost), hostOf(Source::SearchHost)};
    const unsigned run = ++testRun_;
    // Two, because two reports carry `last`: the search that ends the first worker and the details
    // check of the second.
    pendingChecks_ = 2;
    for (size_t step = 0; step < results_.size(); ++step) {
        say(results_[step], QStringLiteral("测试结果"),
            QString::fromUtf8(kStepNames[step]) + QStringLiteral("：正在测试…"));
        setRefusedLook(results_[step], false);
    }
    QPointer<SourcesPanel> self(this);
    // Called on a worker and only posts; `check` is copied into the posted lambda so it survives
    // the worker's return.
    const auto report = [self, run](SourceCheckStep step, const SourceCheck& check, bool last) {
        postToUi([self, run, step, check, last] {
            if (!self || self->testRun_ != run)
                return; // a later 测试 took its place
            self->showCheck(step, check);
            if (last)
                self->checkDone();
        });
    };
    startWorker([hosts, report] {
        // Listing and search run in order on one worker because the search uses the first title
        // the listing found; details runs alongside on its own worker.
        std::string firstTitle;
        report(SourceCheckStep::Listing, checkListing(hosts, &firstTitle), false);
        report(SourceCheckStep::Search, checkSearch(hosts, firstTitle), true);
    });
    startWorker([hosts, report] { report(SourceCheckStep::Details, checkDetails(hosts), true); });
}

void SourcesPanel::showCheck(SourceCheckStep step, const SourceCheck& check)
{
    QLabel* result = results_[static_cast<size_t>(step)];
    say(result, QStringLiteral("测试结果"), toQt(checkLine(step, check)));
    setRefusedLook(result, !check.ok);
}

void SourcesPanel::checkDone()
{
    // Counts down to zero and no further, so an extra call leaves it at zero.
    if (pendingChecks_ > 0)
        --pendingChecks_;
}

void SourcesPanel::onSave()
{
    std::array<std::string, kSourceCount> values;
    if (!readFields({kSources.begin(), kSources.end()}, values)) {
        showStatus(QStringLiteral("有填写不对的地方，没有保存。"));
        return;
    }
    // Starting from the saved values keeps the file entries of environment rows untouched.
    SavedSources saved = current_.savedSources;
    // Example: a field holding exactly the default stores an empty string, as an emptied field
    // does, so the file keeps only values that differ from the default.
    for (const Source source : kSources) {
        const size_t i = sourceIndex(source);
        if (current_.origin(source) == SourceOrigin::Environment)
            continue; // the file keeps what it had; the environment stays in force
        // The default needs no saving: the field shows it until it changes.
        saved[i] = values[i] == sourceDefault(source) ? std::string() : values[i];
    }
    // On a failed write nothing is announced as saved and sourcesSaved is not emitted; with no
    // preferences the write is skipped and the save still reports success.
    if (preferences_ && !preferences_->setSources(saved)) {
        showStatus(QStringLiteral("无法写入 pelizo.conf，没有保存。"));
        return;
    }
    // inMemory marks a Preferences without a usable settings folder: the sources apply, but are
    // kept only in memory.
    showStatus(preferences_ && preferences_->inMemory() ? QStringLiteral("已生效，但设置文件夹不可用，只保存在内存中。")
                                                        : QStringLiteral("已保存。"));
    emit sourcesSaved(saved);
}

} // namespace pelizo
