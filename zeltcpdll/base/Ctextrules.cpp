/*
 * Trims blank and control bytes from both ends of a text, and turns control bytes into dots, with
 * the byte rules of the header.
 */
#include "base/Ctextrules.h"

std::string ZELTEXTRULES::TrimBlankAndControl(const std::string &orc_Text) {
  std::size_t un_Begin = 0U;
  std::size_t un_End = orc_Text.size();
  TrimRange(orc_Text.data(), un_Begin, un_End, IsBlankOrControl);
  return orc_Text.substr(un_Begin, un_End - un_Begin);
}

std::string ZELTEXTRULES::ReplaceControlCharacters(std::string oc_Text) {
  for (char &rcn_Char : oc_Text) {
    if (IsControlByte(rcn_Char)) {
      rcn_Char = '.';
    }
  }
  return oc_Text;
}
