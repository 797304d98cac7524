// C_CMONProtocolPAXOR_EKU: the common base of the PAXOR and the ZORP-IP!/EKU interpreters.
// Both protocols address numbered objects of a device by a 16-bit index and show it in one
// form, "INDEX" and the number; this class builds those texts and carries the PAXOR list
// offset (loaded and saved by the PAXOR interpreter, read by no text). It decodes no
// message itself.
#pragma once

#include <cstdint>
#include <string>

#include "Ccmonprotocolbase.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolPAXOR_EKU : public C_CMONProtocolBase {
 public:
  C_CMONProtocolPAXOR_EKU();
  ~C_CMONProtocolPAXOR_EKU() override;

  // "INDEX %d" or "INDEX %X" of the index by the decimal flag; the flag argument changes
  // nothing.
  ZELCL::C_ZCLString prv_PXOIndexToString(const uint16_t index, bool flag) const;
  // The text unchanged, one blank, then the index text.
  ZELCL::C_ZCLString prv_PXOTextAndIndexToString(const char *text, const uint16_t index) const;

 protected:
  uint16_t mu16_ListOffset;
};

}  // namespace ZELCMONPROTOCOL
