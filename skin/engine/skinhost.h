/* The routines of the host module "skinhost.dll", as the engine calls them.
   Every argument is 32 bits wide; a pointer is an address the host reads
   back from the engine's memory. */
#ifndef PELIZO_SKINHOST_H
#define PELIZO_SKINHOST_H

typedef unsigned int skin_u32;

#define SKINHOST_API __declspec(dllimport) skin_u32 __stdcall

SKINHOST_API SkinHost_Begin(void);
SKINHOST_API SkinHost_SetColour(skin_u32 role, skin_u32 rgb);
SKINHOST_API SkinHost_AppendStyle(const char* text, skin_u32 length);
SKINHOST_API SkinHost_Commit(void);

#endif
