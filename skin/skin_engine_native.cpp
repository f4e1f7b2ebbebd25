// STAND-IN until the image loader is merged: the skin engine compiled for
// this machine instead of the 32-bit image run under the emulated CPU, and
// the "skinhost.dll" routines it calls as plain functions. Delete this file
// (and its line in skin/skins.cmake) once the loader provides skin_engine.h
// and skin_host.cpp.
#include "skin/engine/skinhost.h"
#include "skin/skin_engine.h"
#include "skin/skin_host.h"

#include <utility>

namespace pelizo::skin {
namespace {

SkinApplier& applier()
{
    static SkinApplier installed;
    return installed;
}

SkinOutput& pending()
{
    static SkinOutput output;
    return output;
}

} // namespace

void setSkinApplier(SkinApplier a) { applier() = std::move(a); }

void registerSkinHost() {}

bool loadSkinEngine()
{
    registerSkinHost();
    return true;
}

uint32_t attachSkin(std::span<const uint8_t> skin, const std::string& password, int32_t first, int32_t second,
                    int32_t third)
{
    return static_cast<uint32_t>(SkinH_AttachRes(skin.data(), static_cast<unsigned>(skin.size()),
                                                 password.empty() ? nullptr : password.c_str(), first, second, third));
}

} // namespace pelizo::skin

extern "C" {

unsigned SkinHost_Begin()
{
    pelizo::skin::pending() = {};
    return 1;
}

unsigned SkinHost_SetColour(unsigned role, unsigned rgb)
{
    pelizo::skin::pending().colours.emplace_back(role, rgb);
    return 1;
}

unsigned SkinHost_AppendStyle(const char* text, unsigned length)
{
    if (text)
        pelizo::skin::pending().styleSheet.append(text, length);
    return 1;
}

unsigned SkinHost_Commit()
{
    const pelizo::skin::SkinOutput output = std::exchange(pelizo::skin::pending(), {});
    const auto& apply = pelizo::skin::applier();
    return !apply || apply(output) ? 1 : 0;
}

} // extern "C"
