// The demo parse services: pages that play a test video for an episode
// address, in the ways real parse services behave (one streams it through
// MediaSource and then opens a pop-up, one carries a frame that asks for the
// fallback).
#pragma once

#include <string>

namespace pelizo::demo {

// `service` is the path's file name ("1.html" ... "5.html"); `target` the raw
// value after "url=". Returns UTF-8 HTML (this file's literals are UTF-8).
// `withoutVideo`: the page, its video never given a source.
// A broken page plays nothing: `Without` no video at all, `Missing` one whose
// file is not there; `Trial` plays only the first seconds of the episode.
enum class BrokenVideo { None, Without, Missing, Trial };
std::string parseServicePage(const std::string& service, const std::string& target,
                             BrokenVideo broken = BrokenVideo::None);

// The small page inside the fallback-asking frame.
std::string parseFramePage();

} // namespace pelizo::demo
