// Small PNG pictures drawn by the demo site: posters and platform icons.
#pragma once

#include <cstdint>
#include <string>

namespace pelizo::demo {

// A poster of 150 x 210 pixels whose colours and pattern follow from `seed`.
std::string posterPng(uint32_t seed);

// A square icon of one colour with a lighter centre.
std::string iconPng(uint32_t rgb);

// A small file that declares a picture of width x height pixels and holds the
// data of its first rows only: a decoder that trusts the header asks for the
// whole picture's memory.
std::string oversizedPng(uint32_t width, uint32_t height);

// A whole picture of width x height pixels of one grey, every line there:
// a few kilobytes of compressed data that a decoder makes into the whole
// picture.
std::string plainPng(uint32_t width, uint32_t height);

} // namespace pelizo::demo
