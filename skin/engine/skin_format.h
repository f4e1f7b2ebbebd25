/* The compiled skin: one little-endian block, read by the engine and written
 * by the skin compiler. Every offset counts from the start of the block.
 *
 * Header (SKIN_HEADER_SIZE bytes)
 *    0  magic "PSKN"
 *    4  u16 version (SKIN_VERSION)
 *    6  u16 header size (SKIN_HEADER_SIZE)
 *    8  u32 total size: exactly the number of bytes handed to the engine
 *   12  u32 checksum: FNV-1a of every byte after the header
 *   16  u32 password hash: FNV-1a of the password's bytes, 0 when none is needed
 *   20  u16 colours        22  u16 metrics
 *   24  u16 palette entries 26 u16 rules
 *   28  u16 declarations   30  u16 reserved, 0
 *   32  u32 colour table   36  u32 metric table
 *   40  u32 palette table  44  u32 rule table
 *   48  u32 declaration table
 *   52  u32 text pool      56  u32 text pool size
 *
 * Tables
 *   colour       4 bytes: u32 0xAARRGGBB (AA 255 = opaque)
 *   metric       4 bytes: i32 pixels
 *   palette      4 bytes: u16 role (bits 0-7 the palette role, bits 8-9 the
 *                group: 0 all, 1 active, 2 disabled, 3 inactive),
 *                u16 colour index
 *   rule        12 bytes: u32 selector offset in the pool, u16 selector length,
 *                u16 declaration count, u16 first declaration, u16 reserved 0
 *   declaration 12 bytes: u32 property offset in the pool, u16 property length,
 *                u16 value length, u32 value offset in the pool
 *
 * Texts are UTF-8. A value is a template: printable text with these escapes,
 * each followed by its operand bytes:
 *   SKIN_ESC_COLOUR  i     colour i as #rrggbb (rgba(...) when not opaque)
 *   SKIN_ESC_PIXELS  i     metric i as <n>px
 *   SKIN_ESC_NUMBER  i     metric i as <n>
 *   SKIN_ESC_SHADE   i s   colour i moved s percent (signed byte, -100..100)
 *                          towards white (s > 0) or black (s < 0)
 */
#ifndef PELIZO_SKIN_FORMAT_H
#define PELIZO_SKIN_FORMAT_H

#define SKIN_MAGIC0 'P'
#define SKIN_MAGIC1 'S'
#define SKIN_MAGIC2 'K'
#define SKIN_MAGIC3 'N'
#define SKIN_VERSION 1
#define SKIN_HEADER_SIZE 60

#define SKIN_COLOUR_SIZE 4
#define SKIN_METRIC_SIZE 4
#define SKIN_PALETTE_SIZE 4
#define SKIN_RULE_SIZE 12
#define SKIN_DECLARATION_SIZE 12

/* Indexes are one byte wide in templates. */
#define SKIN_MAX_COLOURS 256
#define SKIN_MAX_METRICS 256
#define SKIN_MAX_ROLE 31
#define SKIN_MAX_PASSWORD 256

#define SKIN_ESC_COLOUR 1
#define SKIN_ESC_PIXELS 2
#define SKIN_ESC_NUMBER 3
#define SKIN_ESC_SHADE 4

/* The three adjustments of SkinH_AttachRes: hue in degrees, saturation and
 * brightness in percent. */
#define SKIN_MAX_HUE 180
#define SKIN_MAX_PERCENT 100

#endif
