// What a screen reader is told of the program's own top-level windows: a
// window or a dialog, not the anonymous "filler" a plain widget gets.
#pragma once

namespace pelizo {

// Installs the accessibility factory for the main window, the player, the
// episode panel and the update window (by their object names). Once per
// application; later calls do nothing.
void installAccessibleWindows();

} // namespace pelizo
