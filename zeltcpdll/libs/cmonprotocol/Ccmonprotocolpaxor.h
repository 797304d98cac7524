// C_CMONProtocolPAXOR: texts of the PAXOR service protocol ("ZEL PAXOR").
// PAXOR runs on the 512 identifiers from a configurable base identifier (default 0x600).
// Bit 0 of the identifier tells a request (0) from a response (1); bits 1 to 8 are the
// node, taken from the identifier itself. A request carries a second node in D0 and the
// service in D1; a response carries the service in D0. Bit 7 of the service byte is the
// error flag. Frames of segmented transfers are shown one by one; nothing is remembered.
//
// An identifier outside the window, or a response of a service not listed, gives the
// empty text. Fields beyond a row's minimum data length are still read from the record,
// which always holds eight data bytes.
//
// Parameters, keys of the driver's INI section: PP_PXO_BASE_ID (the base identifier) and
// PP_PXO_LIST_OFFSET (the list offset).
#pragma once

#include <cstdint>

#include "Ccmonprotocolpaxoreku.h"

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolPAXOR : public C_CMONProtocolPAXOR_EKU {
 public:
  C_CMONProtocolPAXOR();
  ~C_CMONProtocolPAXOR() override;

  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const override;
  ZELCL::C_ZCLString GetProtocolName() const override;
  // Save returns 0, or -7 when the INI object throws (what was written before stays);
  // Load returns 0 and lets an exception of the INI object pass. A missing key keeps the
  // value held before; the base identifier takes the low 16 bits of the value read.
  int32_t SaveParamsToIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section) override;
  int32_t LoadParamsFromIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section) override;

  uint16_t GetBaseID();
  void SetBaseID(const uint16_t baseID);

  // One blank, the text, two blanks, the index text, "  ERROR " and the error code; the
  // flag changes nothing.
  ZELCL::C_ZCLString prv_PXOIndexAndErrorToString(const char *text, const uint16_t index, const uint16_t error,
                                                  const bool flag) const;
  // "%s %d" or "%s %X" of the text and the value.
  ZELCL::C_ZCLString prv_PXOTextAndValueToString(const char *text, const uint32_t value) const;

 private:
  uint16_t mu16_BaseID;
};

}  // namespace ZELCMONPROTOCOL
