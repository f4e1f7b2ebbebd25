/* The routines of "skinhost.dll" as the engine calls them, and the engine's
 * own export. In the 32-bit image they are stdcall imports and exports; the
 * same source also compiles natively, where they are plain C functions. */
#ifndef PELIZO_SKINHOST_H
#define PELIZO_SKINHOST_H

#if defined(_WIN32) && defined(__i386__)
#define SKIN_CALL __stdcall
#define SKIN_IMPORT __declspec(dllimport)
#define SKIN_EXPORT __declspec(dllexport)
#else
#define SKIN_CALL
#define SKIN_IMPORT
#define SKIN_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

SKIN_IMPORT unsigned SKIN_CALL SkinHost_Begin(void);
SKIN_IMPORT unsigned SKIN_CALL SkinHost_SetColour(unsigned role, unsigned rgb);
SKIN_IMPORT unsigned SKIN_CALL SkinHost_AppendStyle(const char* text, unsigned length);
SKIN_IMPORT unsigned SKIN_CALL SkinHost_Commit(void);

/* Checks and decodes the compiled skin, then applies it through the host.
 * 1 when applied; 0 for data it refuses (nothing is handed to the host then).
 * hue: -180..180 degrees; saturation, brightness: -100..100 percent. */
SKIN_EXPORT int SKIN_CALL SkinH_AttachRes(const void* data, unsigned size, const char* password, int hue,
                                          int saturation, int brightness);

#ifdef __cplusplus
}
#endif

#endif
