/*
 * Holds what all interpreters share: the decimal flag and its setter, INI hooks that touch nothing
 * and report 0, byte-order readers over raw data bytes, and number texts that the format helpers
 * build in the form the flag selects.
 */
#include "Ccmonprotocolbase.h"

#include "Ccmonformat.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

C_CMONProtocolBase::C_CMONProtocolBase() : mq_Decimal(false) {}

C_CMONProtocolBase::~C_CMONProtocolBase() = default;

void C_CMONProtocolBase::SetDecimal(bool decimal) { mq_Decimal = decimal; }

int32_t C_CMONProtocolBase::SaveParamsToIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) { return 0; }

int32_t C_CMONProtocolBase::LoadParamsFromIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) { return 0; }

uint16_t C_CMONProtocolBase::prv_BytesToWordLowHigh(const uint8_t *bytes) {
  return static_cast<uint16_t>(fmt::LittleEndian(bytes, 2));
}

uint16_t C_CMONProtocolBase::prv_BytesToWordHighLow(const uint8_t *bytes) {
  // Big-endian: the bytes 0x12, 0x34 give 0x1234, where the low-high reader gives 0x3412.
  return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

uint32_t C_CMONProtocolBase::prv_BytesToDwordLowHigh(const uint8_t *bytes) { return fmt::LittleEndian(bytes, 4); }

uint32_t C_CMONProtocolBase::prv_BytesToDwordHighLow(const uint8_t *bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

// Goes through the 32-bit reader, so bytes 4 to 7 are never read.
uint64_t C_CMONProtocolBase::prv_BytesToInt64LowHigh(const uint8_t *bytes) { return prv_BytesToDwordLowHigh(bytes); }

C_ZCLString C_CMONProtocolBase::prv_GetValueDecHex(uint32_t value) const {
  C_ZCLString text;
  // Example: 255 gives "FF" in hexadecimal; in decimal, 0xFFFFFFFF gives "-1", as the value is
  // read as signed.
  fmt::AppendValue(text.AsStdString(), mq_Decimal, value);
  return text;
}

C_ZCLString C_CMONProtocolBase::prv_GetWordAsStringFormat(uint16_t value) const {
  C_ZCLString text;
  fmt::AppendWord(text.AsStdString(), mq_Decimal, value);
  return text;
}

C_ZCLString C_CMONProtocolBase::prv_GetByteAsStringFormat(uint8_t value) const {
  C_ZCLString text;
  fmt::AppendByte(text.AsStdString(), mq_Decimal, value);
  return text;
}

}  // namespace ZELCMONPROTOCOL
