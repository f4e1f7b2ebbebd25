/* The skin as the decoder checked it, for the rest of the engine. */
#ifndef PELIZO_SKIN_DECODER_H
#define PELIZO_SKIN_DECODER_H

typedef unsigned char u8;
typedef unsigned int u32;

static inline u32 read16(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8); }
static inline u32 read32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

/* The skin as checked: counts and where each table lies. */

struct Skin {
    const u8* base;
    u32 size;
    u32 colourCount, metricCount, paletteCount, ruleCount, declarationCount;
    const u8 *colours, *metrics, *palette, *rules, *declarations, *pool;
    u32 poolSize;
};

/* Every check, in the order of the block; 1 when the whole skin is sound. */
int checkSkin(struct Skin* s, const void* data, u32 size, const char* password);

#endif
