// Rules for text that comes from the bus or a peer before it is read, written or shown.
//
// What counts as a blank differs by who reads the text; each rule is named here:
// - the gateway conversation: IsBlankOrControl, every byte up to 0x20 and DEL (0x7F);
// - the Lumesh answers: IsBlankOrC0Control, every byte up to 0x20; DEL is text there;
// - the class library's C_ZCLString::Trim (exported, kept as it is): only " \t\n\v\f\r"; every
//   other control byte and DEL are text;
// - zelplat's INI profile reader trims only ' ' and '\t'.
#pragma once

#include <cstddef>
#include <string>

namespace ZELTEXTRULES {
// A byte below 0x20, or DEL.
constexpr bool IsControlByte(const char ocn_Char) {
  const unsigned char u8_Char = static_cast<unsigned char>(ocn_Char);
  return (u8_Char < 0x20U) || (u8_Char == 0x7FU);
}

// A blank or a control character: a byte up to 0x20, or DEL.
constexpr bool IsBlankOrControl(const char ocn_Char) {
  return (static_cast<unsigned char>(ocn_Char) == 0x20U) || IsControlByte(ocn_Char);
}

// A blank or a control character below 0x20: a byte up to 0x20 (unlike IsBlankOrControl, DEL
// is none).
constexpr bool IsBlankOrC0Control(const char ocn_Char) { return static_cast<unsigned char>(ocn_Char) <= 0x20U; }

// One of the rules above.
using PR_ByteRule = bool (*)(char);

// Narrows [orun_Begin, orun_End) of opcn_Text past the bytes opr_IsTrimmed takes at both ends.
inline void TrimRange(const char *const opcn_Text, std::size_t &orun_Begin, std::size_t &orun_End,
                      const PR_ByteRule opr_IsTrimmed) {
  while ((orun_Begin < orun_End) && opr_IsTrimmed(opcn_Text[orun_Begin])) {
    ++orun_Begin;
  }
  while ((orun_End > orun_Begin) && opr_IsTrimmed(opcn_Text[orun_End - 1U])) {
    --orun_End;
  }
}

// The text without blanks and control characters (IsBlankOrControl) at both ends.
std::string TrimBlankAndControl(const std::string &orc_Text);

// The text with each control byte (IsControlByte) made '.', so that such text cannot end, forge
// or cut a line of the protocol file or a line of a control.
std::string ReplaceControlCharacters(std::string oc_Text);
}  // namespace ZELTEXTRULES
