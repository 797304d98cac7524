// C_CMONProtocolL2: the raw CAN frame as text ("CAN Layer 2"); never empty, so the dispatcher
// also uses it for every message the selected interpreter does not recognise.
//
//   hexadecimal: "%08X%c%c %d " then " %02X " per data byte, four blanks per missing byte
//   decimal:     "%8d%c%c %d "  then "%3d " per data byte, no filler
// The marks are x (extended flag 1) and r (remote flag 1), else blanks. A data length above
// 8 is shown as it is, followed by the eight data bytes of the record.
#pragma once

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolL2 : public C_CMONProtocolBase {
 public:
  C_CMONProtocolL2();
  ~C_CMONProtocolL2() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
};

}  // namespace ZELCMONPROTOCOL
