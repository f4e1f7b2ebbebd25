// The window side of the skin engine: what the engine hands to its host
// becomes the application's palette and style sheet, so that it reaches every
// window, including those opened later.
#pragma once

namespace pelizo {
namespace skin {
struct SkinOutput;
}

// Makes a skin the engine committed the application's look; false when it
// cannot be applied (not on the user-interface thread, a bad role or text).
bool applySkinOutput(const skin::SkinOutput& output);

// Attaches skin `which` of the menu 菜单1 (0 is the default) through the
// engine's export and applies what it committed; true when both succeeded.
bool chooseSkin(int which);

} // namespace pelizo
