/* The skin engine. SkinH_AttachRes takes the skin bytes, their count, an
   optional password and three integers, and applies the skin through the
   host module; it answers 1 when the skin was applied, 0 when refused. */
#include "skinhost.h"

int __stdcall DllMain(void* module, skin_u32 reason, void* reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}

skin_u32 __stdcall SkinH_AttachRes(const unsigned char* data, skin_u32 size, const char* password, skin_u32 first,
                                   skin_u32 second, skin_u32 third)
{
    (void)password;
    (void)first;
    (void)second;
    (void)third;
    if (!data || size < 4 || data[0] != 'P' || data[1] != 'S' || data[2] != 'K' || data[3] != 'N')
        return 0;
    SkinHost_Begin();
    return SkinHost_Commit();
}
