// Marks the members that zeltcp exports: the class library, the glue layer and the
// protocol interpreters. dllexport in the Windows builds, default visibility on Linux.
#pragma once

#if defined(_WIN32)
#define ZCL_EXPORT __declspec(dllexport)
#else
#define ZCL_EXPORT __attribute__((visibility("default")))
#endif

// printf-style format checking.
#if defined(__MINGW32__)
#define ZCL_PRINTF(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#elif defined(__GNUC__)
#define ZCL_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define ZCL_PRINTF(fmt, args)
#endif
