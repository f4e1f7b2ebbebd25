/* The skin decoder: every check of a compiled skin (skin_format.h) before
 * the engine expands it. Freestanding like the rest of the engine. */
#include "skin_decoder.h"
#include "skin_format.h"

/* Standard 32-bit FNV-1a. It hashes the bytes after the header for the checksum and the password
   bytes for the password hash. */
static u32 fnv1a(const u8* p, u32 n)
{
    u32 hash = 2166136261u;
    while (n--) {
        hash ^= *p++;
        hash *= 16777619u;
    }
    return hash;
}

/* A table of count records inside the block, after the header. */
static int locate(const struct Skin* s, u32 offset, u32 count, u32 recordSize, const u8** table)
{
    if (offset < SKIN_HEADER_SIZE || offset > s->size)
        return 0;
    /* Both offset checks above keep s->size - offset from wrapping. The product cannot wrap
       either: 65535 * 12 fits easily. Example: with size 100, offset 88, one 12-byte record ends
       exactly at the block's end and passes. */
    if (count * recordSize > s->size - offset) /* counts are 16-bit: no wrap */
        return 0;
    *table = s->base + offset;
    return 1;
}

static int poolText(const struct Skin* s, u32 offset, u32 length, const u8** text)
{
    /* Offsets here count from the pool, not the block. An empty text is refused. Checking offset
       before the subtraction keeps poolSize - offset from wrapping. */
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
    /* The lead-byte ranges already exclude C0, C1 and F5 to FF. `least` then catches the remaining
       overlong forms. Example: E0 80 80 decodes to 0, which is below 0x800, so it is refused. */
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
    /* A sequence cut off by the end of the text is refused rather than read past. The caller
       ensures at least one byte is left. */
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
        /* Escapes are allowed only in values. In selectors the escape bytes 1 to 4 fall under the
           control-character test below. The operand bytes are skipped without the text tests, so
           an operand may be any byte. */
        if (allowEscapes && (c == SKIN_ESC_COLOUR || c == SKIN_ESC_PIXELS || c == SKIN_ESC_NUMBER)) {
            if (length - i < 2)
                return 0;
            /* A colour operand is checked against the colour count; the pixels and number operands
               are checked against the metric count. */
            if (c == SKIN_ESC_COLOUR ? text[i + 1] >= s->colourCount : text[i + 1] >= s->metricCount)
                return 0;
            i += 2;
            continue;
        }
        if (allowEscapes && c == SKIN_ESC_SHADE) {
            int percent;
            if (length - i < 3 || text[i + 1] >= s->colourCount)
                return 0;
            /* Example: the byte 0x9C reads as -100 and is kept, while 0x9B reads as -101 and is
               refused. */
            percent = (signed char)text[i + 2]; /* NOLINT(bugprone-signed-char-misuse): the byte is a signed percent */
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
    /* An odd number of quotes would leave a string open, so the text is refused. */
    return (quotes & 1) == 0;
}

static int propertyName(const u8* text, u32 length)
{
    u32 i;
    /* Zero-length names never reach here because poolText refuses them first. */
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
    /* The scan stops one byte past the limit, so an unterminated or overlong password is read for
       at most SKIN_MAX_PASSWORD + 1 bytes and then refused. */
    while (n <= SKIN_MAX_PASSWORD && password[n] != '\0')
        ++n;
    if (n > SKIN_MAX_PASSWORD)
        return 0;
    /* The hash covers only the password's bytes, not the terminating zero. */
    return fnv1a((const u8*)password, n) == expected;
}

/* Every check, in the order of the block; 1 when the whole skin is sound. */
int checkSkin(struct Skin* s, const void* data, u32 size, const char* password)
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
    /* The size check above guarantees that size - SKIN_HEADER_SIZE cannot wrap. */
    if (read32(h + 12) != fnv1a(h + SKIN_HEADER_SIZE, size - SKIN_HEADER_SIZE))
        return 0;
    if (!passwordAccepted(read32(h + 16), password))
        return 0;
    if (read16(h + 30) != 0)
        return 0;

    /* The fields are filled in before the table checks because locate and plainText read them. If
       a later check refuses the skin, the fields keep the values set here. */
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
        /* Shifting right by 8 also catches any bit above bit 9, so only groups 0 to 3 pass. */
        if ((role & 0xFF) > SKIN_MAX_ROLE || (role >> 8) > 3 || read16(s->palette + 4 * i + 2) >= s->colourCount)
            return 0;
    }
    for (i = 0; i < s->ruleCount; ++i) {
        const u8* rule = s->rules + SKIN_RULE_SIZE * i;
        const u32 count = read16(rule + 6), first = read16(rule + 8);
        const u8* selector;
        if (!poolText(s, read32(rule), read16(rule + 4), &selector) || !plainText(selector, read16(rule + 4), 0, s))
            return 0;
        /* first and count are both 16-bit, so their sum cannot wrap. Example: with 5 declarations,
           first 3 and count 2 end at 5 and pass, while count 3 ends at 6 and is refused. */
        if (read16(rule + 10) != 0 || count == 0 || first + count > s->declarationCount)
            return 0;
    }
    for (i = 0; i < s->declarationCount; ++i) {
        const u8* declaration = s->declarations + SKIN_DECLARATION_SIZE * i;
        const u8 *property, *value;
        /* In a declaration, the property length is at +4, the value length at +6 and the value
           offset at +8. */
        if (!poolText(s, read32(declaration), read16(declaration + 4), &property)
            || !propertyName(property, read16(declaration + 4)))
            return 0;
        if (!poolText(s, read32(declaration + 8), read16(declaration + 6), &value)
            || !plainText(value, read16(declaration + 6), 1, s))
            return 0;
    }
    /* Reaching this point means every table and every text has passed its checks. */
    return 1;
}
