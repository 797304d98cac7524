/*
 * Joins the glue layer to the platform layer: each function makes one call into zelplat and turns
 * its result into C_ZCLString form or into a fixed fallback text.
 */
#include "Tglutils.h"

#include <string>

#include "zelplat/msgbox.h"
#include "zelplat/msgpump.h"
#include "zelplat/sysinfo.h"

using ZELCL::C_ZCLString;

namespace ZELTGL {

void TGL_ReportAssertion(const char *module, const char *function, long line) {
  C_ZCLString text;
  // sic: the text is kept as written; peers, protocol-file readers or tests compare it
  text.printf("Extremely nasty error\n (assertion in module %s, function %s, line %ld) !",
              module != nullptr ? module : "", function != nullptr ? function : "", line);
  zelplat::ShowMessageBox(text.c_str(), "Error", zelplat::kMbOk);
}

bool TGL_GetSystemUserName(C_ZCLString &name) {
  std::string user;
  if (!zelplat::QueryUserName(user)) {
    // The placeholder is set even on failure, so a caller that ignores the result still has a
    // printable name.
    name = "?????";
    return false;
  }
  name = user.c_str();
  return true;
}

void TGL_HandleSystemMessages() { zelplat::HandleOneThreadMessage(); }

C_ZCLString TGL_LoadStr(std::uint16_t identifier) {
  char buffer[1024];
  const int length = zelplat::LoadProcessString(identifier, buffer, static_cast<int>(sizeof(buffer)));
  // A length of zero also counts as failure, so an empty resource string yields the failure text.
  if (length <= 0) {
    C_ZCLString failure;
    failure.printf("TGL_LoadStr: string %u could not be loaded !", static_cast<unsigned>(identifier));
    return failure;
  }
  return C_ZCLString(buffer, static_cast<unsigned int>(length));
}

}  // namespace ZELTGL
