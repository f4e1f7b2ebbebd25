/*
 * Factories that create child controls with UTF-8 object names at fixed geometry, and a report
 * list set up as a flat table. The row-value helpers keep hidden bytes in an item's column-0 data
 * under per-value roles and read them back.
 */
#include "widgets/controls.h"

#include "widgets/qt_text.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace pelizo {

QLabel* transparentLabel(QWidget* parent, const char* name, const QRect& place, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    label->setGeometry(place);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

QPushButton* pushButton(QWidget* parent, const char* name, const QRect& place, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    return button;
}

QTreeWidget* reportList(QWidget* parent, const char* name, const QRect& place, const QStringList& headers,
                        const std::vector<int>& widths)
{
    auto* list = placed<QTreeWidget>(parent, name, place);
    list->setRootIsDecorated(false);
    list->setColumnCount(static_cast<int>(widths.size()));
    // The column count comes from widths alone, so an empty header list still gives widths.size()
    // columns, only with the header hidden.
    if (headers.isEmpty())
        list->setHeaderHidden(true);
    else
        list->setHeaderLabels(headers);
    // With a minimum section size of 0, a width of 0 in widths really gives a column of no width.
    list->header()->setMinimumSectionSize(0);
    list->header()->setStretchLastSection(false);
    for (size_t c = 0; c < widths.size(); ++c)
        list->setColumnWidth(static_cast<int>(c), widths[c]);
    return list;
}

namespace {
// The roles start at Qt::UserRole + 16: Address is UserRole + 16 and PosterAddress UserRole + 17.
int roleOf(RowValue which) { return Qt::UserRole + 16 + static_cast<int>(which); }
} // namespace

void setRowValue(QTreeWidgetItem* row, RowValue which, const std::string& bytes)
{
    row->setData(0, roleOf(which), QByteArray::fromStdString(bytes));
}

std::string rowValueBytes(const QTreeWidgetItem* row, RowValue which)
{
    // A null row, or one without that value, gives an empty string.
    return row ? row->data(0, roleOf(which)).toByteArray().toStdString() : std::string();
}

QString rowValue(const QTreeWidgetItem* row, RowValue which) { return toQt(rowValueBytes(row, which)); }

} // namespace pelizo
