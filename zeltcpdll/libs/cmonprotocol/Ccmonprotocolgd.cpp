/*
 * Turns a received frame on identifiers 0x600 to 0x6FF into one line of generic-driver protocol
 * text; any other identifier gives the empty text. MessageToString decodes the request flag and
 * index once. A set of local lambdas then builds the pieces, all appending to the same string
 * through one fmt::C_Text that carries the decimal flag. A switch on the service byte picks which
 * pieces to join. StatusName and ControlName turn status and control codes into words, with
 * UNKNOWN for any code they do not list.
 */
#include "Ccmonprotocolgd.h"

#include <string>

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

C_CMONProtocolGD::C_CMONProtocolGD() = default;

C_CMONProtocolGD::~C_CMONProtocolGD() = default;

namespace {

// Codes 3 and 4 are not listed, so they give UNKNOWN here, while ControlName names them.
const char *StatusName(uint8_t code) {
  switch (code) {
    case 0: return "COMPLETED";
    case 1: return "PARTIAL";
    case 2: return "ABORTED";
    case 5: return "REPEAT";
    default: return "UNKNOWN";
  }
}

const char *ControlName(uint8_t code) {
  switch (code) {
    case 0: return "COMPLETED";
    case 1: return "PARTIAL";
    case 2: return "ABORTED";
    case 3: return "TIMEOUT";
    case 4: return "IDLE";
    case 5: return "REPEAT";
    default: return "UNKNOWN";
  }
}

}  // namespace

C_ZCLString C_CMONProtocolGD::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  const uint32_t id = message.u32_ID;
  C_ZCLString text;
  // Checked before any data byte is read, so frames outside the range cost nothing beyond this
  // test.
  if (id < 0x600 || id > 0x6FF) {
    return text;
  }
  const uint8_t *const data = message.au8_Data;
  const bool dec = mq_Decimal;
  // Bit 7 of byte 2 is the request flag and is masked out of the index below. For example, bytes 1
  // and 2 of 0x34 and 0x92 give a request with index 0x34 + 256 * 0x12 = 0x1234.
  const bool request = (data[2] & 0x80U) != 0;
  const uint32_t index = data[1] + 256U * (data[2] & 0x7FU);
  std::string &s = text.AsStdString();
  s.reserve(112);

  fmt::C_Text t{s, dec};
  const auto byte = [&](uint8_t value) { t.Byte(value); };
  const auto value = [&](uint32_t v) { t.Value(v); };
  // Takes the sender's two address numbers from bits 4-7 and 0-3 of the identifier: 0x6A3 gives A
  // and 3.
  const auto sender = [&]() {
    byte(static_cast<uint8_t>((id >> 4) & 0x0FU));
    s.push_back('/');
    byte(static_cast<uint8_t>(id & 0x0FU));
  };
  // Writes the receiver after the sender, as the high nibble of byte 0, then '/', then its low
  // nibble.
  const auto route = [&]() {
    sender();
    s.append(" -> ");
    byte(static_cast<uint8_t>(data[0] >> 4));
    s.push_back('/');
    byte(static_cast<uint8_t>(data[0] & 0x0FU));
  };
  // route + label + idx: the common start of most texts.
  const auto head = [&](const char *label) {
    route();
    s.append(label);
    value(index);
  };
  const auto data16 = [&]() {
    s.append(", DATA: ");
    value(fmt::LittleEndian(&data[5], 2));
  };
  // Reads the time from bytes 4 to 7 in low-to-high order. Only the sender is shown, with no
  // receiver or index.
  const auto systime = [&](const char *label) {
    sender();
    s.append(label);
    value(prv_BytesToDwordLowHigh(&data[4]));
    s.append("ms)");
  };
  // Reads the block count little-endian from bytes 4-5. Byte 7 packs the repeat count in its high
  // nibble and the acknowledge count in its low one: 0x32 gives REP 3, ACK 2.
  const auto nobRepAck = [&]() {
    s.append(", NOB: ");
    value(fmt::LittleEndian(&data[4], 2));
    s.append(", REP: ");
    value(data[7] >> 4);
    s.append(", ACK: ");
    value(data[7] & 0x0FU);
  };
  // Shows byte 7 twice, first as a number and then as its control name.
  const auto statCtrl = [&]() {
    s.append(", STAT: ");
    value(data[7]);
    s.append(", CTRL: ");
    s.append(ControlName(data[7]));
  };
  // Values 0 to 99 are tenths of a percent: 25 gives 2, '.', 5, '%'. Values 110 to 200 are whole
  // percent above 100: 150 gives 50%. Values 100 to 109 and anything above 200 give invalid.
  const auto hysteresis = [&](uint8_t x) {
    if (x <= 99) {
      byte(static_cast<uint8_t>(x / 10U));
      s.push_back('.');
      byte(static_cast<uint8_t>(x % 10U));
      s.push_back('%');
    } else if (x >= 110 && x <= 200) {
      byte(static_cast<uint8_t>(x - 100U));
      s.push_back('%');
    } else {
      s.append("invalid");
    }
  };
  const auto ecrrRequest = [&]() {
    s.append(", WAIT: ");
    if (data[4] == 0) {
      s.append("NO");
    } else {
      // Byte 4 counts 100 ms steps, so 3 gives 300ms.
      value(data[4] * 100U);
      s.append("ms");
    }
    s.append(", HYST HIGH: ");
    hysteresis(data[5]);
    s.append(", HYST LOW: ");
    hysteresis(data[6]);
  };
  const auto dataBytes = [&]() {
    static const char *const kLabels[] = {", DB1: ", ", DB2: ", ", DB3: ", ", DB4: "};
    for (unsigned i = 0; i < 4; ++i) {
      s.append(kLabels[i]);
      value(data[4 + i]);
    }
  };

  // Byte 3 selects the service. The request flag then chooses between the request and response
  // texts of that service.
  switch (data[3]) {
    case 0xB3: head(", HS on SRR IDX: "); break;
    case 0xBB: head(", HS on ECRR IDX: "); break;
    case 0xC0:
      // A receiver byte of 0xFF addresses all nodes, so neither a receiver nor an index is shown.
      if (data[0] == 0xFF) {
        sender();
        s.append(", ABORT GLOBAL REQ");
      } else {
        head(", ABORT INDIVIDUAL REQ IDX: ");
      }
      break;
    case 0xC3:
      if (request) {
        head(", SRR REQ HS IDX: ");
      } else {
        head(", SRR RES HS IDX: ");
        data16();
      }
      break;
    case 0xC5:
      if (request) {
        head(", SRR REQ IDX: ");
      } else {
        head(", SRR RES IDX: ");
        data16();
      }
      break;
    case 0xC7:
      // Byte 6 holds the sub-code, and each sub-code is matched with only one direction. A known
      // sub-code arriving with the other direction therefore also leaves the text empty.
      if (request && data[6] == 0x00) {
        head(", BLOCK TRANSFER READ REQ IDX: ");
        nobRepAck();
      } else if (request && data[6] == 0x2D) {
        head(", BLOCK TRANSFER READ ACK IDX: ");
        s.append(", STATUS: ");
        s.append(StatusName(data[7]));
      } else if (request && data[6] == 0x80) {
        head(", BLOCK TRANSFER WRITE REQ IDX: ");
        nobRepAck();
      } else if (request && data[6] == 0xAC) {
        head(", BLOCK TRANSFER WRITE CTRL IDX: ");
        statCtrl();
      } else if (!request && data[6] == 0x2C) {
        head(", BLOCK TRANSFER READ CTRL IDX: ");
        statCtrl();
      } else if (!request && data[6] == 0xAD) {
        head(", BLOCK TRANSFER WRITE ACK IDX: ");
        s.append(", STATUS: ");
        s.append(StatusName(data[7]));
      }
      // any other sub-code: the empty text
      break;
    case 0xCA:
      if (request) {
        head(", ECRR REQ IDX: ");
        ecrrRequest();
      } else {
        head(", ECRR RES IDX: ");
        data16();
      }
      break;
    case 0xCB:
      if (request) {
        head(", ECRR REQ HS IDX: ");
        ecrrRequest();
      } else {
        head(", ECRR RES HS IDX: ");
        data16();
      }
      break;
    case 0xCF:
      if (request) {
        head(", TCRR REQ IDX: ");
        s.append(", PERIOD: ");
        // Byte 4 encodes the period: 0 is 5ms, 1 to 99 are tens of ms (20 gives 200ms), and 101 to
        // 255 are seconds above 100 (105 gives 5sec).
        if (data[4] == 0) {
          s.append("5ms");
        } else if (data[4] < 100) {
          value(data[4] * 10U);
          s.append("ms");
        } else if (data[4] == 100) {
          s.append("invalid");
        } else {
          value(data[4] - 100U);
          s.append("sec");
        }
      } else {
        head(", TCRR RES IDX: ");
        data16();
      }
      break;
    case 0xD3:
      if (request) {
        head(", IMMEDIATE WRITE HS IDX: ");
        data16();
      } else {
        head(", HS on IMMEDIATE WRITE IDX: ");
      }
      break;
    case 0xD5:
      head(", IMMEDIATE WRITE IDX: ");
      data16();
      break;
    case 0xD7:
      head(request ? ", BLOCK TRANSFER WRITE DATA IDX: " : ", BLOCK TRANSFER READ DATA IDX: ");
      dataBytes();
      break;
    case 0xF0: systime(", LOGON (SYSTIME: "); break;
    case 0xFA: systime(", LIFE (SYSTIME: "); break;
    case 0xFF: systime(", LOGOFF (SYSTIME: "); break;
    // Lists the identifier, frame format, DLC and all eight data bytes, whatever value the DLC
    // holds.
    default: {
      s.append(" unknown service (ID: ");
      value(id);
      s.append(message.u8_XTD == 1 ? ", XTD: 29Bit" : ", XTD: 11Bit");
      s.append(", DLC: ");
      value(message.u8_DLC);
      static const char *const kLabels[] = {", DB0: ", ", DB1: ", ", DB2: ", ", DB3: ",
                                            ", DB4: ", ", DB5: ", ", DB6: ", ", DB7: "};
      for (unsigned i = 0; i < 8; ++i) {
        s.append(kLabels[i]);
        value(data[i]);
      }
      s.push_back(')');
      break;
    }
  }
  return text;
}

C_ZCLString C_CMONProtocolGD::GetProtocolName() const { return C_ZCLString("QX Generic Driver"); }

}  // namespace ZELCMONPROTOCOL
