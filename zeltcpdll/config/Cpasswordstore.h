// The gateway password as it is kept in zeltcp.ini.
// Windows: protected for the machine (DPAPI, machine scope, so that every user of the machine
// can read a shared INI file), stored as "DPAPI:" followed by the protected bytes in hex.
// Linux: no protection store; the value is kept as it is.
// A value without the mark is a plain password, as earlier versions wrote it.
#pragma once

#include <string>

namespace ZELPASSWORD {

extern const char *const hpcn_PROTECTED_MARK;  // "DPAPI:"

// The text to store for a password.
std::string ProtectPassword(const std::string &orc_Plain);
// The password of a stored text; false when a marked value cannot be unprotected here.
bool UnprotectPassword(const std::string &orc_Stored, std::string &orc_Plain);

}  // namespace ZELPASSWORD
