// Ties of the glue layer to the user interface and the logged-on user: the report of a
// failed internal check, the user name, one step of the message pump and the host
// program's string resources.
#pragma once

#include <cstdint>

#include "Czclstring.h"
#include "Zclexport.h"

namespace ZELTGL {

// Shows "Extremely nasty error\n (assertion in module ..., function ..., line ...) !" in a
// modal box captioned "Error" and returns when it is closed.
ZCL_EXPORT void TGL_ReportAssertion(const char *module, const char *function, long line);
// The logged-on user's name, or "?????" and false.
ZCL_EXPORT bool TGL_GetSystemUserName(ZELCL::C_ZCLString &name);
// Handles at most one pending window message of the calling thread, without waiting; a
// quit message is posted again, so the thread's own message loop still ends.
ZCL_EXPORT void TGL_HandleSystemMessages();
// The host program's string resource (at most 1023 characters), or
// "TGL_LoadStr: string <identifier> could not be loaded !".
ZCL_EXPORT ZELCL::C_ZCLString TGL_LoadStr(std::uint16_t identifier);

}  // namespace ZELTGL
