// The window side of the skin engine: what the engine hands to its host
// becomes the application's palette and style sheet, so that it reaches every
// window, including those opened later.
#pragma once

namespace pelizo {
namespace skin {
struct SkinOutput;
}

// Installs the applier of "skinhost.dll". Needs the QApplication.
void installSkinLook();

// Makes a skin the engine committed the application's look; false when it
// cannot be applied (not on the user-interface thread, a bad role or text).
bool applySkinOutput(const skin::SkinOutput& output);

// Applies skin `which` of the menu 菜单1 (0 is the default) through the
// engine's export; true when the engine applied it.
bool chooseSkin(int which);

} // namespace pelizo
