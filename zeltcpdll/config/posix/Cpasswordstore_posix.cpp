#include "config/Cpasswordstore.h"

namespace ZELPASSWORD {

const char *const hpcn_PROTECTED_MARK = "DPAPI:";

std::string ProtectPassword(const std::string &orc_Plain) { return orc_Plain; }

bool UnprotectPassword(const std::string &orc_Stored, std::string &orc_Plain) {
  if (orc_Stored.rfind(hpcn_PROTECTED_MARK, 0) == 0U) {
    return false;  // protected on Windows; cannot be read here
  }
  orc_Plain = orc_Stored;
  return true;
}

}  // namespace ZELPASSWORD
