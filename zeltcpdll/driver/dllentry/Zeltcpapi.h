// Calling convention and visibility of the exported CAN-DLL functions: the standard Windows
// convention (the callee removes the arguments), names undecorated through zeltcp.def;
// default visibility in the Linux build.
#pragma once

#if defined(_WIN32)
#define ZELTCP_API extern "C"
#define ZELTCP_CALL __stdcall
#else
#define ZELTCP_API extern "C" __attribute__((visibility("default")))
#define ZELTCP_CALL
#endif
