#include "demo/media.h"

// The assembler copies the files into read-only data; the build names their
// folder in PELIZO_DEMO_MEDIA_DIR and rebuilds this file when they change.
// Their digest stands in the source so that a compiler cache, which sees only
// the source, tells new bytes from old.
asm("# demo videos " PELIZO_DEMO_MEDIA_DIGEST);

#define PELIZO_EMBED(symbol, file)                                                                                     \
    asm(".section .rodata\n"                                                                                           \
        ".balign 16\n"                                                                                                 \
        ".global " #symbol "_begin\n"                                                                                  \
        ".hidden " #symbol "_begin\n" #symbol "_begin:\n"                                                              \
        ".incbin \"" PELIZO_DEMO_MEDIA_DIR "/" file "\"\n"                                                             \
        ".global " #symbol "_end\n"                                                                                    \
        ".hidden " #symbol "_end\n" #symbol "_end:\n"                                                                  \
        ".previous\n");                                                                                                \
    extern "C" const char symbol##_begin[];                                                                            \
    extern "C" const char symbol##_end[];

PELIZO_EMBED(pelizo_demo_mp4, "demo.mp4")
PELIZO_EMBED(pelizo_demo_fragmented_mp4, "demo-fragmented.mp4")

namespace pelizo::demo {

std::string_view demoVideo(std::string_view name)
{
    if (name == "demo.mp4")
        return {pelizo_demo_mp4_begin, static_cast<size_t>(pelizo_demo_mp4_end - pelizo_demo_mp4_begin)};
    if (name == "demo-fragmented.mp4")
        return {pelizo_demo_fragmented_mp4_begin,
                static_cast<size_t>(pelizo_demo_fragmented_mp4_end - pelizo_demo_fragmented_mp4_begin)};
    return {};
}

} // namespace pelizo::demo
