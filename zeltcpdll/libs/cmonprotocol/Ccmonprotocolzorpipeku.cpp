/*
 * Turns one received CAN message into a one-line monitor text for a device family that uses
 * ZORP-IP! on extended identifiers and EKU on standard ones; MessageToString picks the decoder
 * from the extended flag. The ZORP-IP! path reads node, direction, frame type and counters from
 * the identifier and hands the payload bytes to AppendApplData. The EKU path filters the message,
 * writes a direction and node header, then a request or response row chosen by D1. Every helper
 * appends to one fmt::C_Text writing into the result's string in the object's mq_Decimal number
 * form, and each prv_ wrapper runs one helper on a fresh string.
 */
#include "Ccmonprotocolzorpipeku.h"

#include <string>

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {
namespace {

// Appended after the access type when the payload is too short to hold SA, SN and SP; the text for
// that payload ends there.
const char kAppTooLittle[] = " (*APP error: data size too little*)";
// Appended where a row needs one exact size (error code, cycle time, READ_STOP_ALL, short error)
// and the size differs.
const char kAppWrongSize[] = " (*APP error: wrong data size*)";

// The data bytes of a record that hold data: the data length, at most 8.
unsigned StoredBytes(const T_ZELCAN_Msg_RX &message) { return message.u8_DLC < 8U ? message.u8_DLC : 8U; }

// --- ZORP-IP! ---------------------------------------------------------------------------

void AppendAccessType(fmt::C_Text &t, uint8_t type) {
  // Indexed by the seven-bit access type: 0 is READ, 6 is DEFINE_DYNAMIC.
  static const char *const kTypes[] = {"READ",      "WRITE",         "WRITE_QUOTED",  "READ_CYCLIC",
                                       "READ_STOP", "READ_STOP_ALL", "DEFINE_DYNAMIC"};
  if (type < sizeof kTypes / sizeof kTypes[0]) {
    t.Text(kTypes[type]);
  } else {
    // Types 7 to 127 have no name: type 9 gives "ACC " followed by 9 in the current number form.
    t.Text("ACC ").Value(type);
  }
}

void AppendAppError(fmt::C_Text &t, uint8_t code) {
  static const char *const kErrors[] = {"UNEXPECTED_FLAG", "ACCESS_TYPE", "SERVICE_AREA",    "SERVICE_NAME",
                                        "SERVICE_PARA",    "READ_WRITE",  "DYNAMIC_OVERFLOW"};
  if (code == 0x00) {
    t.Text("NO_ERROR");
  } else if (code >= 0x80 && code <= 0x86) {
    // Codes 0x80 to 0x86 index the table from 0x80, so 0x83 gives SERVICE_NAME; 0x01 to 0x7F and
    // 0x87 up are shown as numbers.
    t.Text(kErrors[code - 0x80]);
  } else {
    t.Value(code);
  }
}

void AppendTPError(fmt::C_Text &t, uint8_t code) {
  static const char *const kErrors[] = {"NO_ERROR", "INVALID_DATA_SIZE", "STATE", "DLC", "BLOCK_COUNTER", "FRAME_TYPE"};
  // Codes 0 to 5 are named; 6 and above are shown as numbers.
  if (code < sizeof kErrors / sizeof kErrors[0]) {
    t.Text(kErrors[code]);
  } else {
    t.Value(code);
  }
}

// payload[k] is P(k + 2); no byte from P(size) on is read.
void AppendApplData(fmt::C_Text &t, uint8_t p0, uint8_t p1, const uint8_t *payload, unsigned size, bool request) {
  // Bit 7 of P0 is the error flag and bits 0-6 are the access type, so 0x83 reads as an erroneous
  // READ_CYCLIC.
  const bool error = (p0 & 0x80U) != 0;
  const uint8_t type = p0 & 0x7FU;
  t.Text(error ? "ERR  " : "OK  ");
  AppendAccessType(t, type);

  // These types address a service: SA is P1, SN is P2 and SP is P3. At least four bytes are needed
  // before payload[0] and payload[1] are read.
  if (type <= 4 || type == 6) {
    if (size < 4) {
      t.Text(kAppTooLittle);
      return;
    }
    t.Text(" SA").Byte(p1).Text(".SN").Byte(payload[0]).Text(".SP").Byte(payload[1]);
    if (error) {
      // An error answer is exactly P0 to P4, with the application error code in P4.
      if (size == 5) {
        t.Text("  CODE ");
        AppendAppError(t, payload[2]);
      } else {
        t.Text(kAppWrongSize);
      }
    } else if (request && type == 3) {
      // READ_CYCLIC request: the cycle time, P4 the low byte.
      if (size == 6) {
        // Only a READ_CYCLIC request of size 6 carries a cycle time; a response of that type gets
        // the data list instead.
        t.Text("  TIME ").Word(static_cast<uint16_t>(fmt::LittleEndian(&payload[2], 2))).Text("ms");
      } else {
        t.Text(kAppWrongSize);
      }
    } else if (size > 4) {
      // Data starts at P4 and runs size - 4 bytes: a first frame passes size 9, which lists P4 to
      // P8.
      t.Text("  DATA [").ByteList(&payload[2], size - 4).Text("]");
    }
  } else if (type == 5) {
    // READ_STOP_ALL carries no service address: it needs exactly three bytes, with P1 and P2 shown
    // as RES1 and RES2.
    if (size == 3) {
      t.Text("  RES1 ").Byte(p1).Text("  RES2 ").Byte(payload[0]);
    } else {
      t.Text(kAppWrongSize);
    }
  } else if (size > 1) {
    // Types 7 and above are decoded only from two bytes on; with size 0 or 1, nothing follows the
    // type name.
    if (error) {
      if (size == 2) {
        t.Text("  CODE: ");
        // The code passed is P0 itself, error bit included.
        AppendAppError(t, p0);
      } else {
        t.Text(kAppWrongSize);
      }
    } else {
      // P0 to P(size - 2): the last payload byte is not listed.
      t.Text("  DATA [").Byte(p0);
      // Example: size 5 lists P0, P1, payload[0] and payload[1], which are P2 and P3; P4 is left
      // out.
      if (size >= 3) {
        t.Text(",").Byte(p1);
      }
      if (size >= 4) {
        t.Text(",").ByteList(payload, size - 3);
      }
      t.Text("]");
    }
  }
}

void AppendZorpIp(fmt::C_Text &t, const T_ZELCAN_Msg_RX &message) {
  const uint32_t id = message.u32_ID;
  // Bit 22 clear marks a request, shown as "->"; bit 22 set marks a response, shown as "<-".
  const bool request = (id & (1UL << 22)) == 0;
  const uint8_t count = static_cast<uint8_t>((id >> 16) & 7U);  // SF: data bytes - 1; CF: block
  // In a single frame the two low identifier bytes are P0 and P1; in a first frame only idLow is
  // used, as P0.
  const uint8_t idHigh = static_cast<uint8_t>(id >> 8);
  const uint8_t idLow = static_cast<uint8_t>(id);
  const uint8_t *const d = message.au8_Data;

  // The node number is the six bits 23-28.
  t.Text(request ? "-> " : "<- ").Byte(static_cast<uint8_t>((id >> 23) & 0x3FU));
  // Example: identifier 0x2C10007 gives node 5, a response, frame type 0, count 1, P0 0x00 and P1
  // 0x07. With D0 0x01 and D1 0x02 this yields a single frame of size 4: OK READ SA 07.SN 01.SP
  // 02.
  switch ((id >> 19) & 3U) {
    case 0:  // single frame: P0 P1 from the identifier, then D0 to D(count)
      t.Text(" SF");
      // A single frame carries count + 1 data bytes, so the data length must reach that. Adding P0
      // and P1 gives a size of count + 3 (3 to 10), and only D0 to D(count) are read.
      if (message.u8_DLC < count + 1U) {
        t.Text(" (*DLC Error*)");
      } else {
        t.Text(" SIZE ").Word(static_cast<uint16_t>(count + 3U)).Text("  ");
        AppendApplData(t, idHigh, idLow, d, count + 3U, request);
      }
      break;
    case 1: {  // first frame: the 11-bit size, P0 from the identifier, P1 to P8 = D0 to D7
      // The total size spans identifier bits 8-18, so bits 8-15 are not a payload byte here.
      const uint16_t size = static_cast<uint16_t>((id >> 8) & 0x7FFU);
      t.Text(" FF");
      // A size of 9 or less, or a data length other than 8, shows only the DLC error.
      if (size <= 9 || message.u8_DLC != 8) {
        t.Text(" (*DLC Error*)");
      } else {
        t.Text(" SIZE ").Word(size).Text("  ");
        // Only the nine bytes P0 to P8 of this frame are decoded, whatever the total size.
        AppendApplData(t, idLow, d[0], &d[1], 9, request);
      }
      break;
    }
    case 2:  // consecutive frame: shown raw
      // The block counter comes from bits 16-18; both identifier bytes and then the held data
      // bytes are listed undecoded.
      t.Text(" CF").Text(" BLK ").Value(count).Text("  DATA [").Byte(idHigh).Text(",").Byte(idLow);
      if (StoredBytes(message) > 0) {
        t.Text(",").ByteList(d, StoredBytes(message));
      }
      t.Text("]");
      break;
    default:  // error frame
      t.Text(" EF  ERROR (");
      // Frame type 3 carries the transport error code in identifier bits 8-15.
      AppendTPError(t, idHigh);
      t.Text(")");
      break;
  }
}

// --- EKU ----------------------------------------------------------------------------------

void AppendEkuError(fmt::C_Text &t, uint16_t code) {
  // Codes 0 to 11 are named; a 16-bit code of 12 or more is shown as a number.
  static const char *const kErrors[] = {"CA_NO_ERR", "CA_UNKNOWN_ERR", "CA_WARN",     "CA_DEFAULT",
                                        "CA_BUSY",   "CA_RANGE",       "CA_OVERFLOW", "CA_RD_WR",
                                        "CA_NOACT",  "CA_COM",         "CA_CONFIG",   "CA_CHECKSUM"};
  if (code < sizeof kErrors / sizeof kErrors[0]) {
    t.Text(kErrors[code]);
  } else {
    t.Value(code);
  }
}

void AppendEkuIndex(fmt::C_Text &t, uint16_t index) {
  static const char *const kIndexes[] = {"PROT_VER",     "IMPL_VER",     nullptr,        "DEVICE_TYPE1",
                                         "DEVICE_TYPE2", "DEVICE_TYPE3", "DEVICE_TYPE4", "OD_VER",
                                         "BSMAX_SERVER", "STMIN_SERVER", "BSMAX_CLIENT", "STMIN_CLIENT"};
  // Index 2 has no name; like indexes from 12 on, it is shown as a number.
  if (index < sizeof kIndexes / sizeof kIndexes[0] && kIndexes[index] != nullptr) {
    t.Text(kIndexes[index]);
  } else {
    t.Value(index);
  }
}

// The expedited value of a data length of 5, 6 or 8; false for any other length.
bool AppendExpeditedValue(fmt::C_Text &t, const T_ZELCAN_Msg_RX &message) {
  const uint8_t *const d = message.au8_Data;
  // The value starts at D4, little-endian: DLC 5 reads one byte, DLC 6 reads two and DLC 8 reads
  // four. DLC 7 or above 8 returns false, which ends in an empty text.
  switch (message.u8_DLC) {
    case 5: t.Byte(d[4]); return true;
    case 6: t.Value(fmt::LittleEndian(&d[4], 2)); return true;
    case 8: t.Value(fmt::LittleEndian(&d[4], 4)); return true;
    default: return false;
  }
}

// "  DATA [" + the byte texts of D(first) up to the last data byte held + "]".
void AppendDataList(fmt::C_Text &t, const T_ZELCAN_Msg_RX &message, unsigned first) {
  const unsigned stored = StoredBytes(message);
  t.Text("  DATA [");
  // With DLC 12 and first 4, stored is 8, so D4 to D7 are listed; when first reaches the held
  // count, the brackets stay empty.
  if (stored > first) {
    t.ByteList(&message.au8_Data[first], stored - first);
  }
  t.Text("]");
}

// Request text after the header. False: the whole text is empty.
bool AppendEkuRequest(fmt::C_Text &t, const T_ZELCAN_Msg_RX &message) {
  const uint8_t *const d = message.au8_Data;
  const uint8_t dlc = message.u8_DLC;
  // Both readings of D2 onward are taken before any length check. They stay within the eight held
  // bytes, but only rows whose check passes show them.
  const uint16_t index = static_cast<uint16_t>(fmt::LittleEndian(&d[2], 2));
  const uint32_t address = fmt::LittleEndian(&d[2], 4);

  // Requests use all of D1 as the service code; no error bit is masked.
  switch (d[1]) {
    case 0x01:
      if (dlc == 8) {
        // CHK is D2-D3, VER is D4-D5 and NUMVARS is D6-D7, each little-endian.
        t.Text(" LOGON REQ  CHK ").Value(index).Text("  VER ").Value(fmt::LittleEndian(&d[4], 2));
        t.Text("  NUMVARS ").Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" LOGON REQ   (*DLC Error*)");
      }
      break;
    case 0x02: t.Text(dlc == 2 ? " LOGOFF REQ" : " LOGOFF REQ   (*DLC Error*)"); break;
    case 0x03:
      if (dlc == 4) {
        t.Text(" SERVICE_READ REQ  INDEX ");
        AppendEkuIndex(t, index);
      } else {
        t.Text(" SERVICE_READ REQ  (*DLC Error*)");
      }
      break;
    case 0x04:
      // A write needs at least one data byte after the index D2-D3; the list starts at D4.
      if (dlc >= 5) {
        t.Text(" SERVICE_WRITE REQ  INDEX ");
        AppendEkuIndex(t, index);
        AppendDataList(t, message, 4);
      } else {
        t.Text(" SERVICE_WRITE REQ  (*DLC Error*)");
      }
      break;
    case 0x10:
      if (dlc == 4) {
        t.TextAndIndex(" READ_INDEX_EXP REQ ", index);
      } else {
        t.Text(" READ_INDEX_EXP REQ  (*DLC Error*)");
      }
      break;
    case 0x11:
      if (dlc >= 5) {
        t.TextAndIndex(" WRITE_INDEX_EXP REQ ", index).Text("  VALUE ");
        // This is the only request row that can return false, which empties the whole text.
        return AppendExpeditedValue(t, message);
      }
      t.Text(" WRITE_INDEX_EXP REQ   (*DLC Error*)");
      break;
    case 0x12:
      if (dlc == 8) {
        t.TextAndIndex(" READ_INDEX_SEG_STA REQ ", index).Text("  NUMBYTES ").Value(fmt::LittleEndian(&d[4], 4));
      } else {
        t.Text(" READ_INDEX_SEG_STA REQ  (*DLC Error*)");
      }
      break;
    case 0x13:
      if (dlc == 8) {
        t.TextAndIndex(" READ_INDEX_SEG_FLO REQ ", index).Text("  NUMLEFT ").Value(fmt::LittleEndian(&d[4], 4));
      } else {
        t.Text(" READ_INDEX_SEG_FLO REQ  (*DLC Error*)");
      }
      break;
    case 0x14:
      if (dlc == 8) {
        t.TextAndIndex(" WRITE_INDEX_SEG_STA REQ ", index).Text("  NUMBYTES ").Value(fmt::LittleEndian(&d[4], 4));
      } else {
        t.Text(" WRITE_INDEX_SEG_STA REQ  (*DLC Error*)");
      }
      break;
    case 0x15:
      if (dlc >= 4) {
        // D2 is the block counter and the list starts at D3, so DLC 4 lists one byte.
        t.Text(" WRITE_INDEX_SEG_DAT REQ  BLK ").Byte(d[2]);
        AppendDataList(t, message, 3);
      } else {
        t.Text(" WRITE_INDEX_SEG_DAT REQ  (*DLC Error*)");
      }
      break;
    case 0x20:
      if (dlc == 7) {
        // ADDRESS is D2-D5, little-endian, and NUMBYTES is the single byte D6.
        t.Text(" READ_EEP_EXP REQ  ADDRESS ").Value(address).Text("  NUMBYTES ").Byte(d[6]);
      } else {
        t.Text(" READ_EEP_EXP REQ  (*DLC Error*)");
      }
      break;
    case 0x21:
      if (dlc >= 7) {
        // D7 joins the list only when DLC exceeds 7.
        t.Text(" WRITE_EEP_EXP REQ  ADDRESS ").Value(address).Text("  DATA [").Byte(d[6]);
        if (dlc > 7) {
          t.Text(",").Byte(d[7]);
        }
        t.Text("]");
      } else {
        t.Text(" WRITE_EEP_EXP REQ  (*DLC Error*)");
      }
      break;
    case 0x22:
      if (dlc == 8) {
        // Here NUMBYTES is the two bytes D6-D7, unlike the single byte of READ_EEP_EXP.
        t.Text(" READ_EEP_SEG_STA REQ  ADDRESS ").Value(address).Text("  NUMBYTES ").Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" READ_EEP_SEG_STA REQ  (*DLC Error*)");
      }
      break;
    case 0x23:
      if (dlc == 8) {
        t.Text(" READ_EEP_SEG_FLO REQ  ADDRESS ").Value(address).Text("  NUMLEFT ").Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" READ_EEP_SEG_FLO REQ  (*DLC Error*)");
      }
      break;
    case 0x24:
      if (dlc == 8) {
        t.Text(" WRITE_EEP_SEG_STA REQ  ADDRESS ")
            .Value(address)
            .Text("  NUMBYTES ")
            .Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" WRITE_EEP_SEG_STA REQ  (*DLC Error*)");
      }
      break;
    case 0x25:
      if (dlc >= 4) {
        t.Text(" WRITE_EEP_SEG_DAT REQ  BLK ").Byte(d[2]);
        AppendDataList(t, message, 3);
      } else {
        t.Text(" WRITE_EEP_SEG_DAT REQ  (*DLC Error*)");
      }
      break;
    case 0x50:
      // D2, the list index, is appended only when DLC is 3.
      t.Text(dlc == 3 ? " UPD_LIST_CHECK REQ  IDX " : " UPD_LIST_CHECK REQ  (*DLC Error*)");
      if (dlc == 3) {
        t.Byte(d[2]);
      }
      break;
    case 0x51:
      t.Text(dlc == 3 ? " CHK_LIST_CHECK REQ  IDX " : " CHK_LIST_CHECK REQ  (*DLC Error*)");
      if (dlc == 3) {
        t.Byte(d[2]);
      }
      break;
    // Unknown codes keep the header and return true, so the line is kept.
    default: t.Text(" unknown service"); break;
  }
  return true;
}

// Response text after the header. False: the whole text is empty.
bool AppendEkuResponse(fmt::C_Text &t, const T_ZELCAN_Msg_RX &message) {
  const uint8_t *const d = message.au8_Data;
  const uint8_t dlc = message.u8_DLC;
  // Bit 7 of D1 flags an error answer; bits 0-6 give the service, so 0x83 is an erroneous
  // SERVICE_READ.
  const uint8_t service = d[1] & 0x7FU;
  const bool error = (d[1] & 0x80U) != 0;
  // D2-D3 serves as the error code, CHK or index, depending on the row.
  const uint16_t word = static_cast<uint16_t>(fmt::LittleEndian(&d[2], 2));
  const uint32_t address = fmt::LittleEndian(&d[2], 4);
  // The error text of a row: the label, "  ERR " and the error name of D2-3.
  const auto errorText = [&](const char *label) {
    t.Text(label).Text("  ERR ");
    AppendEkuError(t, word);
  };

  switch (service) {
    case 0x01:
      // LOGON needs eight bytes either way; with the error flag set, CHK is replaced by the error
      // name, but VER and NUMVARS still follow.
      if (dlc == 8) {
        if (error) {
          errorText(" LOGON RSP");
        } else {
          t.Text(" LOGON RSP  CHK ").Value(word);
        }
        t.Text("  VER ").Value(fmt::LittleEndian(&d[4], 2)).Text("  NUMVARS ").Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" LOGON RSP   (*DLC Error*)");
      }
      break;
    case 0x02:
      // Most rows follow this pattern: an error answer is exactly four bytes, a success has its
      // own length, and any other mix shows the DLC error.
      if (dlc == 4 && error) {
        errorText(" LOGOFF RSP");
      } else if (dlc == 2 && !error) {
        t.Text(" LOGOFF RSP  OK");
      } else {
        t.Text(" LOGOFF RSP   (*DLC Error*)");
      }
      break;
    case 0x03:
      if (dlc == 4 && error) {
        errorText(" SERVICE_READ RSP");
      } else if (dlc >= 5 && !error) {
        t.Text(" SERVICE_READ RSP  INDEX ");
        AppendEkuIndex(t, word);
        AppendDataList(t, message, 4);
      } else {
        t.Text(" SERVICE_READ RSP  (*DLC Error*)");
      }
      break;
    case 0x04:
      if (dlc == 4 && error) {
        errorText(" SERVICE_WRITE RSP");
      } else if (dlc == 4) {
        t.Text(" SERVICE_WRITE RSP  INDEX ");
        AppendEkuIndex(t, word);
      } else {
        t.Text(" SERVICE_WRITE RSP  (*DLC Error*)");
      }
      break;
    case 0x10:
      if (dlc == 4 && error) {
        errorText(" READ_INDEX_EXP RSP");
      } else if (dlc >= 5 && !error) {
        t.TextAndIndex(" READ_INDEX_EXP RSP ", word).Text("  VALUE ");
        // As with the expedited write request, DLC 7 or above 8 returns false and empties the
        // text.
        return AppendExpeditedValue(t, message);
      } else {
        t.Text(" READ_INDEX_EXP RSP  (*DLC Error*)");
      }
      break;
    case 0x11:
      if (dlc == 4 && error) {
        errorText(" WRITE_INDEX_EXP RSP");
      } else if (dlc == 4) {
        t.TextAndIndex(" WRITE_INDEX_EXP RSP ", word);
      } else {
        t.Text(" WRITE_INDEX_EXP RSP   (*DLC Error*)");
      }
      break;
    case 0x12:
      // Segment-data error answers are accepted at any length of four or more.
      if (dlc >= 4 && error) {
        errorText(" READ_INDEX_SEG_DAT RSP");
      } else if (dlc >= 4) {
        t.Text(" READ_INDEX_SEG_DAT RSP  BLK ").Byte(d[2]);
        AppendDataList(t, message, 3);
        // A four-byte answer is shown two ways: as block D2 with data D3, and as index D2-D3 after
        // "(OR:".
        if (dlc == 4) {
          t.TextAndIndex(" (OR:", word).Text(")");
        }
      } else {
        t.Text(" READ_INDEX_SEG_DAT RSP  (*DLC Error*)");
      }
      break;
    case 0x14:
      if (dlc == 4 && error) {
        errorText(" WRITE_INDEX_SEG_FLO RSP");
      } else if (dlc == 8 && !error) {
        // INDEX is D2-D3 as a plain number, not a name from AppendEkuIndex; NUMLEFT is D4-D7.
        t.Text(" WRITE_INDEX_SEG_FLO RSP  INDEX ").Value(word).Text("  NUMLEFT ").Value(fmt::LittleEndian(&d[4], 4));
      } else {
        t.Text(" WRITE_INDEX_SEG_FLO RSP  (*DLC Error*)");
      }
      break;
    case 0x15:
      if (dlc == 4 && error) {
        errorText(" WRITE_INDEX_SEG_FIN RSP");
      } else if (dlc == 8 && !error) {
        t.Text(" WRITE_INDEX_SEG_FIN RSP  INDEX ").Value(word).Text("  NUMTOTAL ").Value(fmt::LittleEndian(&d[4], 4));
      } else {
        t.Text(" WRITE_INDEX_SEG_FIN RSP  (*DLC Error*)");
      }
      break;
    case 0x20:
      if (dlc == 4 && error) {
        errorText(" READ_EEP_EXP RSP");
      } else if (dlc >= 7 && !error) {
        // Above 8 the list stays open, as older protocol files show it.
        t.Text(" READ_EEP_EXP RSP  ADDRESS ").Value(address).Text("  DATA [");
        if (dlc == 7) {
          t.Byte(d[6]).Text("]");
        } else if (dlc == 8) {
          t.Byte(d[6]).Text(",").Byte(d[7]).Text("]");
        }
      } else {
        t.Text(" READ_EEP_EXP RSP  (*DLC Error*)");
      }
      break;
    case 0x21:
      if (dlc == 4 && error) {
        errorText(" WRITE_EEP_EXP RSP");
      } else if (dlc >= 7 && !error) {
        // An error answer never reads as a completed write.
        t.Text(" WRITE_EEP_EXP RSP  ADDRESS ").Value(address).Text("  DATA ").Byte(d[6]);
        // D7 follows, after a blank, when DLC is above 7.
        if (dlc > 7) {
          t.Text(" ").Byte(d[7]);
        }
      } else {
        t.Text(" WRITE_EEP_EXP RSP  (*DLC Error*)");
      }
      break;
    case 0x22:
      if (dlc >= 4 && error) {
        errorText(" READ_EEP_SEG_DAT RSP");
      } else if (dlc >= 4) {
        t.Text(" READ_EEP_SEG_DAT RSP  BLK ").Byte(d[2]);
        AppendDataList(t, message, 3);
        // A six-byte answer is also shown as ADDRESS D2-D5.
        if (dlc == 6) {
          t.Text(" (OR: ADDRESS ").Value(address).Text(")");
        }
      } else {
        t.Text(" READ_EEP_SEG_DAT RSP  (*DLC Error*)");
      }
      break;
    case 0x24:
      if (dlc == 4 && error) {
        errorText(" WRITE_EEP_SEG_FLO RSP");
      } else if (dlc == 8 && !error) {
        // ADDRESS is D2-D5 and NUMLEFT is the two bytes D6-D7.
        t.Text(" WRITE_EEP_SEG_FLO RSP  ADDRESS ").Value(address).Text("  NUMLEFT ").Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" WRITE_EEP_SEG_FLO RSP  (*DLC Error*)");
      }
      break;
    case 0x25:
      if (dlc == 4 && error) {
        errorText(" WRITE_EEP_SEG_FIN RSP");
      } else if (dlc == 8 && !error) {
        t.Text(" WRITE_EEP_SEG_FIN RSP  ADDRESS ")
            .Value(address)
            .Text("  NUMTOTAL ")
            .Value(fmt::LittleEndian(&d[6], 2));
      } else {
        t.Text(" WRITE_EEP_SEG_FIN RSP  (*DLC Error*)");
      }
      break;
    case 0x50:
      if (dlc == 4 && error) {
        errorText(" UPD_LIST_CHECK RSP");
      } else if (dlc == 3 && !error) {
        t.Text(" UPD_LIST_CHECK RSP  IDX ").Byte(d[2]);
      } else {
        t.Text(" UPD_LIST_CHECK RSP  (*DLC Error*)");
      }
      break;
    case 0x51:
      if (dlc == 4 && error) {
        errorText(" CHK_LIST_CHECK RSP");
      } else if (dlc == 4) {
        // D2 is the list index and D3 is the byte shown after OK.
        t.Text(" CHK_LIST_CHECK RSP  IDX ").Byte(d[2]).Text("  OK ").Byte(d[3]);
      } else {
        t.Text(" CHK_LIST_CHECK RSP  (*DLC Error*)");
      }
      break;
    default:  // 0x13, 0x23 and every code not listed
      t.Text(" unknown service");
      break;
  }
  return true;
}

}  // namespace

C_CMONProtocolZORP_IP_EKU::C_CMONProtocolZORP_IP_EKU() : C_CMONProtocolPAXOR_EKU() {}

C_CMONProtocolZORP_IP_EKU::~C_CMONProtocolZORP_IP_EKU() = default;

C_ZCLString C_CMONProtocolZORP_IP_EKU::GetProtocolName() const { return C_ZCLString("ZEL ZORP-IP!/EKU"); }

C_ZCLString C_CMONProtocolZORP_IP_EKU::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  // Any nonzero extended flag, not only 1, selects the ZORP-IP! decoder.
  return message.u8_XTD != 0 ? prv_MessageToStringZORP_IP(message) : prv_MessageToStringEKU(message);
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_MessageToStringZORP_IP(const T_ZELCAN_Msg_RX &message) const {
  C_ZCLString result;
  // Only an RTR value of exactly 1 is skipped; any other value decodes the data bytes.
  if (message.u8_RTR == 1) {
    return result;
  }
  std::string &s = result.AsStdString();
  s.reserve(96);
  // Numbers follow the object's mq_Decimal setting at the time of the call.
  fmt::C_Text t{s, mq_Decimal};
  AppendZorpIp(t, message);
  return result;
}

// The size is an 8-bit value here before it reaches the helper, so at most 255 can be passed.
C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_ZORPIPGetApplData(const uint8_t p0, const uint8_t p1,
                                                             const uint8_t *const payload, const uint8_t size,
                                                             const bool request) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendApplData(t, p0, p1, payload, size, request);
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_ZORPIPGetAccessType(const uint8_t type) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendAccessType(t, type);
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_ZORPIPGetAppErrorFromCode(const uint8_t code) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendAppError(t, code);
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_ZORPIPGetTPErrorFromCode(const uint8_t code) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendTPError(t, code);
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_MessageToStringEKU(const T_ZELCAN_Msg_RX &message) const {
  C_ZCLString result;
  const uint32_t id = message.u32_ID;
  // Only data frames with RTR 0, identifiers 0x50 to 0x150, DLC 2 or more and D0 equal to 0xFD are
  // decoded; anything else gives an empty text.
  if (id < 0x50U || id > 0x150U || message.u8_RTR != 0 || message.u8_DLC < 2 || message.au8_Data[0] != 0xFDU) {
    return result;
  }
  std::string &s = result.AsStdString();
  s.reserve(96);
  fmt::C_Text t{s, mq_Decimal};
  // Odd identifiers are requests: 0x55 gives "->" and node byte 0x54 - 0x50 = 4.
  const bool request = (id & 1U) != 0;
  // Node byte: the low eight identifier bits without bit 0, minus 0x50, in 8 bits
  // (0x150 gives 0, like 0x50).
  t.Text(request ? "-> " : "<- ").Byte(static_cast<uint8_t>((id & 0xFEU) - 0x50U));
  // When the row returns false, the header already written is dropped as well.
  if (!(request ? AppendEkuRequest(t, message) : AppendEkuResponse(t, message))) {
    s.clear();
  }
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_EKUGetErrorFromCode(const uint16_t code) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendEkuError(t, code);
  return result;
}

C_ZCLString C_CMONProtocolZORP_IP_EKU::prv_EKUServiceIndexToString(const uint16_t index) const {
  C_ZCLString result;
  fmt::C_Text t{result.AsStdString(), mq_Decimal};
  AppendEkuIndex(t, index);
  return result;
}

}  // namespace ZELCMONPROTOCOL
