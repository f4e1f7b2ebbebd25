/* The skin engine. Checks a compiled skin (skin_format.h) completely, then
 * hands its palette colours and the style sheet it expands from the skin's
 * rules to the host module "skinhost.dll".
 *
 * Freestanding C: no C runtime, no allocation, nothing that needs start-up
 * code. It runs inside a 32-bit image on an emulated CPU and also compiles
 * natively for the decoder's tests. Every read of the skin is bounded by the
 * size handed over; nothing reaches the host before the whole skin has passed
 * its checks, so a refused skin leaves the current look as it is. */
#include "skin_format.h"
#include "skinhost.h"

typedef unsigned char u8;
typedef unsigned int u32;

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

static u32 read16(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8); }
static u32 read32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }

static u32 fnv1a(const u8* p, u32 n)
{
    u32 hash = 2166136261u;
    while (n--) {
        hash ^= *p++;
        hash *= 16777619u;
    }
    return hash;
}

/* ---- The skin as checked: counts and where each table lies. ---- */

struct Skin {
    const u8* base;
    u32 size;
    u32 colourCount, metricCount, paletteCount, ruleCount, declarationCount;
    const u8 *colours, *metrics, *palette, *rules, *declarations, *pool;
    u32 poolSize;
};

/* A table of count records inside the block, after the header. */
static int locate(const struct Skin* s, u32 offset, u32 count, u32 recordSize, const u8** table)
{
    if (offset < SKIN_HEADER_SIZE || offset > s->size)
        return 0;
    if (count * recordSize > s->size - offset) /* counts are 16-bit: no wrap */
        return 0;
    *table = s->base + offset;
    return 1;
}

static int poolText(const struct Skin* s, u32 offset, u32 length, const u8** text)
{
    if (length == 0 || offset > s->poolSize || length > s->poolSize - offset)
        return 0;
    *text = s->pool + offset;
    return 1;
}

/* Length of the well-formed UTF-8 sequence at p (at most `left` bytes), 0 when
 * there is none: no overlong forms, surrogates or values above U+10FFFF. */
static u32 utf8Length(const u8* p, u32 left)
{
    u32 n, i, value, least;
    if (p[0] < 0x80)
        return 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) {
        n = 2;
        value = p[0] & 0x1F;
        least = 0x80;
    } else if (p[0] >= 0xE0 && p[0] <= 0xEF) {
        n = 3;
        value = p[0] & 0x0F;
        least = 0x800;
    } else if (p[0] >= 0xF0 && p[0] <= 0xF4) {
        n = 4;
        value = p[0] & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (n > left)
        return 0;
    for (i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return n;
}

/* Selectors and values may not close or open a block, end a declaration early
 * or open a comment that would swallow what follows; quotes come in pairs. */
static int plainText(const u8* text, u32 length, int allowEscapes, const struct Skin* s)
{
    u32 i = 0, quotes = 0, step;
    while (i < length) {
        const u8 c = text[i];
        if (allowEscapes && (c == SKIN_ESC_COLOUR || c == SKIN_ESC_PIXELS || c == SKIN_ESC_NUMBER)) {
            if (length - i < 2)
                return 0;
            if (c == SKIN_ESC_COLOUR ? text[i + 1] >= s->colourCount : text[i + 1] >= s->metricCount)
                return 0;
            i += 2;
            continue;
        }
        if (allowEscapes && c == SKIN_ESC_SHADE) {
            int percent;
            if (length - i < 3 || text[i + 1] >= s->colourCount)
                return 0;
            percent = (signed char)text[i + 2];
            if (percent < -SKIN_MAX_PERCENT || percent > SKIN_MAX_PERCENT)
                return 0;
            i += 3;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '{' || c == '}' || c == ';')
            return 0;
        if (c == '/' && i + 1 < length && text[i + 1] == '*')
            return 0;
        if (c == '"')
            ++quotes;
        step = utf8Length(text + i, length - i);
        if (step == 0)
            return 0;
        i += step;
    }
    return (quotes & 1) == 0;
}

static int propertyName(const u8* text, u32 length)
{
    u32 i;
    if (length > 64)
        return 0;
    for (i = 0; i < length; ++i) {
        const u8 c = text[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return 0;
    }
    return 1;
}

static int passwordAccepted(u32 expected, const char* password)
{
    u32 n = 0;
    if (expected == 0)
        return 1;
    if (!password)
        return 0;
    while (n <= SKIN_MAX_PASSWORD && password[n] != '\0')
        ++n;
    if (n > SKIN_MAX_PASSWORD)
        return 0;
    return fnv1a((const u8*)password, n) == expected;
}

/* Every check, in the order of the block; 1 when the whole skin is sound. */
static int checkSkin(struct Skin* s, const void* data, u32 size, const char* password)
{
    const u8* h = (const u8*)data;
    u32 i;
    if (!data || size < SKIN_HEADER_SIZE)
        return 0;
    if (h[0] != SKIN_MAGIC0 || h[1] != SKIN_MAGIC1 || h[2] != SKIN_MAGIC2 || h[3] != SKIN_MAGIC3)
        return 0;
    if (read16(h + 4) != SKIN_VERSION || read16(h + 6) != SKIN_HEADER_SIZE)
        return 0;
    if (read32(h + 8) != size)
        return 0;
    if (read32(h + 12) != fnv1a(h + SKIN_HEADER_SIZE, size - SKIN_HEADER_SIZE))
        return 0;
    if (!passwordAccepted(read32(h + 16), password))
        return 0;
    if (read16(h + 30) != 0)
        return 0;

    s->base = h;
    s->size = size;
    s->colourCount = read16(h + 20);
    s->metricCount = read16(h + 22);
    s->paletteCount = read16(h + 24);
    s->ruleCount = read16(h + 26);
    s->declarationCount = read16(h + 28);
    s->poolSize = read32(h + 56);
    if (s->colourCount > SKIN_MAX_COLOURS || s->metricCount > SKIN_MAX_METRICS)
        return 0;
    if (!locate(s, read32(h + 32), s->colourCount, SKIN_COLOUR_SIZE, &s->colours)
        || !locate(s, read32(h + 36), s->metricCount, SKIN_METRIC_SIZE, &s->metrics)
        || !locate(s, read32(h + 40), s->paletteCount, SKIN_PALETTE_SIZE, &s->palette)
        || !locate(s, read32(h + 44), s->ruleCount, SKIN_RULE_SIZE, &s->rules)
        || !locate(s, read32(h + 48), s->declarationCount, SKIN_DECLARATION_SIZE, &s->declarations))
        return 0;
    /* The pool: offset and size each inside the block, and their sum too. */
    if (read32(h + 52) < SKIN_HEADER_SIZE || read32(h + 52) > size || s->poolSize > size - read32(h + 52))
        return 0;
    s->pool = h + read32(h + 52);

    for (i = 0; i < s->metricCount; ++i) {
        const int value = (int)read32(s->metrics + 4 * i);
        if (value < -10000 || value > 10000)
            return 0;
    }
    for (i = 0; i < s->paletteCount; ++i) {
        const u32 role = read16(s->palette + 4 * i);
        if ((role & 0xFF) > SKIN_MAX_ROLE || (role >> 8) > 3 || read16(s->palette + 4 * i + 2) >= s->colourCount)
            return 0;
    }
    for (i = 0; i < s->ruleCount; ++i) {
        const u8* rule = s->rules + SKIN_RULE_SIZE * i;
        const u32 count = read16(rule + 6), first = read16(rule + 8);
        const u8* selector;
        if (!poolText(s, read32(rule), read16(rule + 4), &selector) || !plainText(selector, read16(rule + 4), 0, s))
            return 0;
        if (read16(rule + 10) != 0 || count == 0 || first + count > s->declarationCount)
            return 0;
    }
    for (i = 0; i < s->declarationCount; ++i) {
        const u8* declaration = s->declarations + SKIN_DECLARATION_SIZE * i;
        const u8 *property, *value;
        if (!poolText(s, read32(declaration), read16(declaration + 4), &property)
            || !propertyName(property, read16(declaration + 4)))
            return 0;
        if (!poolText(s, read32(declaration + 8), read16(declaration + 6), &value)
            || !plainText(value, read16(declaration + 6), 1, s))
            return 0;
    }
    return 1;
}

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
    case 0: out[0] = high; out[1] = rising; out[2] = low; break;
    case 1: out[0] = falling; out[1] = high; out[2] = low; break;
    case 2: out[0] = low; out[1] = high; out[2] = rising; break;
    case 3: out[0] = low; out[1] = falling; out[2] = high; break;
    case 4: out[0] = rising; out[1] = low; out[2] = high; break;
    default: out[0] = high; out[1] = low; out[2] = falling; break;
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
    if (hue < -SKIN_MAX_HUE || hue > SKIN_MAX_HUE || saturation < -SKIN_MAX_PERCENT
        || saturation > SKIN_MAX_PERCENT || brightness < -SKIN_MAX_PERCENT || brightness > SKIN_MAX_PERCENT)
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
