// The keys of the main window and the player, as rows of 按键 and 作用: the
// list that 功能 and the player's F1 both show.
#pragma once

class QTreeWidget;

namespace pelizo {

void fillShortcutList(QTreeWidget* list);

} // namespace pelizo
