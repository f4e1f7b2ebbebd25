// The functions page (功能), which the title strip's second button opens.
#pragma once

#include <QWidget>

class QTreeWidget;

namespace pelizo {

// The keys of the main window and the player, as rows of 按键 and 作用.
void fillShortcutList(QTreeWidget* list);

class FunctionsPage : public QWidget {
    Q_OBJECT
public:
    explicit FunctionsPage(QWidget* parent = nullptr);
};

} // namespace pelizo
