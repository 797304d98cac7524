/*
 * Turns one CAN message into CANopen text by its identifier range: node guarding and heartbeat,
 * NMT commands, SYNC, EMCY and SDO server and client frames. Any other identifier gives the empty
 * text, and the dispatcher then falls back to Layer 2. Two code tables give readable names for
 * EMCY error classes and SDO abort codes and are searched linearly. Node numbers, data bytes and
 * sizes follow the decimal flag, while index and subindex are always hexadecimal.
 */
#include "Ccmonprotocolcanopen.h"

#include <string>

#include "Ccmonformat.h"

using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

C_CMONProtocolCANopen::C_CMONProtocolCANopen() = default;

C_CMONProtocolCANopen::~C_CMONProtocolCANopen() = default;

namespace {

struct CodeText {
  uint32_t code;
  const char *text;
};

// Looked up with data byte 1, the high byte of the little-endian error code held in bytes 0 and 1.
const CodeText kEmcyClasses[] = {
    {0x00, "(err reset)"},
    {0x10, "(generic err)"},
    {0x20, "(current)"},
    {0x21, "(current input side)"},
    {0x22, "(current inside)"},
    {0x23, "(current output side)"},
    {0x30, "(voltage)"},
    {0x31, "(mains voltage)"},
    {0x32, "(voltage inside)"},
    {0x33, "(output voltage)"},
    {0x40, "(temperature)"},
    {0x41, "(ambient temperature)"},
    {0x42, "(device temperature)"},
    {0x50, "(device hardware)"},
    {0x60, "(device software)"},
    {0x61, "(internal software)"},
    {0x62, "(user software)"},
    {0x63, "(data set)"},
    {0x70, "(additional modules)"},
    {0x80, "(monitoring)"},
    {0x81, "(communication)"},
    {0x82, "(protocol error)"},
    {0x90, "(external error)"},
    {0xF0, "(additional functions)"},
    {0xFF, "(device specific)"},
};

// Looked up with the full 32-bit abort code, read little-endian from data bytes 4 to 7.
const CodeText kAbortCodes[] = {
    {0x05030000, "(toggle bit not alternated)"},
    {0x05040000, "(SDO timed out)"},
    {0x05040001, "(command specifier invalid)"},
    {0x05040002, "(invalid block size)"},
    {0x05040003, "(invalid sequence number)"},
    {0x05040004, "(CRC error)"},
    {0x05040005, "(out of memory)"},
    {0x06010000, "(unsupported access)"},
    {0x06010001, "(reading a WO object)"},
    {0x06010002, "(writing an RO object)"},
    {0x06020000, "(object does not exist)"},
    {0x06040041, "(object cannot be mapped)"},
    {0x06040042, "(mapping overflow)"},
    {0x06040043, "(parameter incompatible)"},
    {0x06040047, "(internal incompatibility)"},
    {0x06060000, "(hardware error)"},
    {0x06070010, "(data length does not match)"},
    {0x06070012, "(data length too high)"},
    {0x06070013, "(data length too low)"},
    {0x06090011, "(subindex does not exist)"},
    {0x06090030, "(value range exceeded)"},
    {0x06090031, "(value too high)"},
    {0x06090032, "(value too low)"},
    {0x06090036, "(min is greater than max)"},
    {0x08000000, "(general error)"},
    {0x08000020, "(application storage)"},
    {0x08000021, "(local control)"},
    {0x08000022, "(present device state)"},
    {0x08000023, "(dynamic OD error)"},
};

// Linear search in which the first matching entry wins; null means the code has no text, and
// callers then append nothing.
template <size_t N>
const char *Lookup(const CodeText (&table)[N], uint32_t code) {
  for (const CodeText &entry : table) {
    if (entry.code == code) {
      return entry.text;
    }
  }
  return nullptr;
}

// Index and subindex, always hexadecimal: "%X,%02X".
void AppendMultiplexer(std::string &s, const uint8_t *data) {
  // Example: data bytes 1 to 3 of 0x00, 0x10, 0x01 give "1000,01".
  fmt::AppendHex(s, C_CMONProtocolBase::prv_BytesToWordLowHigh(&data[1]), 1);
  s.push_back(',');
  fmt::AppendHex(s, data[3], 2);
}

}  // namespace

C_ZCLString C_CMONProtocolCANopen::MessageToString(const T_ZELCAN_Msg_RX &message) const {
  const uint32_t id = message.u32_ID;
  const uint8_t *const data = message.au8_Data;
  const bool dec = mq_Decimal;
  C_ZCLString text;
  std::string &s = text.AsStdString();
  s.reserve(96);

  // Data bytes first..last-1, each "byte(x) ".
  const auto appendBytes = [&](unsigned first, unsigned count) {
    // The stop at index 8 means no call reads past the eight data bytes, however large count is.
    for (unsigned i = first; i < first + count && i < 8U; ++i) {
      fmt::AppendByte(s, dec, data[i]);
      s.push_back(' ');
    }
  };

  // Example: identifier 0x705 gives node 0x705 & 0xFF = 5.
  if (id >= 0x701 && id <= 0x77F) {
    const uint8_t node = static_cast<uint8_t>(id & 0xFFU);
    // A remote frame or a frame with no data is the guard request, and data byte 0 is not read
    // then.
    if (message.u8_DLC == 0 || message.u8_RTR != 0) {
      s.append("Guard RQ ");
      fmt::AppendByte(s, dec, node);
      return text;
    }
    s.append("HB/Guard ");
    fmt::AppendByte(s, dec, node);
    s.append(" : TGL:");
    // Bit 7 of byte 0 is the toggle bit; bits 0 to 6 hold the state, and an unknown state is
    // printed as a number.
    s.push_back((data[0] & 0x80U) != 0 ? '1' : '0');
    s.append(" : ST:");
    switch (data[0] & 0x7FU) {
      case 0x00: s.append("BOOTUP"); break;
      case 0x04: s.append("STOPPED"); break;
      case 0x05: s.append("OPERATIONAL"); break;
      case 0x7F: s.append("PRE-OPERATIONAL"); break;
      default: fmt::AppendByte(s, dec, static_cast<uint8_t>(data[0] & 0x7FU)); break;
    }
    return text;
  }

  if (id == 0x000) {
    // Byte 1 is the target node, and 0 addresses all nodes.
    if (data[1] != 0) {
      s.append("NMT NODE ");
      fmt::AppendByte(s, dec, data[1]);
      s.append(": ");
    } else {
      s.append("NMT ALL NODES: ");
    }
    switch (data[0]) {
      case 0x01: s.append("START NODE"); break;
      case 0x02: s.append("STOP NODE"); break;
      case 0x80: s.append("ENTER PREOPERATIONAL"); break;
      case 0x81: s.append("RESET NODE"); break;
      case 0x82: s.append("RESET COMMUNICATION"); break;
      default: s.append("???"); break;
    }
    // The command is still printed when the length is wrong, and the error is added after it.
    if (message.u8_DLC != 2) {
      s.append(" (*DLC Error*)");
    }
    return text;
  }

  if (id == 0x080) {
    s.append("SYNC");
    return text;
  }

  if (id >= 0x081 && id <= 0x0FF) {
    s.append("EMCY NODE ");
    // The node is the low byte minus 0x80: identifier 0x085 gives node 5.
    fmt::AppendByte(s, dec, static_cast<uint8_t>((id & 0xFFU) - 0x80U));
    s.push_back(':');
    // No data means a startup message; any length other than 0 or 8 is flagged and the bytes are
    // not decoded.
    if (message.u8_DLC == 0) {
      s.append(" Startup");
    } else if (message.u8_DLC != 8) {
      s.append(" (*DLC Error*)");
    } else {
      for (unsigned i = 0; i < 8; ++i) {
        s.push_back(' ');
        fmt::AppendByte(s, dec, data[i]);
      }
      s.push_back(' ');
      const char *errorClass = Lookup(kEmcyClasses, data[1]);
      if (errorClass != nullptr) {
        s.append(errorClass);
      }
    }
    return text;
  }

  // Server responses come on 0x580 plus the node, client requests on 0x600 plus the node.
  const bool server = id >= 0x581 && id <= 0x5FF;
  const bool client = id >= 0x600 && id <= 0x67F;
  if (!server && !client) {
    return text;
  }
  // Masking leaves only 0x00, 0x20 and so on up to 0xE0; 0xA0, 0xC0 and 0xE0 return the empty
  // text, so the default case of each switch below can only be 0x80.
  const uint8_t command = static_cast<uint8_t>(data[0] & 0xE0U);
  if (command >= 0xA0) {
    return text;  // block transfers: not decoded
  }
  s.append(server ? "SDO SERVER " : "SDO CLIENT ");
  // Example: server 0x585 gives 0x85 - 0x80 = 5; client 0x605 gives 5 directly.
  fmt::AppendByte(s, dec, static_cast<uint8_t>(server ? (id & 0xFFU) - 0x80U : (id & 0xFFU)));
  s.append(": ");

  // All four are read from byte 0 for every command: n (bits 1 to 3) serves segments, while e
  // (bits 2 and 3), expedited (bit 1) and size given (bit 0) serve initiate frames.
  const unsigned nBits = (data[0] >> 1) & 0x07U;
  const unsigned eBits = (data[0] >> 2) & 0x03U;
  const bool expedited = (data[0] & 0x02U) != 0;
  const bool sizeGiven = (data[0] & 0x01U) != 0;

  // Segment: "Size:???" and seven bytes, or "Size:" + byte(k) + " " and k = 7 - n bytes.
  const auto appendSegment = [&]() {
    unsigned count = 7;
    if (nBits == 0) {
      s.append("Size:???");
    } else {
      // Example: n = 3 means three unused bytes, so four bytes, data 1 to 4, are shown.
      count = 7U - nBits;
      s.append("Size:");
      fmt::AppendByte(s, dec, static_cast<uint8_t>(count));
      s.push_back(' ');
    }
    appendBytes(1, count);
  };
  // Expedited: k = 4 - e bytes of data bytes 4 to 7 when the size is given, else all four.
  const auto expeditedCount = [&]() { return sizeGiven ? 4U - eBits : 4U; };
  const auto appendSize = [&](unsigned count) {
    s.append("Size:");
    fmt::AppendByte(s, dec, static_cast<uint8_t>(count));
    s.push_back(' ');
  };
  const auto appendAbort = [&]() {
    s.append("ABORT ");
    AppendMultiplexer(s, data);
    s.append("  Reason:");
    // The reason bytes are shown raw; only the server branch adds the text looked up from them.
    appendBytes(4, 4);
  };

  if (server) {
    switch (command) {
      case 0x00:
        s.append("UPLOAD SEG RES ");
        appendSegment();
        break;
      case 0x20: s.append("DOWNLOAD SEG RES "); break;
      case 0x40:
        if (expedited) {
          s.append("INIT UPLOAD EXP RES ");
          AppendMultiplexer(s, data);
          s.append("  ");
          // Example: byte 0 of 0x4B is expedited with the size given and e = 2, so 4 - 2 = 2
          // bytes, data 4 and 5, are shown.
          const unsigned count = expeditedCount();
          if (sizeGiven) {
            appendSize(count);
          } else {
            s.append("Size:??? ");
          }
          s.append("DB: ");
          appendBytes(4, count);
        } else {
          s.append("INIT UPLOAD SEG RES ");
          AppendMultiplexer(s, data);
          s.append("  Size: ");
          // In a segmented initiate, bytes 4 to 7 hold the total size as a little-endian value,
          // shown in the flag's form.
          fmt::AppendValue(s, dec, prv_BytesToDwordLowHigh(&data[4]));
        }
        break;
      case 0x60:
        s.append("INIT DOWNLOAD RES ");
        AppendMultiplexer(s, data);
        break;
      default: {  // 0x80
        appendAbort();
        const char *reason = Lookup(kAbortCodes, prv_BytesToDwordLowHigh(&data[4]));
        if (reason != nullptr) {
          s.push_back(' ');
          s.append(reason);
        }
        break;
      }
    }
  } else {
    switch (command) {
      case 0x00:
        s.append("DOWNLOAD SEG REQ ");
        appendSegment();
        break;
      case 0x20:
        if (expedited) {
          s.append("INIT DOWNLOAD EXP REQ ");
          AppendMultiplexer(s, data);
          s.append("  ");
          const unsigned count = expeditedCount();
          if (sizeGiven) {
            appendSize(count);
          } else {
            s.append("Size:???");
          }
          appendBytes(4, count);
        } else {
          s.append("INIT DOWNLOAD SEG REQ ");
          AppendMultiplexer(s, data);
          s.append("  Size: ");
          fmt::AppendValue(s, dec, prv_BytesToDwordLowHigh(&data[4]));
        }
        break;
      case 0x40:
        s.append("INIT UPLOAD REQ ");
        AppendMultiplexer(s, data);
        s.append("  ");
        break;
      case 0x60: s.append("UPLOAD SEG REQ "); break;
      default:  // 0x80
        appendAbort();
        break;
    }
  }
  return text;
}

C_ZCLString C_CMONProtocolCANopen::GetProtocolName() const { return C_ZCLString("CANopen"); }

}  // namespace ZELCMONPROTOCOL
