/* The skin engine. Checks a compiled skin (skin_format.h) completely
 * (skin_decoder.c), then hands its palette colours and the style sheet it
 * expands from the skin's rules to the host module "skinhost.dll".
 *
 * Freestanding C: no C runtime, no allocation, nothing that needs start-up
 * code. It runs inside a 32-bit image on an emulated CPU and also compiles
 * natively for the decoder's tests. Every read of the skin is bounded by the
 * size handed over; nothing reaches the host before the whole skin has passed
 * its checks, so a refused skin leaves the current look as it is. */
#include "skin_decoder.h"
#include "skin_format.h"
#include "skinhost.h"

#ifdef __MINGW32__
/* The compiler may call these even in freestanding code. The volatile
 * pointers keep it from turning the loops back into calls to themselves. */
void* memset(void* target, int value, __SIZE_TYPE__ count)
{
    volatile u8* t = (volatile u8*)target;
    while (count--)
        *t++ = (u8)value;
    return target;
}

void* memcpy(void* target, const void* source, __SIZE_TYPE__ count)
{
    volatile u8* t = (volatile u8*)target;
    const volatile u8* s = (const volatile u8*)source;
    while (count--)
        *t++ = *s++;
    return target;
}

int SKIN_CALL DllMain(void* module, u32 reason, void* reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
#endif

/* ---- Colours: the caller's hue, saturation and brightness, and shades. ---- */

static int clampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

/* Towards white for percent > 0, towards black for percent < 0. */
static u32 shade(u32 argb, int percent)
{
    int channel[3], i;
    channel[0] = (argb >> 16) & 0xFF;
    channel[1] = (argb >> 8) & 0xFF;
    channel[2] = argb & 0xFF;
    for (i = 0; i < 3; ++i)
        channel[i] = percent >= 0 ? channel[i] + (255 - channel[i]) * percent / 100
                                  : channel[i] * (100 + percent) / 100;
    return (argb & 0xFF000000u) | ((u32)channel[0] << 16) | ((u32)channel[1] << 8) | (u32)channel[2];
}

/* Turns the hue on the colour wheel; value and saturation stay. */
static u32 rotateHue(u32 argb, int degrees)
{
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const int high = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int low = r < g ? (r < b ? r : b) : (g < b ? g : b);
    const int delta = high - low;
    int hue, sector, f, rising, falling, out[3];
    if (delta == 0)
        return argb;
    if (high == r)
        hue = 60 * (g - b) / delta;
    else if (high == g)
        hue = 120 + 60 * (b - r) / delta;
    else
        hue = 240 + 60 * (r - g) / delta;
    hue = ((hue + degrees) % 360 + 360) % 360;
    sector = hue / 60;
    f = hue % 60;
    rising = low + delta * f / 60;
    falling = high - delta * f / 60;
    switch (sector) {
    case 0:
        out[0] = high;
        out[1] = rising;
        out[2] = low;
        break;
    case 1:
        out[0] = falling;
        out[1] = high;
        out[2] = low;
        break;
    case 2:
        out[0] = low;
        out[1] = high;
        out[2] = rising;
        break;
    case 3:
        out[0] = low;
        out[1] = falling;
        out[2] = high;
        break;
    case 4:
        out[0] = rising;
        out[1] = low;
        out[2] = high;
        break;
    default:
        out[0] = high;
        out[1] = low;
        out[2] = falling;
        break;
    }
    return (argb & 0xFF000000u) | ((u32)out[0] << 16) | ((u32)out[1] << 8) | (u32)out[2];
}

static u32 saturate(u32 argb, int percent)
{
    int channel[3], i, grey;
    channel[0] = (argb >> 16) & 0xFF;
    channel[1] = (argb >> 8) & 0xFF;
    channel[2] = argb & 0xFF;
    grey = (channel[0] * 77 + channel[1] * 150 + channel[2] * 29) >> 8;
    for (i = 0; i < 3; ++i)
        channel[i] = clampByte(grey + (channel[i] - grey) * (100 + percent) / 100);
    return (argb & 0xFF000000u) | ((u32)channel[0] << 16) | ((u32)channel[1] << 8) | (u32)channel[2];
}

struct Adjustment {
    int hue, saturation, brightness;
};

static u32 colourAt(const struct Skin* s, u32 index, const struct Adjustment* a)
{
    u32 argb = read32(s->colours + 4 * index);
    if (a->hue)
        argb = rotateHue(argb, a->hue);
    if (a->saturation)
        argb = saturate(argb, a->saturation);
    if (a->brightness)
        argb = shade(argb, a->brightness);
    return argb;
}

/* ---- The style sheet, handed to the host in pieces. ---- */

static char outBuffer[1024];
static u32 outLength;

static void flushOut(void)
{
    if (outLength)
        SkinHost_AppendStyle(outBuffer, outLength);
    outLength = 0;
}

static void putBytes(const u8* p, u32 n)
{
    while (n--) {
        if (outLength == sizeof outBuffer)
            flushOut();
        outBuffer[outLength++] = (char)*p++;
    }
}

static void putText(const char* text)
{
    while (*text)
        putBytes((const u8*)text++, 1);
}

static void putNumber(int value)
{
    char digits[12];
    u32 n = 0, magnitude = value < 0 ? 0u - (u32)value : (u32)value;
    if (value < 0)
        putText("-");
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    while (n)
        putBytes((const u8*)&digits[--n], 1);
}

static void putColour(u32 argb)
{
    static const char hex[] = "0123456789abcdef";
    const u32 alpha = argb >> 24;
    if (alpha == 0xFF) {
        char text[8];
        int i;
        text[0] = '#';
        for (i = 0; i < 6; ++i)
            text[1 + i] = hex[(argb >> (20 - 4 * i)) & 0xF];
        text[7] = '\0';
        putText(text);
        return;
    }
    putText("rgba(");
    putNumber((int)((argb >> 16) & 0xFF));
    putText(", ");
    putNumber((int)((argb >> 8) & 0xFF));
    putText(", ");
    putNumber((int)(argb & 0xFF));
    putText(", ");
    putNumber((int)alpha);
    putText(")");
}

/* Expands a checked value template. */
static void putValue(const struct Skin* s, const u8* value, u32 length, const struct Adjustment* a)
{
    u32 i = 0;
    while (i < length) {
        switch (value[i]) {
        case SKIN_ESC_COLOUR:
            putColour(colourAt(s, value[i + 1], a));
            i += 2;
            break;
        case SKIN_ESC_PIXELS:
            putNumber((int)read32(s->metrics + 4 * value[i + 1]));
            putText("px");
            i += 2;
            break;
        case SKIN_ESC_NUMBER:
            putNumber((int)read32(s->metrics + 4 * value[i + 1]));
            i += 2;
            break;
        case SKIN_ESC_SHADE:
            putColour(shade(colourAt(s, value[i + 1], a), (signed char)value[i + 2]));
            i += 3;
            break;
        default:
            putBytes(value + i, 1);
            ++i;
            break;
        }
    }
}

static void emitRules(const struct Skin* s, const struct Adjustment* a)
{
    u32 i, d;
    for (i = 0; i < s->ruleCount; ++i) {
        const u8* rule = s->rules + SKIN_RULE_SIZE * i;
        const u32 first = read16(rule + 8), count = read16(rule + 6);
        putBytes(s->pool + read32(rule), read16(rule + 4));
        putText(" {\n");
        for (d = first; d < first + count; ++d) {
            const u8* declaration = s->declarations + SKIN_DECLARATION_SIZE * d;
            putText("    ");
            putBytes(s->pool + read32(declaration), read16(declaration + 4));
            putText(": ");
            putValue(s, s->pool + read32(declaration + 8), read16(declaration + 6), a);
            putText(";\n");
        }
        putText("}\n");
    }
    flushOut();
}

int SKIN_CALL SkinH_AttachRes(const void* data, unsigned size, const char* password, int hue, int saturation,
                              int brightness)
{
    struct Skin skin;
    struct Adjustment adjustment;
    u32 i;
    if (hue < -SKIN_MAX_HUE || hue > SKIN_MAX_HUE || saturation < -SKIN_MAX_PERCENT || saturation > SKIN_MAX_PERCENT
        || brightness < -SKIN_MAX_PERCENT || brightness > SKIN_MAX_PERCENT)
        return 0;
    if (!checkSkin(&skin, data, size, password))
        return 0;
    adjustment.hue = hue;
    adjustment.saturation = saturation;
    adjustment.brightness = brightness;

    SkinHost_Begin();
    for (i = 0; i < skin.paletteCount; ++i) {
        const u8* entry = skin.palette + 4 * i;
        SkinHost_SetColour(read16(entry), colourAt(&skin, read16(entry + 2), &adjustment) & 0xFFFFFFu);
    }
    outLength = 0;
    emitRules(&skin, &adjustment);
    return SkinHost_Commit() == 1 ? 1 : 0;
}
