// Calling convention of the CAN-DLL exports and of the vendor library's entry points: the
// standard Windows convention (the callee removes the arguments). Natively it is the default.
#pragma once

#if defined(_WIN32)
#define ZELCPC_STDCALL __stdcall
#else
#define ZELCPC_STDCALL
#endif
