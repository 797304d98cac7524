// C_CMONProtocols: the protocol dispatcher. It owns one interpreter of each protocol kind,
// remembers the selected kind and the number form, loads and saves the interpreters'
// parameters, and builds the message columns of a protocol-file line: the raw frame fields,
// then (unless CAN Layer 2 is selected) the selected interpreter's text, with the Layer 2
// text as the fallback for a message that is not of the selected protocol.
//
// No lock and no thread of its own: MessageToStringLog switches the selected interpreter to
// hexadecimal for the length of one call, so calls on one dispatcher must not overlap (the
// protocol-file writer serialises them). FormatTimeStamp uses no state.
#pragma once

#include <cstdint>

#include "Ccmonprotocolbase.h"
#include "Czclstring.h"
#include "Zclexport.h"
#include "Zelcanmsg.h"

namespace ZELCMONPROTOCOL {

// The protocol kinds; the values are those of the INI key DEBUG_FILE_MODE.
enum e_CMONL7Protocols : uint8_t {
  eCMONL7_L2 = 0,
  eCMONL7_CANOPEN = 1,
  eCMONL7_PAXOR = 2,
  eCMONL7_QVB = 3,
  eCMONL7_ZELFF = 4,
  eCMONL7_GD = 5,
  eCMONL7_ZORP_IP_EKU = 6
};

class ZCL_EXPORT C_CMONProtocols {
 public:
  static const uint8_t hu8_NUM_PROTOCOLS = 7U;

  // Protocol mode 0, hexadecimal; the seven interpreters in kind order.
  C_CMONProtocols();
  virtual ~C_CMONProtocols();
  C_CMONProtocols(const C_CMONProtocols &) = delete;
  C_CMONProtocols &operator=(const C_CMONProtocols &) = delete;

  // 0, or -5 for a kind outside 0 to 6 (the mode then stays as it was).
  int32_t SetProtocolMode(const e_CMONL7Protocols oe_Mode);
  e_CMONL7Protocols GetProtocolMode() const;
  // Stores the number form and passes it to every interpreter; 0.
  int32_t SetDecimalMode(const bool oq_Decimal);
  bool GetDecimalMode() const;
  // "L7-Protocol: " + display name and 0; "Protocol: Unknown" and -5 outside 0 to 6.
  int32_t GetProtocolName(const e_CMONL7Protocols oe_Mode, ZELCL::C_ZCLString &orc_Name) const;
  // True for PAXOR and QVB.
  bool GetProtocolHasParameters(const e_CMONL7Protocols oe_Mode) const;

  // Every interpreter's parameters from / to a section of an INI file: 0, or -7 when the
  // file is missing (load), an interpreter reports a failure, or the INI object throws.
  int32_t LoadProtocolParametersFromINI(const ZELCL::C_ZCLString &orc_File, const ZELCL::C_ZCLString &orc_Section);
  int32_t SaveProtocolParametersToINI(const ZELCL::C_ZCLString &orc_File, const ZELCL::C_ZCLString &orc_Section);

  // The selected interpreter's text, or the Layer 2 text when that is empty; never empty.
  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &orc_Msg) const;
  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_TX &orc_Msg) const;
  // "%7d  " of the counter, then the text.
  ZELCL::C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &orc_Msg, const uint32_t ou32_Counter) const;

  // The message columns of a protocol-file line:
  //   "0x%08X; 11B|29B; STD|RTR; %d; " then "0x%02X; " per data byte (at most 8) and ";" per
  //   missing one; in a mode other than Layer 2, blanks up to column 73, the interpretation
  //   text in hexadecimal (a Layer 2 fallback text in the decimal mode) and ";".
  ZELCL::C_ZCLString MessageToStringLog(const T_ZELCAN_Msg_RX &orc_Msg) const;
  ZELCL::C_ZCLString MessageToStringLog(const T_ZELCAN_Msg_TX &orc_Msg) const;

  // "%013llu", or blank-filled ("         %04llu" below 1000, else "%13llu"), with "." before
  // the 11th character: microseconds read as milliseconds with three decimals.
  static ZELCL::C_ZCLString FormatTimeStamp(const uint64_t ou64_Value, const bool oq_BlankFilled);

  // The PAXOR base identifier and the QVB send identifier. Should the interpreter at their
  // kind not be of its class, they report the failed check and touch nothing (getters: 0).
  uint16_t PXOGetBaseID();
  void PXOSetBaseID(const uint16_t ou16_BaseID);
  uint32_t QVBGetSendID();
  void QVBSetSendID(const uint32_t ou32_SendID);

 protected:
  bool mq_Decimal;
  C_CMONProtocolBase *mapc_Protocols[hu8_NUM_PROTOCOLS];  // owned, indexed by kind; never null
  e_CMONL7Protocols me_ProtocolMode;
};

}  // namespace ZELCMONPROTOCOL
