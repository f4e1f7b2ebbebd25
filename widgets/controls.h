// Small factories for the kinds of control the window designs use.
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pelizo {

// A label without background, named as in the design.
QLabel* transparentLabel(QWidget* parent, const char* name, const QRect& place, const QString& text);

QPushButton* pushButton(QWidget* parent, const char* name, const QRect& place, const QString& text);

// Any control, named as in the design and put at its place.
template <typename Widget>
Widget* placed(QWidget* parent, const char* name, const QRect& place)
{
    auto* widget = new Widget(parent);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(place);
    return widget;
}

// A report-style list: one column per width, with these headers, or none
// when `headers` is empty.
QTreeWidget* reportList(QWidget* parent, const char* name, const QRect& place, const QStringList& headers,
                        const std::vector<int>& widths);

// What a list row carries unseen: kept as data of the row, not in columns
// of no width, which a screen reader still reads out as cells.
enum class RowValue : int { Address, PosterAddress };
// The value's code page 936 bytes, kept as they came.
void setRowValue(QTreeWidgetItem* row, RowValue which, const std::string& bytes);
std::string rowValueBytes(const QTreeWidgetItem* row, RowValue which);
QString rowValue(const QTreeWidgetItem* row, RowValue which);

} // namespace pelizo
