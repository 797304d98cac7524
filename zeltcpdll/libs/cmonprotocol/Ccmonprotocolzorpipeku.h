// C_CMONProtocolZORP_IP_EKU: texts of a device family that speaks two protocols on one bus
// ("ZEL ZORP-IP!/EKU"): the ZORP-IP! transport on 29-bit identifiers, which keeps most of
// its transport fields in the identifier, and the EKU service protocol on the 11-bit
// identifiers 0x50 to 0x150. The extended flag of the message chooses the decoder.
//
// ZORP-IP! identifier: bits 23-28 node, bit 22 direction (0 request), bits 19-20 frame type
// (single, first, consecutive, error frame), bits 16-18 size - 1 / block counter / upper
// size bits, bits 8-15 and 0-7 payload bytes, lower size bits or the transport error.
// EKU: odd identifier request, even response; D0 = 0xFD marks the message, D1 the service
// (a response's bit 7: error flag).
//
// Frames of segmented transfers are shown one by one; nothing is remembered. No parameters.
#pragma once

#include <cstdint>

#include "Ccmonprotocolpaxoreku.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolZORP_IP_EKU : public C_CMONProtocolPAXOR_EKU {
 public:
  C_CMONProtocolZORP_IP_EKU();
  ~C_CMONProtocolZORP_IP_EKU() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;

  // ZORP-IP! transport text of a 29-bit message; empty for a remote frame.
  ZELCL::C_ZCLString prv_MessageToStringZORP_IP(const T_ZELCAN_Msg_RX &message) const;
  // Application text of a payload: P0, P1, then P2 and the bytes after it; the size counts
  // P0 and P1 (no byte from P(size) on is read). request: the direction.
  ZELCL::C_ZCLString prv_ZORPIPGetApplData(const uint8_t p0, const uint8_t p1, const uint8_t *payload,
                                           const uint8_t size, const bool request) const;
  ZELCL::C_ZCLString prv_ZORPIPGetAccessType(const uint8_t type) const;
  ZELCL::C_ZCLString prv_ZORPIPGetAppErrorFromCode(const uint8_t code) const;
  ZELCL::C_ZCLString prv_ZORPIPGetTPErrorFromCode(const uint8_t code) const;

  // EKU text of an 11-bit message; empty when it is not an EKU message.
  ZELCL::C_ZCLString prv_MessageToStringEKU(const T_ZELCAN_Msg_RX &message) const;
  ZELCL::C_ZCLString prv_EKUGetErrorFromCode(const uint16_t code) const;
  ZELCL::C_ZCLString prv_EKUServiceIndexToString(const uint16_t index) const;
};

}  // namespace ZELCMONPROTOCOL
