// C_CMONProtocolZELFF: the ZEL FF request/response protocol on identifiers 0x480 to 0x5C4
// (node = (identifier - 0x480) / 2; odd: request to the node, even: response from it).
// Byte 0: service (bits 0-3) and last-frame flag (bit 7); byte 1: block number (the handle
// for RESPONSE_READY); bytes 2-7: service data. Other identifiers give the empty text.
#pragma once

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolZELFF : public C_CMONProtocolBase {
 public:
  C_CMONProtocolZELFF();
  ~C_CMONProtocolZELFF() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
};

}  // namespace ZELCMONPROTOCOL
