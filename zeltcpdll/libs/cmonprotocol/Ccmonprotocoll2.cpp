/*
 * Formats any frame as its identifier, extended and remote marks, DLC and data bytes, in decimal
 * or hexadecimal according to mq_Decimal. In hexadecimal, short frames are padded so every line
 * has the same width.
 */
#include "Ccmonprotocoll2.h"

#include <string>

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

C_CMONProtocolL2::C_CMONProtocolL2() = default;

C_CMONProtocolL2::~C_CMONProtocolL2() = default;

C_ZCLString C_CMONProtocolL2::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  // Caps the number of bytes shown at 8, while the DLC itself is still printed unchanged below.
  const unsigned count = message.u8_DLC < 8U ? message.u8_DLC : 8U;
  C_ZCLString text;
  std::string &s = text.AsStdString();
  s.reserve(48);
  if (mq_Decimal) {
    fmt::AppendDec(s, static_cast<int32_t>(message.u32_ID), 8, false);
  } else {
    fmt::AppendHex(s, message.u32_ID, 8);
  }
  s.push_back(message.u8_XTD == 1 ? 'x' : ' ');
  s.push_back(message.u8_RTR == 1 ? 'r' : ' ');
  s.push_back(' ');
  fmt::AppendDec(s, message.u8_DLC, 0, false);
  s.push_back(' ');
  for (unsigned i = 0; i < count; ++i) {
    if (mq_Decimal) {
      fmt::AppendDec(s, message.au8_Data[i], 3, false);
    } else {
      s.push_back(' ');
      fmt::AppendHex(s, message.au8_Data[i], 2);
    }
    s.push_back(' ');
  }
  if (!mq_Decimal) {
    // Each missing byte would have taken four characters, so a DLC of 5 adds 12 blanks.
    s.append(4U * (8U - count), ' ');
  }
  return text;
}

C_ZCLString C_CMONProtocolL2::GetProtocolName() const { return C_ZCLString("CAN Layer 2"); }

}  // namespace ZELCMONPROTOCOL
