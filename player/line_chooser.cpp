/*
 * Writes each line's item text from its LineRecord into both the item and its tooltip, and widens
 * the popup list to the longest item. paintEvent then draws the closed box with the bare line name
 * instead of the item's record.
 */
#include "player/line_chooser.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace pelizo {
namespace {

QString lineName(int line) { return QStringLiteral("线路") + QString::number(line + 1); }

} // namespace

QString lineChoiceText(int line, const LineRecord& record)
{
    QString name = lineName(line);
    // Without a last attempt there is nothing to report, so the name stands alone.
    if (!record.last)
        return name;
    const QString separator = QStringLiteral(" · ");
    // A failure streak is shown in place of a time. For example, 3 failures give "线路1 · 最近3次失败".
    if (record.failuresInARow >= 2)
        return name + separator + QStringLiteral("最近%1次失败").arg(record.failuresInARow);
    if (record.failuresInARow == 1)
        return name + separator + QStringLiteral("上次失败");
    // A negative time shows as 0. 800 ms gives "0.8秒".
    QString text = name + separator + QString::number(std::max(record.firstFrameMs, 0) / 1000.0, 'f', 1)
                 + QStringLiteral("秒");
    if (record.trialClip)
        text += separator + QStringLiteral("试看");
    return text;
}

void LineChooser::showRecords(const std::vector<LineAttempt>& attempts, const std::vector<std::string>& lines)
{
    int widest = width();
    for (int n = 0; n < count(); ++n) {
        // Items past the end of `lines` get the name alone.
        const QString text = static_cast<size_t>(n) < lines.size()
                               ? lineChoiceText(n, lineRecord(attempts, lines[static_cast<size_t>(n)]))
                               : lineName(n);
        setItemText(n, text);
        setItemData(n, text, Qt::ToolTipRole);
        // Starting from the box's own width keeps the list from opening narrower than the box.
        // Each text gets 32 pixels beyond its advance.
        widest = std::max(widest, fontMetrics().horizontalAdvance(text) + 32);
    }
    view()->setMinimumWidth(widest);
}

void LineChooser::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The record is the list's to show; the box keeps the line's name.
    if (currentIndex() >= 0)
        option.currentText = lineName(currentIndex());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace pelizo
