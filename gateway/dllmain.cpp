// The Windows deliverable's DllMain. The C++ runtime linked into the DLL allocates a buffer
// for exceptions when the DLL is loaded (libstdc++'s emergency pool, about 71 KiB in the
// 64-bit build and 18 KiB in the 32-bit one) and never frees it, so every FreeLibrary, as
// `clear qfcdf` or `clear mex` in MATLAB, would leave one behind. When the DLL is freed
// (not when the process ends, when reserved is not null) that buffer is given back;
// nothing else is done at load or unload time.
#include <windows.h>

namespace __gnu_cxx {
void __freeres() noexcept;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        __gnu_cxx::__freeres();
    }
    return TRUE;
}
