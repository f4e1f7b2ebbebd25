// How the engine's views are drawn: through OpenGL, or in software where
// OpenGL itself is drawn by the processor.
#pragma once

namespace pelizo::browser {

// Chooses once, before the engine's first view, and after the engine's
// shared OpenGL context was made (which it asks for its renderer's name).
void chooseViewDrawing();

} // namespace pelizo::browser
