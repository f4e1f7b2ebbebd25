/* A small DLL image for the loader's tests. Its entry point reports every
   call to the test host; built with PROBE_REFUSE it refuses the attach, with
   PROBE_RUNAWAY it never returns. */
typedef unsigned int skin_u32;

/* The skin host's routines, as the engine image imports them. */
__declspec(dllimport) skin_u32 __stdcall SkinHost_Begin(void);
__declspec(dllimport) skin_u32 __stdcall SkinHost_SetColour(skin_u32 role, skin_u32 rgb);
__declspec(dllimport) skin_u32 __stdcall SkinHost_AppendStyle(const char* text, skin_u32 length);
__declspec(dllimport) skin_u32 __stdcall SkinHost_Commit(void);

__declspec(dllimport) skin_u32 __stdcall TestHost_Note(skin_u32 value);

/* A pointer in initialised data: the loader relocates it. */
static const char* const greeting = "probe";

int __stdcall DllMain(void* module, skin_u32 reason, void* reserved)
{
    (void)module;
    (void)reserved;
#ifdef PROBE_RUNAWAY
    for (;;)
        __asm__ volatile("");
#endif
    TestHost_Note(100 + reason);
#ifdef PROBE_REFUSE
    return reason != 1;
#else
    return 1;
#endif
}

skin_u32 __stdcall Probe_Add(skin_u32 a, skin_u32 b) { return a + b; }

skin_u32 __stdcall Probe_Note(skin_u32 value) { return TestHost_Note(value) + 1; }

/* Reads memory that nothing maps. */
skin_u32 __stdcall Probe_Fault(void)
{
    volatile skin_u32 address = 16;
    return *(volatile skin_u32*)address;
}

skin_u32 __stdcall Probe_Loop(void)
{
    for (;;)
        __asm__ volatile("");
}

skin_u32 __stdcall Probe_Greeting(void) { return (skin_u32)greeting; }

/* Hands its arguments to the skin host as they came: the first integer and
   the second as a colour, the data and the password as style text. */
skin_u32 __stdcall SkinH_AttachRes(const unsigned char* data, skin_u32 size, const char* password, skin_u32 role,
                                   skin_u32 rgb, skin_u32 unused)
{
    (void)unused;
    SkinHost_Begin();
    SkinHost_SetColour(role, rgb);
    SkinHost_AppendStyle((const char*)data, size);
    if (password) {
        skin_u32 n = 0;
        while (password[n])
            ++n;
        SkinHost_AppendStyle(password, n);
    }
    return SkinHost_Commit();
}
