/*
 * Checks drawsInSoftware against renderer strings as a GL context reports them: named software
 * rasterisers, and an empty string for a missing context, count as software; hardware drivers, a
 * virtualised GPU and a name that only mentions a rasteriser's word in parentheses do not.
 */
#include "browser/gl_renderer.h"

#include <gtest/gtest.h>

namespace {

using pelizo::browser::drawsInSoftware;

TEST(GlRenderer, ToldBySoftwareRasteriserNames)
{
    struct Case {
        const char* renderer;
        bool software;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SWR (LLVM 12.0.0, 256 bits)", true},
        {"Google SwiftShader", true},
        {"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true},
        {"GDI Generic", true},
        {"Microsoft Basic Render Driver", true},
        {"Apple Software Renderer", true},
        {"", true}, // no context at all
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl (Intel(R) HD Graphics)", false},
        {"SVGA3D; build: RELEASE;  LLVM;", false},
        {"Answer (swr)", false},
    };
    // Each failure prints its renderer string, so the case that failed is named.
    for (const Case& c : cases)
        EXPECT_EQ(drawsInSoftware(c.renderer), c.software) << c.renderer;
}

} // namespace
