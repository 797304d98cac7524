/*
 * Turns QVB flash loader frames into one line of text each, keeping no state but the send
 * identifier. MessageToString decides request or response by the identifier and writes the "REQ
 * Node "/"RES Node " prefix with D0. It then passes a C_QVBText to AddRequest or AddResponse,
 * which switch on D1. The get, set and flash helpers switch further on D2. Each helper checks the
 * data length before it appends anything and returns false when no row matches. MessageToString
 * then clears the whole string, prefix included. The send identifier is read from and written to
 * the INI section through PP_QVB_SEND_ID.
 */
#include "Ccmonprotocolqvb.h"

#include <string>

#include "Ccmonformat.h"
#include "Czclinifile.h"
#include "Zelcompid.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

namespace {

// Requests use this identifier and responses use 0x52.
const uint32_t kDefaultSendID = 0x51;
const char kSendIDKey[] = "PP_QVB_SEND_ID";
// SaveParamsToIni returns this when WriteInteger throws.
const int32_t kIniFailed = -7;

// One text of a record: the builder and the readers of the eight data bytes at the positions
// given, whatever the data length (the rows test the data length first).
struct C_QVBText : fmt::C_Text {
  // d and dlc point into or copy from the caller's message, so t must not outlive it; text is the
  // output string that every append goes to.
  C_QVBText(std::string &text, const T_ZELCAN_Msg_RX &message, bool decimal)
      : fmt::C_Text{text, decimal}, d(message.au8_Data), dlc(message.u8_DLC) {}

  // Dk, Dj-k (little-endian)
  uint32_t D(unsigned k) const { return d[k]; }
  // Reads two bytes, low byte first: D4 = 0x34 and D5 = 0x12 give W(4) = 0x1234.
  uint32_t W(unsigned j) const { return fmt::LittleEndian(&d[j], 2); }
  // Reads the three bytes Dj to Dj+2, low byte first.
  uint32_t D24(unsigned j) const { return fmt::LittleEndian(&d[j], 3); }
  uint32_t DW(unsigned j) const { return fmt::LittleEndian(&d[j], 4); }

  const uint8_t *const d;
  // The readers never consult dlc; only the rows use it to choose a form.
  const unsigned dlc;
};

// Name tables of get_implementation_information and get_finger_print, by the index byte D3.
void AddImplementationItem(C_QVBText &t) {
  static const char *const kItems[] = {
      nullptr,        "protocol_version", "special_services",         "get_services",
      "set_services", "flash_services",   "target_specific_services", "hex_record_config"};
  // Slot 0 is null, so only indices 1 to 7 are named; D3 = 0 or D3 = 9 gives "undefined_index:0"
  // or "undefined_index:9".
  const uint32_t index = t.D(3);
  if (index >= 1 && index <= 7) {
    t.Text(kItems[index]);
  } else {
    t.Text("undefined_index:").Dec(index);
  }
}

void AddFingerPrintItem(C_QVBText &t) {
  static const char *const kItems[] = {"supported_indexes", "programming_time", "programming_date", "checksum",
                                       "username1",         "username2",        "username3",        "username4"};
  const uint32_t index = t.D(3);
  // All eight indices from 0 to 7 have a name; only values above 7 fall to "undefined_index:".
  if (index <= 7) {
    t.Text(kItems[index]);
  } else {
    t.Text("undefined_index:").Dec(index);
  }
}

// " DB0: " + V(D4) + " DB1: " + V(D5) + " DB2: " + V(D6) + " DB3: " + V(D7)
void AddDataBlock(C_QVBText &t) {
  // Shows the four bytes D4 to D7 one by one, each in the number form of Value.
  t.Text(" DB0: ").Value(t.D(4)).Text(" DB1: ").Value(t.D(5)).Text(" DB2: ").Value(t.D(6)).Text(" DB3: ").Value(t.D(7));
}

// "SNR:%02X.%02X%02X%02X.%02X%02X" of D2 to D7, always hexadecimal.
void AddSerialNumber(C_QVBText &t) {
  // For example, D2 to D7 = 01 23 45 67 89 AB give "SNR:01.234567.89AB".
  t.Text("SNR:").Hex(t.D(2), 2).Char('.').Hex(t.D(3), 2).Hex(t.D(4), 2).Hex(t.D(5), 2).Char('.');
  t.Hex(t.D(6), 2).Hex(t.D(7), 2);
}

// EEPROM services 0x10 to 0x13. The read requests also demand D2 = 0; the responses do not.
bool AddEepromService(C_QVBText &t, bool request) {
  // Computed once for both read services 0x10 and 0x12. For example, a six-byte response with D2 =
  // 5 still matches, but a request with D2 = 5 does not.
  const bool readRowMatches = t.dlc == 6 && (!request || t.D(2) == 0);
  switch (t.D(1)) {
    case 0x10:
      if (!readRowMatches) return false;
      t.Text("ee_read NUM: ").Value(t.D(3)).Text(" ADD: ").Value(t.W(4));
      return true;
    case 0x11: {
      if (t.dlc < 5) return false;
      t.Text("ee_write ADD: ").Value(t.W(2)).Text(" DATA: [");
      // Lists D4 up to the last byte present, capped at D7. With dlc 6 that is D4 and D5, giving
      // "[a,b]".
      const unsigned last = t.dlc - 1 < 7 ? t.dlc - 1 : 7;
      for (unsigned k = 4; k <= last; ++k) {
        if (k > 4) t.Char(',');
        t.Value(t.D(k));
      }
      t.Char(']');
      return true;
    }
    case 0x12:
      if (!readRowMatches) return false;
      t.Text("ee_read_word NUM: ").Value(t.D(3)).Text(" ADD: ").Value(t.W(4));
      return true;
    case 0x13:
      // All three 16-bit words must be present, and each is shown four digits wide.
      if (t.dlc != 8) return false;
      t.Text("ee_write_word ADD: ").DecOrHex(t.W(2), 4).Text(" DATA: [").DecOrHex(t.W(4), 4).Char(',');
      t.DecOrHex(t.W(6), 4).Char(']');
      return true;
    default: return false;
  }
}

// Flash information item of a request: the index D3, then its fields or the parameter part.
void AddFlashInformationRequest(C_QVBText &t) {
  static const char *const kItems[] = {
      nullptr,           "number_of_ics",     "total_size",         "protected_sectors",
      "sector_0_offset", "number_of_regions", "region_information", "max_erase_time",
      "max_program_time"};
  const uint32_t index = t.D(3);
  // Indices 2 to 8 show their fields. Index 3 labels its byte "IDX:" and the others use "IC:".
  // Index 6 also adds the region byte D5.
  if (index >= 2 && index <= 8) {
    t.Text(kItems[index]).Text(index == 3 ? " IDX: " : " IC: ").Value(t.D(4));
    if (index == 6) {
      t.Text(" REG: ").Value(t.D(5));
    }
    return;
  }
  if (index == 1) {
    t.Text(kItems[1]);
  } else {
    t.Text("undefined_index:").Dec(index);
  }
  // Index 1 and unknown indices add parameter bytes. With dlc 6, index 1 gives "number_of_ics
  // PAR1:x PAR2:y"; with dlc 4 it gives only the name.
  if (t.dlc >= 5) {
    t.Text(" PAR1:").Value(t.D(4));
  }
  if (t.dlc == 6) {
    t.Text(" PAR2:").Value(t.D(5));
  }
}

bool AddGetRequest(C_QVBText &t) {
  const unsigned dlc = t.dlc;
  switch (t.D(2)) {
    case 0x00:
      if (dlc != 3) return false;
      // AddGetRequest is only reached for requests, so the string starts with "REQ Node ". Cutting
      // it to four characters leaves "REQ ", and the text becomes "REQ get_local_id ".
      t.s.resize(4);  // "REQ " instead of the node prefix
      t.Text("get_local_id ");
      return true;
    case 0x01:
      if (dlc != 3) return false;
      t.Text("get_sector_count ");
      return true;
    case 0x02:
      if (dlc != 3) return false;
      t.Text("get_version_number ");
      return true;
    case 0x03:
      if (dlc != 3) return false;
      t.Text("get_download_count ");
      return true;
    case 0x04:
      // Three bytes give the bare service; a fourth byte adds the index D3.
      if (dlc == 3) {
        t.Text("get_device_id ");
      } else if (dlc == 4) {
        t.Text("get_device_id IDX:").Value(t.D(3));
      } else {
        return false;
      }
      return true;
    case 0x05:
      if (dlc != 3) return false;
      t.Text("get_control_id ");
      return true;
    case 0x06:
      if (dlc != 4) return false;
      t.Text("get_sec_crc SEC:").Value(t.D(3));
      return true;
    case 0x07:
      if (dlc != 4) return false;
      t.Text("get_sec_mode_compare SEC:").Value(t.D(3));
      return true;
    case 0x08:
      if (dlc != 4) return false;
      t.Text("get_timeout_factor TYPE:").Value(t.D(3));
      return true;
    case 0x09:
      if (dlc != 3) return false;
      t.Text("get_last_user ");
      return true;
    case 0x0A:
      // The range 4 to 6 is what AddFlashInformationRequest's PAR1 and PAR2 checks expect.
      if (dlc < 4 || dlc > 6) return false;
      t.Text("get_flash_information ");
      AddFlashInformationRequest(t);
      return true;
    case 0x0B:
      if (dlc != 4) return false;
      t.Text("get_implementation_information ");
      AddImplementationItem(t);
      return true;
    case 0x0C:
      if (dlc != 4) return false;
      t.Text("get_finger_print ");
      AddFingerPrintItem(t);
      return true;
    case 0x0D:
      if (dlc != 4) return false;
      t.Text("get_device_info_address IDX:").Value(t.D(3));
      return true;
    case 0x0E:
      if (dlc != 4) return false;
      t.Text("get_block_start_address BLK:").Value(t.D(3));
      return true;
    case 0x0F:
      if (dlc != 4) return false;
      t.Text("get_block_end_address BLK:").Value(t.D(3));
      return true;
    case 0x10:
      if (dlc != 5) return false;
      t.Text("get_block_checksum BLK:").Value(t.D(3)).Text(" IDX:").Value(t.D(4));
      return true;
    case 0x11:
      if (dlc != 4) return false;
      t.Text("get_block_compare_mode BLK:").Value(t.D(3));
      return true;
    default: return false;
  }
}

// Flash information item of a response: the index D3 and its fields.
void AddFlashInformationResponse(C_QVBText &t) {
  switch (t.D(3)) {
    case 1: t.Text("number_of_ics ICS: ").Value(t.D(4)); break;
    case 2: t.Text("total_size SIZE: ").Value(t.DW(4)).Text("bytes"); break;
    case 3:
      t.Text("protected_sectors SEC: ").Value(t.W(4)).Text(" IC: ").Value(t.D(6)).Text(" STAT: ").Value(t.D(7));
      break;
    case 4: t.Text("sector_0_offset OFFS: ").Value(t.DW(4)).Text("bytes"); break;
    // The count is stored minus one: D4 = 3 shows 4 regions.
    case 5: t.Text("number_of_regions REGS: ").Value(t.D(4) + 1); break;
    case 6:
      // The size is counted in units of 256 bytes (0 stays 0).
      t.Text("region_information SIZE: ").Value(256U * t.W(4)).Text("bytes NUMSECS: ").Value(t.W(6));
      break;
    case 7: t.Text("max_erase_time TIME: ").Value(t.DW(4)).Text("ms"); break;
    case 8: t.Text("max_program_time TIME: ").Value(t.DW(4)).Text("ms"); break;
    default:
      t.Text("undefined_index:").Dec(t.D(3));
      AddDataBlock(t);
      break;
  }
}

// Implementation information item of a response: the index D3 and its fields.
void AddImplementationInformationResponse(C_QVBText &t) {
  // Lowercase digit characters indexed by a 4-bit value.
  static const char kNibbles[] = "0123456789abcdef";
  const uint32_t index = t.D(3);
  AddImplementationItem(t);
  if (index == 1) {
    // " V%x.%x%xr%x": the four 4-bit groups of D4-5, highest first
    const uint32_t version = t.W(4);
    // For example, D4 = 0x34 and D5 = 0x12 give W(4) = 0x1234, which is shown as " V1.23r4".
    t.Text(" V").Char(kNibbles[(version >> 12) & 0xF]).Char('.').Char(kNibbles[(version >> 8) & 0xF]);
    t.Char(kNibbles[(version >> 4) & 0xF]).Char('r').Char(kNibbles[version & 0xF]);
  } else if (index == 7) {
    // Index 7 shows two single bytes, a maximum and a granularity, both in bytes.
    t.Text(" MAX: ").Value(t.D(4)).Text("bytes GRA: ").Value(t.D(5)).Text("bytes");
  } else {
    AddDataBlock(t);
  }
}

// Device text of get_device_id: letters and digits as 'c', other bytes as [V].
void AddDeviceText(C_QVBText &t) {
  // The caller requires dlc of at least 4, so the loop runs from D3 to the last byte present,
  // capped at D7. For example, D3 = 'A' and D4 = 0x2D give "'A' [..] ", with the bracket holding
  // the byte in number form.
  const unsigned last = t.dlc - 1 < 7 ? t.dlc - 1 : 7;
  for (unsigned k = 3; k <= last; ++k) {
    const uint8_t c = static_cast<uint8_t>(t.D(k));
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      t.Char('\'').Char(static_cast<char>(c)).Text("' ");
    } else {
      t.Char('[').Value(c).Text("] ");
    }
  }
}

bool AddGetResponse(C_QVBText &t) {
  const unsigned dlc = t.dlc;
  switch (t.D(2)) {
    case 0x00:
      if (dlc != 3) return false;
      // The three-byte answer carries no value beyond D0, so the ID shown is the same byte as the
      // node in the prefix.
      t.Text("get_local_id ID:").Value(t.D(0));
      return true;
    case 0x01:
      if (dlc != 4) return false;
      t.Text("get_sector_count NUM:").Value(t.D(3));
      return true;
    case 0x02:
      if (dlc == 3) {
        // A three-byte answer carries no version: D3 is shown as the record holds it.
        t.Text("get_version_number VER:").Value(t.D(3));
      } else if (dlc == 8) {
        // "VER: %c.%c%c/%d": three characters as they are, then 256*D6 + D7 in decimal
        t.Text("get_version_number VER: ").Char(static_cast<char>(t.D(3))).Char('.');
        t.Char(static_cast<char>(t.D(4))).Char(static_cast<char>(t.D(5))).Char('/');
        // Unlike W, the high byte comes first here: D6 = 1 and D7 = 2 give 258.
        t.Dec(256U * t.D(6) + t.D(7));
      } else {
        return false;
      }
      return true;
    case 0x03:
      if (dlc != 6) return false;
      // The count is the three bytes D3 to D5, so exactly six bytes are needed.
      t.Text("get_download_count COUNT:").Value(t.D24(3));
      return true;
    case 0x04:
      if (dlc < 4) return false;
      t.Text("get_device_id ID:");
      AddDeviceText(t);
      return true;
    case 0x05:
      if (dlc != 7) return false;
      t.Text("get_control_id CONID:").Value(t.DW(3));
      return true;
    case 0x06:
      // Seven bytes hold the two 16-bit checksums D3-4 and D5-6; D3 also serves as the sector.
      if (dlc != 7) return false;
      t.Text("get_sec_crc SEC:").Value(t.D(3)).Text(" CRCCALC:").Value(t.W(3)).Text(" CRCEE:").Value(t.W(5));
      return true;
    case 0x07:
      if (dlc != 5) return false;
      t.Text("get_sec_mode_compare SEC:").Value(t.D(3)).Text(" MODE:").Dec(t.D(4));
      return true;
    case 0x08:
      if (dlc != 5) return false;
      t.Text("get_timeout_factor TYPE:").Value(t.D(3)).Text(" FAC:").Value(t.D(4));
      return true;
    case 0x09:
      // The user ID is the 16-bit value D3-4 that the five-byte answer carries.
      if (dlc != 5) return false;
      // The user ID is shown four digits wide whichever number form is active.
      t.Text("get_last_user UID:").DecOrHex(t.W(3), 4);
      return true;
    case 0x0A:
      if (dlc != 8) return false;
      t.Text("get_flash_information ");
      AddFlashInformationResponse(t);
      return true;
    case 0x0B:
      if (dlc != 8) return false;
      t.Text("get_implementation_information ");
      AddImplementationInformationResponse(t);
      return true;
    case 0x0C:
      if (dlc != 8) return false;
      t.Text("get_finger_print ");
      AddFingerPrintItem(t);
      // The fingerprint name from D3 is followed by its four data bytes D4 to D7.
      AddDataBlock(t);
      return true;
    case 0x0D:
      if (dlc != 8) return false;
      t.Text("get_device_info_address IDX:").Value(t.D(3));
      AddDataBlock(t);
      return true;
    case 0x0E:
      if (dlc != 8) return false;
      // The address is the 32-bit word D4 to D7, so the frame must be full.
      t.Text("get_block_start_address BLK:").Value(t.D(3)).Text(" ADD: ").Value(t.DW(4));
      return true;
    case 0x0F:
      if (dlc != 8) return false;
      t.Text("get_block_end_address BLK:").Value(t.D(3)).Text(" ADD: ").Value(t.DW(4));
      return true;
    case 0x10:
      if (dlc != 8) return false;
      t.Text("get_block_checksum IDX:").Value(t.D(3)).Text(" CHK: ").Value(t.DW(4));
      return true;
    case 0x11:
      if (dlc != 5) return false;
      t.Text("get_block_compare_mode BLK:").Value(t.D(3)).Text(" MOD: ").Value(t.D(4));
      return true;
    default: return false;
  }
}

// Set services (0x30); requests and responses share most rows.
bool AddSetService(C_QVBText &t, bool request) {
  const unsigned dlc = t.dlc;
  switch (t.D(2)) {
    case 0x00:
      if (dlc != 4) return false;
      t.Text("set_local_id LID:").Value(t.D(3));
      return true;
    case 0x01:
      // The width of the bitrate follows the length: five bytes give a 16-bit value D3-4, seven
      // bytes a 32-bit value D3-6.
      if (dlc == 5) {
        t.Text("set_bitrate_can BITRATE:").Value(t.W(3));
      } else if (dlc == 7) {
        t.Text("set_bitrate_can BITRATE:").Value(t.DW(3));
      } else {
        return false;
      }
      return true;
    case 0x02:
      if (dlc != 7) return false;
      t.Text("set_can_id ID:").Value(t.DW(3));
      return true;
    case 0x03:
      if (dlc != 4) return false;
      t.Text("set_can_type TYPE:").Dec(t.D(3));
      return true;
    case 0x04:
      if (dlc != 7) return false;
      t.Text("set_control_id CONID:").Value(t.DW(3));
      return true;
    case 0x05:
      // This is the one set row whose request and response differ in both length and field: the
      // sector byte versus the 16-bit CRC.
      if (request) {
        if (dlc != 4) return false;
        t.Text("set_sec_crc SEC:").Value(t.D(3));
      } else {
        if (dlc != 5) return false;
        t.Text("set_sec_crc CRC:").Value(t.W(3));
      }
      return true;
    case 0x06:
      if (dlc != 5) return false;
      t.Text("set_sec_mode_compare SEC:").Value(t.D(3)).Text(" MODE:").Dec(t.D(4));
      return true;
    case 0x07:
      if (dlc != 5) return false;
      t.Text("set_timeout_factor TYPE:").Dec(t.D(3)).Text(" FAC:").Value(t.D(4));
      return true;
    case 0x08:
      // This row and rows 0x09 and 0x0B exist only for requests, so a matching response gives the
      // empty text.
      if (!request || dlc != 8) return false;
      t.Text("set_gateway_parameter DEV:").Value(t.D(3)).Text(" POS:").Value(t.D(4)).Text(" IDX:").Value(t.D(5));
      t.Text(" PAR:").Value(t.W(6));
      return true;
    case 0x09:
      if (!request || dlc != 3) return false;
      t.Text("set_qvb_exchange ");
      return true;
    case 0x0A:
      if (dlc != 8) return false;
      t.Text("set_finger_print IDX:").Value(t.D(3)).Text(" DB0:").Value(t.D(4)).Text(" DB1:").Value(t.D(5));
      t.Text(" DB2:").Value(t.D(6)).Text(" DB3:").Value(t.D(7));
      return true;
    case 0x0B:
      // The bitrate as an unsigned decimal number whatever the decimal flag.
      if (!request || dlc != 7) return false;
      t.Text("set_temp_bitrate BITRATE:");
      {
        // The ten slots hold the longest 32-bit value, 4294967295. The do-while writes "0" for
        // zero.
        uint32_t value = t.DW(3);
        char digits[10];
        unsigned n = 0;
        // Digits are collected lowest first and printed in reverse: 125000 is stored as "000521"
        // and shown as "125000".
        do {
          digits[n++] = static_cast<char>('0' + value % 10U);
          value /= 10U;
        } while (value != 0);
        while (n > 0) t.Char(digits[--n]);
      }
      return true;
    case 0x0C:
      if (dlc != 8) return false;
      t.Text("set_block_start_address BLK:").Value(t.D(3)).Text(" ADD:").Value(t.DW(4));
      return true;
    case 0x0D:
      if (dlc != 8) return false;
      t.Text("set_block_end_address BLK:").Value(t.D(3)).Text(" ADD:").Value(t.DW(4));
      return true;
    case 0x0E:
      if (request) {
        if (dlc != 4) return false;
        t.Text("set_block_checksum BLK:").Value(t.D(3));
      } else {
        if (dlc != 8) return false;
        t.Text("set_block_checksum BLK:").Value(t.D(3)).Text(" CHK:").Value(t.DW(4));
      }
      return true;
    case 0x0F:
      if (dlc != 5) return false;
      t.Text("set_block_compare_mode BLK:").Value(t.D(3)).Text(" MOD:").Value(t.D(4));
      return true;
    default: return false;
  }
}

// Flash and node services (0x40): the same rows for requests and responses.
bool AddFlashService(C_QVBText &t) {
  const unsigned dlc = t.dlc;
  switch (t.D(2)) {
    case 0x00:
      if (dlc != 4) return false;
      t.Text("erase_sector SEC:").Value(t.D(3));
      return true;
    case 0x01:
      if (dlc != 3) return false;
      t.Text("prog_flash ");
      return true;
    case 0x02:
      if (dlc != 3) return false;
      t.Text("node_sleep ");
      return true;
    case 0x03:
      if (dlc != 3) return false;
      t.Text("node_reset ");
      return true;
    case 0x04:
      if (dlc != 3) return false;
      t.Text("node_return ");
      return true;
    case 0x05:
      if (dlc != 8) return false;
      t.Text("read_flash NUM: ").Value(t.D(3)).Text(" ADD: ").Value(t.DW(4));
      return true;
    case 0x06: {
      // The company ID of the data length - 3 bytes from D3 on; raw forms are copied as
      // they are, so the text may carry any byte but zero.
      if (dlc != 5 && dlc != 8) return false;
      // The buffer filled by CompanyIdToString from the 2 bytes (dlc 5) or 5 bytes (dlc 8) that
      // start at D3.
      char companyId[6];
      CompanyIdToString(&t.d[3], static_cast<uint8_t>(dlc - 3), companyId);
      t.Text("node_compid ID:").Text(companyId);
      return true;
    }
    case 0x07:
      if (dlc != 6) return false;
      // Each byte field is shown two digits wide.
      t.Text("divert_stream DEV:").DecOrHex(t.D(3), 2).Text(" POS:").DecOrHex(t.D(4), 2);
      t.Text(" STATE:").DecOrHex(t.D(5), 2);
      return true;
    case 0x08:
      if (dlc != 6) return false;
      t.Text("wakeup_divert_client POS:").DecOrHex(t.D(3), 2).Text(" UID:").DecOrHex(t.W(4), 4);
      return true;
    case 0x09:
      if (dlc != 8) return false;
      t.Text("read_flash_word NUM: ").Value(t.D(3)).Text(" ADD: ").Value(t.DW(4));
      return true;
    default: return false;
  }
}

// Text of the error code D2 of an error response.
void AddErrorCode(C_QVBText &t) {
  const uint32_t code = t.D(2);
  // The range is tested before the named codes. For example, 0x20 gives "ERR: devicespecific " and
  // the code.
  if (code >= 0x10 && code <= 0x3F) {
    t.Text("ERR: devicespecific ").Value(code);
    return;
  }
  const char *name = nullptr;
  switch (code) {
    case 0x00: name = "UNDEFINED_ERR"; break;
    case 0xD6: name = "CHECKSUM_ERR"; break;
    case 0xE1: name = "FLASH_PROG_ERR"; break;
    case 0xE2: name = "FLASH_ERASE_ERR"; break;
    case 0xE3: name = "CAN_BITTIME_ERR"; break;
    case 0xF7: name = "OUT_OF_RANGE_ERR"; break;
    case 0xFB: name = "EE_VERIFY_ERR"; break;
    case 0xFC: name = "EE_READ_ERR"; break;
    case 0xFD: name = "EE_WRITE_ERR"; break;
    case 0xFE: name = "DIVERT_STREAM_COM_ERR"; break;
    case 0xFF: name = "WRONG_REC_TYPE"; break;
    default: break;
  }
  if (name != nullptr) {
    t.Text("ERR: ").Text(name);
  } else {
    // For example, code 0x42 has no name and gives "ERR: unknown error (66d)".
    t.Text("ERR: unknown error (").Dec(code).Text("d)");
  }
}

bool AddRequest(C_QVBText &t) {
  // Services 0x10 to 0x13 share one helper. 0x21, 0x41 and 0x50 are decoded here, each with its
  // own data length.
  switch (t.D(1)) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13: return AddEepromService(t, true);
    case 0x20: return AddGetRequest(t);
    case 0x21:
      if (t.dlc != 2) return false;
      t.Text("get_snr ");
      return true;
    case 0x30: return AddSetService(t, true);
    case 0x40: return AddFlashService(t);
    case 0x41:
      if (t.dlc == 2) {
        t.Text("node_wakeup LID");
      } else if (t.dlc == 8) {
        // The serial-number form drops the node prefix, giving "REQ node_wakeup SNR:...". The
        // two-byte form keeps it.
        t.s.resize(4);  // "REQ " instead of the node prefix
        t.Text("node_wakeup ");
        AddSerialNumber(t);
      } else {
        return false;
      }
      return true;
    case 0x50:
      if (t.dlc != 3) return false;
      // Only the sub-services 0 and 1 are listed; any other D2 gives the empty text.
      if (t.D(2) == 0x00) {
        t.Text("net_start ");
      } else if (t.D(2) == 0x01) {
        t.Text("net_reset ");
      } else {
        return false;
      }
      return true;
    default: return false;
  }
}

// Mirrors AddRequest. The node_wakeup response keeps the node prefix in both forms, and D1 = 0xFF
// marks an error response.
bool AddResponse(C_QVBText &t) {
  switch (t.D(1)) {
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13: return AddEepromService(t, false);
    case 0x20: return AddGetResponse(t);
    case 0x21:
      if (t.dlc != 8) return false;
      t.Text("get_snr ");
      AddSerialNumber(t);
      return true;
    case 0x30: return AddSetService(t, false);
    case 0x40: return AddFlashService(t);
    case 0x41:
      if (t.dlc == 2) {
        t.Text("node_wakeup LID");
      } else if (t.dlc == 8) {
        t.Text("node_wakeup ");
        AddSerialNumber(t);
      } else {
        return false;
      }
      return true;
    case 0xFF:
      // Two bytes mean an unsupported command; a third byte carries the error code that
      // AddErrorCode names.
      if (t.dlc == 2) {
        t.Text("ERR: command not supported");
      } else if (t.dlc == 3) {
        AddErrorCode(t);
      } else {
        return false;
      }
      return true;
    default: return false;
  }
}

}  // namespace

// The list offset and other state come from C_CMONProtocolBase; this class holds only the send
// identifier.
C_CMONProtocolQVB::C_CMONProtocolQVB() : C_CMONProtocolBase(), mu32_SendID(kDefaultSendID) {}

C_CMONProtocolQVB::~C_CMONProtocolQVB() = default;

uint32_t C_CMONProtocolQVB::GetSendID() const { return mu32_SendID; }

void C_CMONProtocolQVB::SetSendID(const uint32_t sendID) { mu32_SendID = sendID; }

C_ZCLString C_CMONProtocolQVB::GetProtocolName() const { return C_ZCLString("ZEL Flashloader"); }

C_ZCLString C_CMONProtocolQVB::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  C_ZCLString text;
  // A response is the send identifier plus one in 32-bit arithmetic: 0x51 pairs with 0x52, and
  // 0xFFFFFFFF pairs with 0.
  const bool request = message.u32_ID == mu32_SendID;
  if (!request && message.u32_ID != static_cast<uint32_t>(mu32_SendID + 1U)) {
    return text;
  }
  std::string &s = text.AsStdString();
  const uint8_t *const d = message.au8_Data;
  // A request of exactly the five bytes "FLASH" gets its own text without the node prefix.
  if (request && message.u8_DLC == 5 && d[0] == 'F' && d[1] == 'L' && d[2] == 'A' && d[3] == 'S' && d[4] == 'H') {
    s = "REQ \"FLASH\"";
    return text;
  }
  // The reserve only avoids reallocation while the text grows; it sets no limit.
  s.reserve(96);
  C_QVBText t(s, message, mq_Decimal);
  // The node is D0; the resize(4) calls in the helpers depend on this prefix starting with "REQ ".
  t.Text(request ? "REQ Node " : "RES Node ").Byte(d[0]).Char(' ');
  const bool matched = request ? AddRequest(t) : AddResponse(t);
  if (!matched) {
    // The helpers return false before appending, so clearing here also removes the prefix and a
    // non-matching frame gives the empty text.
    s.clear();
  }
  return text;
}

int32_t C_CMONProtocolQVB::SaveParamsToIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) {
  try {
    // The cast keeps the bit pattern: 0x80000000 is written as a negative integer, and
    // LoadParamsFromIni casts it back.
    iniFile.WriteInteger(section, kSendIDKey, static_cast<int32_t>(mu32_SendID));
  } catch (...) {
    return kIniFailed;
  }
  return 0;
}

int32_t C_CMONProtocolQVB::LoadParamsFromIni(C_ZCLIniFile &iniFile, const C_ZCLString &section) {
  // The current value is the default, so a missing key keeps it. There is no try here, so an
  // exception from ReadInteger reaches the caller.
  mu32_SendID = static_cast<uint32_t>(iniFile.ReadInteger(section, kSendIDKey, static_cast<int32_t>(mu32_SendID)));
  return 0;
}

}  // namespace ZELCMONPROTOCOL
