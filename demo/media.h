// The demo parse services' test videos (tools/make-demo-videos.sh made
// them). They are files of the demo's data, share/pelizo-demo/media, found
// from where the running program stands: /usr/bin/pelizo-demo-site finds
// /usr/share/pelizo-demo/media, and a program of the build tree the copy the
// build leaves in <build>/share/pelizo-demo/media.
#pragma once

#include <string>
#include <string_view>

namespace pelizo::demo {

// The folder that holds the videos: the first share/pelizo-demo/media found
// in the running program's folder or one of the folders above it; empty when
// there is none.
std::string demoMediaFolder();

// The bytes of a video by its file name ("demo.mp4", "demo-fragmented.mp4"),
// read once from demoMediaFolder(); empty for any other name or when the file
// cannot be read.
std::string_view demoVideo(std::string_view name);

// How long the trial clip plays.
inline constexpr int kTrialClipSeconds = 3;
// The trial clip, "trial.mp4" to demoVideo: the fragmented video cut after
// its first kTrialClipSeconds fragments (one a second), so that a stream of
// it ends there and its length reads as those seconds.
std::string trialClipOf(std::string_view fragmented, int fragments);

} // namespace pelizo::demo
