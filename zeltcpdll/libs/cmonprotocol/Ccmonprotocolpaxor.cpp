/*
 * Decodes PAXOR frames on the 512 identifiers starting at a configurable base. An even identifier
 * is a request and an odd one a response; identifier >> 1 gives the sender's number.
 * MessageToString writes this header and passes the data bytes to AppendRequest or AppendResponse.
 * Those switch on the service code and check each service's minimum data length through a local
 * shortOf before reading further bytes. All numbers go through one fmt::C_Text, so mq_Decimal
 * picks decimal or hexadecimal throughout. SaveParamsToIni and LoadParamsFromIni keep the base
 * identifier and list offset in an ini section.
 */
#include "Ccmonprotocolpaxor.h"

#include <cstdio>
#include <string>

#include "Ccmonformat.h"
#include "Czclinifile.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {
namespace {

const char kDlcError[] = "   (*DLC Error*)";

// Hysteresis percentage of a 7-bit raw value, as FloatToStr writes it ("%f").
void AppendPercentage(std::string &s, uint32_t raw) {
  // Raw values below 30 are tenths of a percent; the rest are whole percent offset by 27. So raw
  // 25 gives 2.5, raw 50 gives 23 and raw 127 gives 100.
  const double percent = raw < 30 ? static_cast<double>(raw) * 0.1 : static_cast<double>(raw) - 27.0;
  char buffer[32];
  // A failed snprintf returns a negative count, in which case nothing is appended.
  const int n = std::snprintf(buffer, sizeof buffer, "%f", percent);
  s.append(buffer, n > 0 ? static_cast<size_t>(n) : 0U);
}

// "%d" or "%02X" of a byte: the segment frames' data lists.
void AppendPlainByte(fmt::C_Text &t, uint8_t value) {
  if (t.decimal) {
    t.Value(value);
  } else {
    fmt::AppendHex(t.s, value, 2);
  }
}

// A 32-bit value as an unsigned decimal number.
void AppendUnsigned(std::string &s, uint32_t value) {
  // Ten characters hold the largest 32-bit value, 4294967295.
  char buffer[10];
  unsigned n = 0;
  // Digits are produced least significant first and then pushed in reverse. The do-while still
  // writes a single 0 when the value is zero.
  do {
    buffer[n++] = static_cast<char>('0' + value % 10U);
    value /= 10U;
  } while (value != 0);
  while (n > 0) {
    s.push_back(buffer[--n]);
  }
}

// Only reached for the memory services listed in AppendRequest, so the default stands for 0x2B
// alone.
const char *RequestMemoryName(uint8_t service) {
  switch (service) {
    case 0x20: return " READ EEPROM REQ";
    case 0x21: return " READ FLASH EEPROM REQ";
    case 0x22: return " READ SRAM REQ";
    case 0x23: return " READ EPROM REQ";
    case 0x26: return " WRITE EEPROM REQ";
    case 0x27: return " WRITE EEPROM HS REQ";
    case 0x28: return " WRITE FLASH EEPROM REQ";
    case 0x29: return " WRITE FLASH EEPROM HS REQ";
    case 0x2A: return " WRITE SRAM REQ";
    default: return " WRITE SRAM HS REQ";
  }
}

// Likewise reached only for the listed response services, so the default covers 0x2B.
const char *ResponseMemoryName(uint8_t service) {
  switch (service) {
    case 0x20: return " READ EEPROM RES";
    case 0x21: return " READ FLASH EEPROM RES";
    case 0x22: return " READ SRAM RES";
    case 0x23: return " READ EPROM RES";
    case 0x27: return " WRITE EEPROM HS RES";
    case 0x29: return " WRITE FLASH EEPROM HS RES";
    default: return " WRITE SRAM HS RES";
  }
}

// Request text after the header; dlc is at least 2.
void AppendRequest(fmt::C_Text &t, const uint8_t *d, uint8_t dlc) {
  // Byte 0, the receiver, is already written by the caller. Byte 1 holds the service in bits 0-6
  // and an error flag in bit 7; bytes 2-3 hold the index.
  const uint8_t service = d[1] & 0x7FU;
  const bool error = (d[1] & 0x80U) != 0;
  const uint16_t index = static_cast<uint16_t>(fmt::LittleEndian(&d[2], 2));
  // Below the minimum data length only the row's error text is shown.
  const auto shortOf = [&](unsigned minimum, const char *errorText) {
    if (dlc < minimum) {
      t.Text(errorText);
      return true;
    }
    return false;
  };

  // Each case checks its own minimum before reading past the header. SRR and AIR need 4 bytes,
  // TCRR needs 6, and ECRR, IMM and LOGON need all 8.
  switch (service) {
    case 0x01:
      if (!shortOf(4, " SRR REQ  (*DLC Error*)")) {
        t.TextAndIndex(" SRR REQ ", index);
      }
      break;
    case 0x02:
      if (!shortOf(8, " ECRR SEG   (*DLC Error*)")) {
        // Bits 14-15 of the hysteresis word select the base, and bits 7-13 and 0-6 hold the upper
        // and lower hysteresis. For example, 0x4A19 gives UHYST raw 20 (2.0), LHYST raw 25 (2.5)
        // and HBASE 10000.
        static const uint32_t kHysteresisBase[4] = {100U, 10000U, 1000000U, 100000000U};
        const uint32_t hysteresis = fmt::LittleEndian(&d[6], 2);
        t.Text(" ECRR REQ  ").Index(index).Text("  MAXTIME ").Value(fmt::LittleEndian(&d[4], 2)).Text("ms ");
        t.Text(" UHYST ");
        AppendPercentage(t.s, (hysteresis >> 7) & 0x7FU);
        t.Text("%").Text(" LHYST ");
        AppendPercentage(t.s, hysteresis & 0x7FU);
        t.Text("%").Text(" HBASE ").Value(kHysteresisBase[(hysteresis >> 14) & 3U]);
      }
      break;
    case 0x03:
      if (!shortOf(6, " TCRR SEG   (*DLC Error*)")) {
        t.Text(" TCRR REQ  ").Index(index).Text("  TIME ").Value(fmt::LittleEndian(&d[4], 2)).Text("ms");
      }
      break;
    case 0x04:
      if (!shortOf(6, " TCRR TS SEG   (*DLC Error*)")) {
        t.Text(" TCRR TS REQ  ").Index(index).Text("  TIME ").Value(fmt::LittleEndian(&d[4], 2)).Text("ms");
      }
      break;
    case 0x0A:
      if (!shortOf(4, " AIR REQ   (*DLC Error*)")) {
        t.TextAndIndex(" AIR REQ  ", index);
      }
      break;
    case 0x0B:
      if (!shortOf(4, " AIR HS REQ   (*DLC Error*)")) {
        t.TextAndIndex(" AIR HS REQ  ", index);
      }
      break;
    case 0x0C: t.Text(" AAR REQ"); break;
    case 0x0D: t.Text(" AAR HS REQ"); break;
    case 0x0E:
      if (!shortOf(8, " IMM REQ   (*DLC Error*)")) {
        t.Text(" IMM REQ  ").Index(index).Text("  VALUE ").Value(fmt::LittleEndian(&d[4], 4));
      }
      break;
    case 0x0F:
      if (!shortOf(8, " IMM HS REQ   (*DLC Error*)")) {
        t.Text(" IMM HS REQ  ").Index(index).Text("  VALUE ").Value(fmt::LittleEndian(&d[4], 4));
      }
      break;
    case 0x11:
      if (!shortOf(8, " LOGON HS REQ   (*DLC Error*)")) {
        // The index field carries the CRC in this service.
        t.Text(" LOGON HS REQ  CRC ").Value(index).Text("  VER ").Value(fmt::LittleEndian(&d[4], 2));
        t.Text("  NUM ").Value(fmt::LittleEndian(&d[6], 2));
      }
      break;
    case 0x15: t.Text(" LOGOFF HS REQ"); break;
    case 0x16:
      if (!shortOf(4, " ServiceRead REQ  (*DLC Error*)")) {
        t.TextAndValue(" ServiceRead REQ  INDEX ", index);
      }
      break;
    case 0x17:
      if (!shortOf(8, " ServiceWrite REQ  (*DLC Error*)")) {
        t.TextAndValue(" ServiceWrite REQ  INDEX ", index).Text("  VALUE ").Value(fmt::LittleEndian(&d[4], 4));
      }
      break;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29:
    case 0x2A:
    case 0x2B:
      // The name is written before the length check, so a short frame still shows which memory
      // service it was.
      t.Text(RequestMemoryName(service));
      if (!shortOf(6, kDlcError)) {
        // Memory services reuse byte 2 as the access width (0 means word, anything else byte) and
        // bytes 3-5 as a 24-bit address instead of the index.
        t.Text(d[2] == 0 ? " WORD " : " BYTE ").Text(" ADD: ").Value(fmt::LittleEndian(&d[3], 3));
        // Only the write services, 0x26 and above, carry a value in bytes 6-7.
        if (service >= 0x26) {
          t.Text("  VAL: ").Value(fmt::LittleEndian(&d[6], 2));
        }
      }
      break;
    case 0x2E:
      if (!shortOf(4, " UPDATE TASK REQ   (*DLC Error*)")) {
        t.TextAndValue(" UPDATE TASK REQ  INDEX", index);
      }
      break;
    case 0x2F:
      if (!shortOf(4, " UPDATE TASK HS REQ   (*DLC Error*)")) {
        t.TextAndValue(" UPDATE TASK HS REQ  INDEX", index);
      }
      break;
    case 0x40:
      if (!shortOf(8, " IMM SEG FF REQ   (*DLC Error*)")) {
        // The two number forms differ in their blanks.
        t.Text(" IMM SEG FF REQ  ").Index(index);
        t.Text(t.decimal ? " NUM " : "  NUM ").Value(fmt::LittleEndian(&d[4], 3));
        t.Text(t.decimal ? " PAR " : "  PAR ").Value(d[7]);
      }
      break;
    case 0x41:
      if (!shortOf(8, " IMM SEG CF REQ   (*DLC Error*)")) {
        if (error) {
          t.Text(" IMM SEG CF REQ  BLK ").Value(d[2]).Text("  ERROR ").Value(fmt::LittleEndian(&d[4], 2));
        } else {
          // "%d" or "%02X" of D2, then of D3 to D7.
          t.Text(" IMM SEG CF REQ  BLK ");
          // The separator after each byte depends on its position: after byte 2 it opens the data
          // list, after byte 7 it closes it, and in between it is a comma.
          for (unsigned i = 2; i < 8; ++i) {
            AppendPlainByte(t, d[i]);
            t.Text(i == 2 ? "  DATA [" : (i == 7 ? "]" : ","));
          }
        }
      }
      break;
    case 0x42:
      if (!shortOf(7, " SRR SEG FC REQ  (*DLC Error*)")) {
        if (error) {
          // With the error flag set, bytes 4-5 hold an error code in place of the block size,
          // interval and parameter.
          t.IndexAndError("SRR SEG FC REQ", index, static_cast<uint16_t>(fmt::LittleEndian(&d[4], 2)));
        } else {
          t.Text(" SRR SEG FC REQ  ").Index(index).Text("  BS ").Value(d[4]).Text("  MI ").Value(d[5]).Text("ms");
          t.Text("  PAR ").Value(d[6]);
        }
      }
      break;
    // An unlisted request service still produces a text, whereas an unlisted response service
    // empties it.
    default: t.Text("???"); break;
  }
}

// Response text after the header; dlc is at least 2. False: a service not listed.
bool AppendResponse(fmt::C_Text &t, const uint8_t *d, uint8_t dlc) {
  // Responses carry no receiver byte. Byte 0 holds the service and error flag, bytes 1-2 the
  // index, and bytes 3-4 the error code when the flag is set.
  const uint8_t service = d[0] & 0x7FU;
  const bool error = (d[0] & 0x80U) != 0;
  const uint16_t index = static_cast<uint16_t>(fmt::LittleEndian(&d[1], 2));
  const uint16_t errorCode = static_cast<uint16_t>(fmt::LittleEndian(&d[3], 2));
  const auto shortOf = [&](unsigned minimum, const char *errorText) {
    if (dlc < minimum) {
      t.Text(errorText);
      return true;
    }
    return false;
  };

  switch (service) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x16: {
      const char *const name = service == 0x01   ? "SRR RES"
                               : service == 0x02 ? "ECRR RES"
                               : service == 0x03 ? "TCRR RES"
                                                 : "ServiceRead RES";
      // These four services share one layout, which needs seven bytes because the 32-bit value
      // sits in bytes 3 to 6.
      if (dlc < 7) {
        t.Text(" ").Text(name).Text(kDlcError);
      } else if (error) {
        t.IndexAndError(name, index, errorCode);
      } else {
        t.Text(" ").Text(name).Text("  ").Index(index).Text("  VALUE: ");
        // Decimal: unsigned, so that values from 2^31 up stay positive.
        const uint32_t value = fmt::LittleEndian(&d[3], 4);
        if (t.decimal) {
          AppendUnsigned(t.s, value);
        } else {
          t.Value(value);
        }
      }
      break;
    }
    case 0x04:
      if (!shortOf(8, " TCRR TS RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError("TCRR TS RES", index, errorCode);
        } else {
          // In a successful answer, bytes 3-4 hold the value and bytes 5-7 a 24-bit time stamp.
          t.TextAndIndex(" TCRR TS RES  ", index).Text("  VALUE: ").Value(errorCode);
          t.Text("  TS: ").Value(fmt::LittleEndian(&d[5], 3)).Text("ms");
        }
      }
      break;
    case 0x0B:
      if (!shortOf(3, " AIR HS   (*DLC Error*)")) {
        t.TextAndValue(" AIR HS  ", index);
      }
      break;
    case 0x0D: t.Text(" AAR HS RES"); break;
    case 0x0F:
      if (!shortOf(3, " IMM RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError(" IMM RES", index, errorCode);
        } else {
          t.TextAndIndex(" IMM RES", index).Text(" OK");
        }
      }
      break;
    case 0x11:
    case 0x15:
      t.Text(service == 0x11 ? " LOGON HS RES" : " LOGOFF HS RES");
      // shortOf runs first, so a short frame gets the DLC error text. The error code follows only
      // for a long enough frame with the error flag set.
      if (!shortOf(5, kDlcError) && error) {
        t.TextAndValue("  ERROR", errorCode);
      }
      break;
    case 0x17:
      if (!shortOf(5, " ServiceWrite RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError(" ServiceWrite RES", index, errorCode);
        } else {
          t.TextAndValue(" ServiceWrite RES  INDEX", index).Text(" OK");
        }
      }
      break;
    case 0x1A: t.Text(" STARTUP"); break;
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x27:
    case 0x29:
    case 0x2B:
      t.Text(ResponseMemoryName(service));
      if (!shortOf(7, kDlcError)) {
        if (error) {
          t.TextAndValue("  ERROR", errorCode);
        } else if (d[1] == 0) {
          t.Text(" WORD ")
              .Text(" ADD: ")
              .Value(fmt::LittleEndian(&d[2], 3))
              .Text("  VAL:")
              .Word(static_cast<uint16_t>(fmt::LittleEndian(&d[5], 2)));
        } else {
          t.Text(" BYTE ").Text(" ADD: ").Value(fmt::LittleEndian(&d[2], 3)).Text("  VAL:").Byte(d[5]);
        }
      }
      break;
    case 0x2F:
      if (!shortOf(5, " UPDATE TASK RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError("UPDATE TASK RES", index, errorCode);
        } else {
          t.TextAndValue(" UPDATE TASK RES  INDEX", index).Text(" OK");
        }
      }
      break;
    case 0x40:
      if (!shortOf(5, " IMM SEG FC RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError("IMM SEG FC RES", index, errorCode);
        } else {
          t.Text(" IMM SEG FC RES  ").Index(index).Text("  BS ").Value(d[3]).Text("  MI ").Value(d[4]).Text("ms");
          t.Text("  PAR ").Value(d[5]);
        }
      }
      break;
    case 0x42:
      if (!shortOf(8, " SRR SEG FF RES   (*DLC Error*)")) {
        if (error) {
          t.IndexAndError("SRR SEG FF RES", index, errorCode);
        } else {
          // Bytes 3-5 hold the total count, byte 6 the parameter and byte 7 the first data byte.
          t.Text(" SRR SEG FF RES  ")
              .Index(index)
              .Text("  NUM ")
              .Value(fmt::LittleEndian(&d[3], 3))
              .Text("  PAR ")
              .Value(d[6]);
          t.Text("  DATA [").Value(d[7]).Text("]");
        }
      }
      break;
    case 0x43:
      if (!shortOf(8, " SRR SEG CF RES   (*DLC Error*)")) {
        if (error) {
          // Byte 1 is the block number. With the error flag set, the code comes from bytes 3-4
          // instead of a data list.
          t.Text(" SRR SEG CF RES  BLK ").Value(d[1]).Text("  ERROR ").Value(errorCode);
        } else {
          // "%d" or "%02X" of D1, then of D2 to D7.
          t.Text(" SRR SEG CF RES  BLK ");
          for (unsigned i = 1; i < 8; ++i) {
            AppendPlainByte(t, d[i]);
            t.Text(i == 1 ? "  DATA [" : (i == 7 ? "]" : ","));
          }
        }
      }
      break;
    // The caller clears the whole text for these, so the result matches an identifier outside the
    // range.
    default: return false;
  }
  return true;
}

}  // namespace

// The base identifier starts at 0x600 until an ini section or SetBaseID changes it.
C_CMONProtocolPAXOR::C_CMONProtocolPAXOR() : C_CMONProtocolPAXOR_EKU(), mu16_BaseID(0x600) {}

C_CMONProtocolPAXOR::~C_CMONProtocolPAXOR() = default;

uint16_t C_CMONProtocolPAXOR::GetBaseID() { return mu16_BaseID; }

void C_CMONProtocolPAXOR::SetBaseID(const uint16_t baseID) { mu16_BaseID = baseID; }

C_ZCLString C_CMONProtocolPAXOR::GetProtocolName() const { return C_ZCLString("ZEL PAXOR"); }

// Both keys are written in order, and any exception from either write gives -7. A return of 0
// means both writes went through.
int32_t C_CMONProtocolPAXOR::SaveParamsToIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) {
  try {
    iniFile.WriteInteger(section, "PP_PXO_BASE_ID", mu16_BaseID);
    iniFile.WriteInteger(section, "PP_PXO_LIST_OFFSET", mu16_ListOffset);
  } catch (...) {
    return -7;
  }
  return 0;
}

int32_t C_CMONProtocolPAXOR::LoadParamsFromIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) {
  // Each key falls back to the current value when it is absent, and every value read is cut to 16
  // bits.
  mu16_BaseID = static_cast<uint16_t>(iniFile.ReadInteger(section, "PP_PXO_BASE_ID", mu16_BaseID));
  mu16_ListOffset = static_cast<uint16_t>(iniFile.ReadInteger(section, "PP_PXO_LIST_OFFSET", mu16_ListOffset));
  return 0;
}

C_ZCLString C_CMONProtocolPAXOR::prv_PXOIndexAndErrorToString(const char *const text, const uint16_t index,
                                                              const uint16_t error, const bool flag) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  // A null text is replaced by the empty string before formatting.
  t.IndexAndError(text != nullptr ? text : "", index, error);
  return result;
}

C_ZCLString C_CMONProtocolPAXOR::prv_PXOTextAndValueToString(const char *const text, const uint32_t value) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  t.TextAndValue(text != nullptr ? text : "", value);
  return result;
}

C_ZCLString C_CMONProtocolPAXOR::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  C_ZCLString result;
  const uint32_t id = message.u32_ID;
  // The upper bound is computed in 32 bits, so a base near 0xFFFF does not wrap around.
  if (id < mu16_BaseID || id > static_cast<uint32_t>(mu16_BaseID) + 511U) {
    return result;
  }
  std::string &s = result.AsStdString();
  s.reserve(96);
  fmt::C_Text t{s, mq_Decimal};
  // Only the low eight bits of id >> 1 are shown. With base 0x600, identifier 0x605 gives sender 2
  // and, being odd, is a response.
  t.Byte(static_cast<uint8_t>(id >> 1));
  // Direction comes from the identifier's own lowest bit, not from its offset from the base.
  if ((id & 1U) == 0) {
    // Requests need at least two bytes, the receiver in byte 0 and the service in byte 1.
    if (message.u8_DLC < 2) {
      t.Text(" -> XXX (*DLC Error*)");
    } else {
      t.Text(" -> ").Byte(message.au8_Data[0]);
      AppendRequest(t, message.au8_Data, message.u8_DLC);
    }
  } else {
    // Responses name no receiver, so a fixed placeholder takes its place.
    t.Text(" -> XXX");
    if (message.u8_DLC < 2) {
      t.Text(" (*DLC Error*)");
    } else if (!AppendResponse(t, message.au8_Data, message.u8_DLC)) {
      // An unlisted response service leaves the empty text, the same as an identifier outside the
      // range.
      s.clear();
    }
  }
  return result;
}

}  // namespace ZELCMONPROTOCOL
