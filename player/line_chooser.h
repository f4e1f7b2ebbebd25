// The line chooser (组合框_线路): its items are the lines' names, each
// followed by what the line did lately ("线路2 · 0.8秒", "线路1 · 最近3次失败");
// the closed box shows the name alone, which is all its described width holds,
// and the list opens as wide as its longest item.
#pragma once

#include "history/line_record.h"

#include <QComboBox>
#include <QString>

namespace pelizo {

// Item `line` (from 0) for that line's record: "线路" and its number, and
// after " · " the time to its first moving frame, "试看" when it played a trial
// clip, or how often it failed last.
QString lineChoiceText(int line, const LineRecord& record);

class LineChooser : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Writes each item's record after its name.
    void showRecords(const std::vector<LineAttempt>& attempts, const std::vector<std::string>& lines);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pelizo
