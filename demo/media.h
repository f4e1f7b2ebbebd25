// The demo parse services' test videos, carried inside the program so that
// the demo site needs no files beside it. tools/make-demo-videos.sh made them.
#pragma once

#include <string_view>

namespace pelizo::demo {

// The bytes of a video by its file name ("demo.mp4", "demo-fragmented.mp4");
// empty for any other name.
std::string_view demoVideo(std::string_view name);

} // namespace pelizo::demo
