// The skins carried in the program, compiled at build time from
// skin/skins/*.skin. In the order of the menu 菜单1: 0 is "win10皮肤", the
// default, then "win8", "win7" and 换肤4 to 换肤0.
#pragma once

#include <cstdint>
#include <span>

namespace pelizo::skin {

int skinCount();
// The compiled bytes of skin `which`; empty when there is no such skin.
std::span<const uint8_t> skinData(int which);

} // namespace pelizo::skin
