#include "base/Ctextrules.h"

std::string ZELTEXTRULES::ReplaceControlCharacters(std::string oc_Text) {
  for (char &rcn_Char : oc_Text) {
    const unsigned char u8_Char = static_cast<unsigned char>(rcn_Char);
    if ((u8_Char < 0x20U) || (u8_Char == 0x7FU)) {
      rcn_Char = '.';
    }
  }
  return oc_Text;
}
