/*
 * Turns ZEL FF frames into one line of text without keeping any state between frames.
 * MessageToString filters the identifier window and writes the direction and node. It names the
 * service from the low nibble of D0 and the frame kind from bit 7 and the block byte. A second
 * switch then appends the service's fields. Where the data length is too short for a field, the
 * marker " !!WRONG_DLC!!" is appended and the text keeps what was written.
 */
#include "Ccmonprotocolzelff.h"

#include <string>

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

C_CMONProtocolZELFF::C_CMONProtocolZELFF() = default;

C_CMONProtocolZELFF::~C_CMONProtocolZELFF() = default;

namespace {

enum : uint8_t {
  kData = 0,
  kGetCfg = 1,
  kSetCfg = 2,
  kHandshake = 3,
  kDownload = 4,
  kResponseReady = 5,
  kError = 15,
};

const char kWrongDlc[] = " !!WRONG_DLC!!";

}  // namespace

C_ZCLString C_CMONProtocolZELFF::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  const uint32_t id = message.u32_ID;
  C_ZCLString text;
  // The window is 0x480 to 0x5C4 inclusive; any other identifier gives the empty text.
  if (id < 0x480 || id > 0x5C4) {
    return text;
  }
  const uint8_t *const data = message.au8_Data;
  const unsigned dlc = message.u8_DLC;
  const bool dec = mq_Decimal;
  std::string &s = text.AsStdString();
  s.reserve(80);

  // " DATA:" and, for bytes first to 7, a blank and the byte.
  const auto appendData = [&](unsigned first) {
    s.append(" DATA:");
    for (unsigned i = first; i < 8U; ++i) {
      s.push_back(' ');
      fmt::AppendByte(s, dec, data[i]);
    }
  };

  s.append((id & 1U) != 0 ? "REQ -> " : "RES <- ");
  // For example, 0x483 is odd, so it is a request to node (0x483 - 0x480) >> 1 = 1. The top
  // identifier 0x5C4 is node 162, which fits the byte.
  fmt::AppendByte(s, dec, static_cast<uint8_t>((id - 0x480U) >> 1));
  // A frame shorter than two bytes shows only the direction, the node and the marker.
  if (dlc < 2) {
    s.append(kWrongDlc);
    return text;
  }
  // Values 6 to 14 end the text with " unknown service", which is not empty.
  const uint8_t service = static_cast<uint8_t>(data[0] & 0x0FU);
  switch (service) {
    case kData: s.append(" DATA"); break;
    case kGetCfg: s.append(" GET_CFG"); break;
    case kSetCfg: s.append(" SET_CFG"); break;
    case kHandshake: s.append(" HANDSHAKE"); break;
    case kDownload: s.append(" DOWNLOAD"); break;
    case kResponseReady: s.append("  RESPONSE_READY"); break;
    case kError: s.append(" ERROR"); break;
    default: s.append(" unknown service"); return text;
  }
  const bool last = (data[0] & 0x80U) != 0;
  const uint8_t block = data[1];
  // The last flag and whether the block is 0 choose the tag: SF for last with block 0, LF for last
  // with another block, FF for not last with block 0, and CF otherwise.
  s.append(last ? (block == 0 ? "(SF)" : "(LF)") : (block == 0 ? "(FF)" : "(CF)"));
  // For RESPONSE_READY, byte 1 is shown as the handle instead.
  if (service != kResponseReady) {
    s.append(" BLK=");
    fmt::AppendByte(s, dec, block);
  }

  switch (service) {
    case kData:
      // The first data block carries a 16-bit size in D2-D3 before its data from D4, so it needs
      // five bytes.
      if (block == 0) {
        if (dlc < 5) {
          s.append(kWrongDlc);
        } else {
          s.append(" SIZE:");
          fmt::AppendValue(s, dec, prv_BytesToWordLowHigh(&data[2]));
          appendData(4);
        }
      } else if (dlc < 3) {
        s.append(kWrongDlc);
      } else {
        appendData(2);
      }
      break;
    case kGetCfg: appendData(2); break;
    case kSetCfg:
      if (dlc < 3) {
        s.append(kWrongDlc);
      } else if (data[2] == 0) {
        s.append(" SET_SEG_PARAMS");
        if (dlc < 7) {
          s.append(kWrongDlc);
        } else {
          s.append(" Ver:");
          fmt::AppendValue(s, dec, prv_BytesToWordLowHigh(&data[3]));
          s.append(" BSmax:");
          fmt::AppendByte(s, dec, data[5]);
          s.append(" STmin:");
          fmt::AppendByte(s, dec, data[6]);
        }
      } else {
        appendData(2);
      }
      break;
    case kHandshake: break;
    case kDownload:
      // The first download block carries a 32-bit size in D2 to D5 and needs six bytes.
      if (block == 0) {
        if (dlc < 6) {
          s.append(kWrongDlc);
        } else {
          s.append(" SIZE:");
          fmt::AppendValue(s, dec, prv_BytesToDwordLowHigh(&data[2]));
          appendData(6);
        }
      } else if (dlc < 3) {
        s.append(kWrongDlc);
      } else {
        appendData(2);
      }
      break;
    case kResponseReady:
      s.append(" HANDLE: ");
      fmt::AppendValue(s, dec, block);
      break;
    // Unlisted services returned earlier, so only kError reaches this branch.
    default:  // kError
      if (dlc < 6) {
        s.append(kWrongDlc);
      } else {
        s.append(" ERROR: ");
        fmt::AppendValue(s, dec, prv_BytesToDwordLowHigh(&data[2]));
      }
      break;
  }
  return text;
}

C_ZCLString C_CMONProtocolZELFF::GetProtocolName() const { return C_ZCLString("ZEL FF"); }

}  // namespace ZELCMONPROTOCOL
