// C_CMONProtocolQVB: the QVB flash loader ("ZEL Flashloader"). Requests travel on the send
// identifier (default 0x51), the nodes' responses on the send identifier + 1 (wrapping at
// 2^32). D0 is the node, D1 the service, D2 the sub-service of the services 0x20, 0x30,
// 0x40 and 0x50 (requests) or the error code of an error response (D1 = 0xFF).
//
// A message on another identifier, or a service, sub-service or data length that the
// protocol does not list, gives the empty text. Extended and remote flags are not examined.
//
// Texts that carry message bytes as characters: the company ID of node_compid (raw forms are
// copied unchecked) and the version characters of the get_version_number response; either
// may hold control bytes.
//
// Parameter: the send identifier, key PP_QVB_SEND_ID of the driver's INI section.
#pragma once

#include <cstdint>

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolQVB : public C_CMONProtocolBase {
 public:
  C_CMONProtocolQVB();
  ~C_CMONProtocolQVB() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
  // PP_QVB_SEND_ID: Save returns 0, or -7 when the INI object throws; Load returns 0 and
  // lets an exception of the INI object pass (the send identifier then stays as it was).
  int32_t SaveParamsToIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section) override;
  int32_t LoadParamsFromIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section) override;

  uint32_t GetSendID() const;
  void SetSendID(const uint32_t sendID);

 private:
  uint32_t mu32_SendID;
};

}  // namespace ZELCMONPROTOCOL
