// What a screen reader is told of the program's own controls where Qt's
// defaults mislead: combo boxes named by their caption, poster tiles as one
// control, captions that only repeat a tile's title, and flat buttons that
// act as links.
#pragma once

class QWidget;

namespace pelizo {

// How a control presents itself, set on the widget before it is first shown.
enum class AccessibleAs {
    Tile,       // a poster that opens its title: one control named by the title
    Decoration, // repeats what a neighbour already says; left out of the tree
    Link,       // a button drawn as a link; its target is the value
};

void presentAs(QWidget* widget, AccessibleAs as);

// Installs the accessibility factory for those controls and for every combo
// box (named by its accessible name, the caption, with the current choice as
// its value). Once per application; later calls do nothing.
void installAccessibleControls();

} // namespace pelizo
