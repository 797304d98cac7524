// C_CMONProtocolBase: the abstract base of the CAN protocol interpreters. An interpreter
// turns one CAN message into one piece of protocol-file text; the dispatcher drives it
// through the five virtual operations below, in this slot order.
//
// Rules every interpreter keeps: it reads at most the eight data bytes of a record whatever
// its data length says; a message not of its protocol gives the empty text; numbers follow
// the decimal flag (false: hexadecimal, the form of the protocol file).
//
// Interpreters are not thread-safe; their owner serialises all calls.
#pragma once

#include <cstdint>

#include "Czclstring.h"
#include "Zclexport.h"
#include "Zelcanmsg.h"

namespace ZELCL {
class C_ZCLIniFile;
}

namespace ZELCMONPROTOCOL {

class ZCL_EXPORT C_CMONProtocolBase {
 public:
  C_CMONProtocolBase();

  // The protocol text of a message; empty when the message is not one of this protocol's.
  virtual ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &message) const = 0;
  // The protocol's display name.
  virtual ZELCL::C_ZCLString GetProtocolName() const = 0;
  // Selects decimal (true) or hexadecimal (false) numbers for every later text.
  virtual void SetDecimal(bool decimal);
  // Parameters in the given section of an INI file: 0 on success, negative on failure.
  // The base has no parameters: it touches nothing and returns 0.
  virtual int32_t SaveParamsToIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section);
  virtual int32_t LoadParamsFromIni(ZELCL::C_ZCLIniFile &iniFile, const ZELCL::C_ZCLString &section);
  // Interpreters are freed through base pointers.
  virtual ~C_CMONProtocolBase();

  // Byte-order readers: combine the bytes starting at bytes (2 or 4 of them).
  static uint16_t prv_BytesToWordLowHigh(const uint8_t *bytes);
  static uint16_t prv_BytesToWordHighLow(const uint8_t *bytes);
  static uint32_t prv_BytesToDwordLowHigh(const uint8_t *bytes);
  static uint32_t prv_BytesToDwordHighLow(const uint8_t *bytes);
  // Four bytes little-endian as an unsigned 64-bit value (high half 0).
  static uint64_t prv_BytesToInt64LowHigh(const uint8_t *bytes);

  // Number texts in the form the decimal flag selects:
  //   value: "%d" of the value as signed 32-bit | "%X"
  //   word:  "%05d"                             | " %04X"  (5 characters either way)
  //   byte:  "%03d"                             | " %02X"  (3 characters either way)
  ZELCL::C_ZCLString prv_GetValueDecHex(uint32_t value) const;
  ZELCL::C_ZCLString prv_GetWordAsStringFormat(uint16_t value) const;
  ZELCL::C_ZCLString prv_GetByteAsStringFormat(uint8_t value) const;

 protected:
  bool mq_Decimal;  // true: decimal numbers; false: hexadecimal
};

}  // namespace ZELCMONPROTOCOL
