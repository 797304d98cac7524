// C_CMONProtocolCANopen: names the communication objects of the CANopen predefined connection
// set by their identifier (the extended flag is not examined):
//   0x701-0x77F heartbeat / node guarding   0x000 NMT   0x080 SYNC   0x081-0x0FF EMCY
//   0x581-0x5FF SDO server to client        0x600-0x67F SDO client to server
// Every other message (PDOs, TIME, SDO block transfers ...) gives the empty text.
#pragma once

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolCANopen : public C_CMONProtocolBase {
 public:
  C_CMONProtocolCANopen();
  ~C_CMONProtocolCANopen() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
};

}  // namespace ZELCMONPROTOCOL
