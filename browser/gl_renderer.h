// Whether an OpenGL implementation draws on the processor: told by the
// renderer name the driver gives (GL_RENDERER).
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace pelizo::browser {

// Mesa's llvmpipe, softpipe and swr, the old "Software Rasterizer", Google's
// SwiftShader, Apple's software renderer, Windows' "GDI Generic" and
// "Microsoft Basic Render Driver".
// No renderer at all (no context could be made) counts too: nothing but
// software can draw then.
inline bool drawsInSoftware(std::string_view renderer)
{
    if (renderer.empty())
        return true;
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 8> kSoftware{"llvmpipe",          "softpipe",    "software rasterizer",
                                                        "software renderer", "swr (",       "swiftshader",
                                                        "gdi generic",       "basic render"};
    return std::any_of(kSoftware.begin(), kSoftware.end(),
                       [&lower](std::string_view name) { return lower.find(name) != std::string::npos; })
        || lower.rfind("swr", 0) == 0;
}

} // namespace pelizo::browser
