// C_CMONProtocolGD: the QX generic-driver protocol on identifiers 0x600 to 0x6FF.
//   identifier bits 4-7 / 0-3: sender's address numbers
//   byte 0: receiver's address numbers (0xFF: all)
//   bytes 1, 2: index (15 bits), byte 2 bit 7: request (set) or response
//   byte 3: service; bytes 4-7: service data
// Every message in the range gets a text (an undefined service is listed byte by byte),
// but block transfers with an undefined sub-code; other identifiers give the empty text.
#pragma once

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolGD : public C_CMONProtocolBase {
 public:
  C_CMONProtocolGD();
  ~C_CMONProtocolGD() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
};

}  // namespace ZELCMONPROTOCOL
