/*
 * Owns seven interpreters indexed by kind, and the selected kind decides which of them turns a
 * message into text. The decimal flag is kept here and pushed to every interpreter; INI load and
 * save pass one file object through all interpreters and OR their results. The log form puts raw
 * frame columns before the interpreter text, forcing that interpreter to hexadecimal for one call
 * and restoring the stored flag through a scope guard, so this const method changes interpreter
 * state while it runs.
 */
#include "Ccmonprotocol.h"

#include <cstdio>
#include <string>

#include "Ccmonformat.h"
#include "Ccmonprotocolcanopen.h"
#include "Ccmonprotocolgd.h"
#include "Ccmonprotocoll2.h"
#include "Ccmonprotocolpaxor.h"
#include "Ccmonprotocolqvb.h"
#include "Ccmonprotocolzelff.h"
#include "Ccmonprotocolzorpipeku.h"
#include "Czclinifile.h"
#include "Tglfile.h"
#include "Tglutils.h"

using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;

namespace ZELCMONPROTOCOL {

namespace {
const char *const hpcn_MODULE = "libs\\cmonprotocol\\CCMONProtocol";
const int32_t hs32_KIND_OUT_OF_RANGE = -5;
const int32_t hs32_INI_FAILED = -7;
// Raw columns with eight data bytes; the interpretation starts after them.
const std::size_t hun_RAW_WIDTH = 73U;

// Any value from 7 up, which the uint8_t underlying type allows, is rejected.
bool KindValid(const e_CMONL7Protocols oe_Mode) {
  return static_cast<uint8_t>(oe_Mode) < C_CMONProtocols::hu8_NUM_PROTOCOLS;
}

// Copies a transmit record into a receive record so that one formatting path serves both; the
// fields a transmit record lacks get 0.
T_ZELCAN_Msg_RX ToRx(const T_ZELCAN_Msg_TX &orc_Msg) {
  T_ZELCAN_Msg_RX t_Rx;
  t_Rx.u32_ID = orc_Msg.u32_ID;
  t_Rx.u8_XTD = orc_Msg.u8_XTD;
  t_Rx.u8_DLC = orc_Msg.u8_DLC;
  t_Rx.u8_RTR = orc_Msg.u8_RTR;
  t_Rx.u8_Reserved = 0U;
  for (std::size_t un_Byte = 0U; un_Byte < sizeof(t_Rx.au8_Data); ++un_Byte) {
    t_Rx.au8_Data[un_Byte] = orc_Msg.au8_Data[un_Byte];
  }
  t_Rx.u64_TimeStamp = 0U;
  return t_Rx;
}

// Puts an interpreter back into the dispatcher's number form when the scope ends, also when
// its text throws.
class C_DecimalRestore {
 public:
  C_DecimalRestore(C_CMONProtocolBase &orc_Protocol, const bool oq_Decimal)
      : mrc_Protocol(orc_Protocol), mq_Decimal(oq_Decimal) {}
  // Runs on every exit from the scope, an exception from the interpreter included, so the selected
  // interpreter never stays in hexadecimal.
  ~C_DecimalRestore() { mrc_Protocol.SetDecimal(mq_Decimal); }
  C_DecimalRestore(const C_DecimalRestore &) = delete;
  C_DecimalRestore &operator=(const C_DecimalRestore &) = delete;

 private:
  C_CMONProtocolBase &mrc_Protocol;
  const bool mq_Decimal;
};
}  // namespace

// mapc_Protocols() sets every slot to null first, so the catch block can delete all seven slots:
// those not yet created are null, and deleting null does nothing.
C_CMONProtocols::C_CMONProtocols() : mq_Decimal(false), mapc_Protocols(), me_ProtocolMode(eCMONL7_L2) {
  try {
    mapc_Protocols[eCMONL7_L2] = new C_CMONProtocolL2();
    mapc_Protocols[eCMONL7_CANOPEN] = new C_CMONProtocolCANopen();
    mapc_Protocols[eCMONL7_PAXOR] = new C_CMONProtocolPAXOR();
    mapc_Protocols[eCMONL7_QVB] = new C_CMONProtocolQVB();
    mapc_Protocols[eCMONL7_ZELFF] = new C_CMONProtocolZELFF();
    mapc_Protocols[eCMONL7_GD] = new C_CMONProtocolGD();
    mapc_Protocols[eCMONL7_ZORP_IP_EKU] = new C_CMONProtocolZORP_IP_EKU();
  } catch (...) {
    for (C_CMONProtocolBase *const pc_Protocol : mapc_Protocols) {
      delete pc_Protocol;
    }
    // The object counts as never built, so its destructor will not run; the cleanup above is the
    // only one.
    throw;
  }
}

C_CMONProtocols::~C_CMONProtocols() {
  for (C_CMONProtocolBase *const pc_Protocol : mapc_Protocols) {
    delete pc_Protocol;
  }
}

int32_t C_CMONProtocols::SetProtocolMode(const e_CMONL7Protocols oe_Mode) {
  if (!KindValid(oe_Mode)) {
    return hs32_KIND_OUT_OF_RANGE;
  }
  me_ProtocolMode = oe_Mode;
  return 0;
}

e_CMONL7Protocols C_CMONProtocols::GetProtocolMode() const { return me_ProtocolMode; }

int32_t C_CMONProtocols::SetDecimalMode(const bool oq_Decimal) {
  mq_Decimal = oq_Decimal;
  for (C_CMONProtocolBase *const pc_Protocol : mapc_Protocols) {
    pc_Protocol->SetDecimal(oq_Decimal);
  }
  return 0;
}

bool C_CMONProtocols::GetDecimalMode() const { return mq_Decimal; }

int32_t C_CMONProtocols::GetProtocolName(const e_CMONL7Protocols oe_Mode, C_ZCLString &orc_Name) const {
  if (!KindValid(oe_Mode)) {
    orc_Name = "Protocol: Unknown";
    return hs32_KIND_OUT_OF_RANGE;
  }
  orc_Name = C_ZCLString("L7-Protocol: ") + mapc_Protocols[oe_Mode]->GetProtocolName();
  return 0;
}

bool C_CMONProtocols::GetProtocolHasParameters(const e_CMONL7Protocols oe_Mode) const {
  return (oe_Mode == eCMONL7_PAXOR) || (oe_Mode == eCMONL7_QVB);
}

int32_t C_CMONProtocols::LoadProtocolParametersFromINI(const C_ZCLString &orc_File, const C_ZCLString &orc_Section) {
  if (!ZELTGL::TGL_FileExists(orc_File)) {
    return hs32_INI_FAILED;
  }
  int32_t s32_Combined = 0;
  try {
    // The INI object throws only while it reads the file, before any interpreter is asked.
    C_ZCLIniFile c_Ini(orc_File);
    for (C_CMONProtocolBase *const pc_Protocol : mapc_Protocols) {
      // Every interpreter is asked even after one fails; the OR is non-zero as soon as any of them
      // returned a non-zero code.
      s32_Combined |= pc_Protocol->LoadParamsFromIni(c_Ini, orc_Section);
    }
  } catch (...) {
    return hs32_INI_FAILED;
  }
  return (s32_Combined != 0) ? hs32_INI_FAILED : 0;
}

int32_t C_CMONProtocols::SaveProtocolParametersToINI(const C_ZCLString &orc_File, const C_ZCLString &orc_Section) {
  int32_t s32_Combined = 0;
  try {
    C_ZCLIniFile c_Ini(orc_File);  // writes the file when it goes, if a value changed
    for (C_CMONProtocolBase *const pc_Protocol : mapc_Protocols) {
      s32_Combined |= pc_Protocol->SaveParamsToIni(c_Ini, orc_Section);
    }
  } catch (...) {
    return hs32_INI_FAILED;
  }
  return (s32_Combined != 0) ? hs32_INI_FAILED : 0;
}

C_ZCLString C_CMONProtocols::MessageToString(const T_ZELCAN_Msg_RX &orc_Msg) const {
  // An empty text means the message is not of the selected protocol, and Layer 2 then gives the
  // text; in Layer 2 mode this asks the same interpreter twice.
  C_ZCLString c_Text = mapc_Protocols[me_ProtocolMode]->MessageToString(orc_Msg);
  if (c_Text.IsEmpty()) {
    c_Text = mapc_Protocols[eCMONL7_L2]->MessageToString(orc_Msg);
  }
  return c_Text;
}

C_ZCLString C_CMONProtocols::MessageToString(const T_ZELCAN_Msg_TX &orc_Msg) const {
  return MessageToString(ToRx(orc_Msg));
}

C_ZCLString C_CMONProtocols::MessageToString(const T_ZELCAN_Msg_RX &orc_Msg, const uint32_t ou32_Counter) const {
  C_ZCLString c_Text;
  // The counter is right-aligned in seven columns: 42 gives "     42". Values above 2147483647
  // turn negative in the cast and print with a minus.
  fmt::AppendDec(c_Text.AsStdString(), static_cast<int32_t>(ou32_Counter), 7U, false);
  c_Text.AsStdString().append("  ");
  c_Text += MessageToString(orc_Msg);
  return c_Text;
}

C_ZCLString C_CMONProtocols::MessageToStringLog(const T_ZELCAN_Msg_RX &orc_Msg) const {
  C_ZCLString c_Columns;
  std::string &rc_Text = c_Columns.AsStdString();
  rc_Text.reserve(160U);
  rc_Text.append("0x");
  fmt::AppendHex(rc_Text, orc_Msg.u32_ID, 8U);
  rc_Text.append((orc_Msg.u8_XTD == 1U) ? "; 29B; " : "; 11B; ");
  rc_Text.append((orc_Msg.u8_RTR == 1U) ? "RTR; " : "STD; ");
  fmt::AppendDec(rc_Text, orc_Msg.u8_DLC, 0U, false);
  rc_Text.append("; ");
  // At most eight bytes are printed whatever the DLC says; a DLC of 12 still prints eight.
  const std::size_t un_Count = (orc_Msg.u8_DLC < 8U) ? orc_Msg.u8_DLC : 8U;
  for (std::size_t un_Byte = 0U; un_Byte < un_Count; ++un_Byte) {
    rc_Text.append("0x");
    fmt::AppendHex(rc_Text, orc_Msg.au8_Data[un_Byte], 2U);
    rc_Text.append("; ");
  }
  // One lone ';' per missing byte keeps the column count fixed: DLC 3 gives three byte columns and
  // five ';'.
  rc_Text.append(8U - un_Count, ';');
  if (me_ProtocolMode == eCMONL7_L2) {
    return c_Columns;
  }
  // Example: with DLC 8 the raw part is 2+8+7+5+1+2+8*6 = 73 characters, so no blanks are added;
  // with DLC 0 it is 33, so 40 blanks follow; with DLC 10 it is 74 and the text starts one column
  // later.
  if (rc_Text.size() < hun_RAW_WIDTH) {
    rc_Text.append(hun_RAW_WIDTH - rc_Text.size(), ' ');
  }
  {
    C_CMONProtocolBase &rc_Protocol = *mapc_Protocols[me_ProtocolMode];
    // The guard is made before the switch to hexadecimal, so the interpreter gets mq_Decimal back
    // however the block ends; the Layer 2 fallback inside MessageToString is not switched and
    // keeps the stored flag.
    const C_DecimalRestore c_Restore(rc_Protocol, mq_Decimal);
    rc_Protocol.SetDecimal(false);
    c_Columns += MessageToString(orc_Msg);
  }
  rc_Text.push_back(';');
  return c_Columns;
}

C_ZCLString C_CMONProtocols::MessageToStringLog(const T_ZELCAN_Msg_TX &orc_Msg) const {
  return MessageToStringLog(ToRx(orc_Msg));
}

C_ZCLString C_CMONProtocols::FormatTimeStamp(const uint64_t ou64_Value, const bool oq_BlankFilled) {
  char acn_Text[32];
  const unsigned long long u64_Value = ou64_Value;
  // Example: 1234567 gives "0000001234567" and, with the point after ten characters,
  // "0000001234.567"; blank-filled, 5 gives "         0005" and then "         0.005". A value of
  // 14 or more digits still gets the point after its tenth character, so more than three digits
  // follow it.
  if (!oq_BlankFilled) {
    (void)std::snprintf(acn_Text, sizeof(acn_Text), "%013llu", u64_Value);
  } else if (u64_Value < 1000U) {
    (void)std::snprintf(acn_Text, sizeof(acn_Text), "         %04llu", u64_Value);
  } else {
    (void)std::snprintf(acn_Text, sizeof(acn_Text), "%13llu", u64_Value);
  }
  std::string c_Text = acn_Text;
  c_Text.insert(10U, 1U, '.');
  return C_ZCLString(c_Text.c_str(), static_cast<unsigned int>(c_Text.size()));
}

uint16_t C_CMONProtocols::PXOGetBaseID() {
  // dynamic_cast gives null when the slot holds another interpreter class, and the check is then
  // reported instead of calling through a wrong type.
  C_CMONProtocolPAXOR *const pc_Paxor = dynamic_cast<C_CMONProtocolPAXOR *>(mapc_Protocols[eCMONL7_PAXOR]);
  if (pc_Paxor == nullptr) {
    ZELTGL::TGL_ReportAssertion(hpcn_MODULE, "C_CMONProtocols::PXOGetBaseID", 427);
    return 0U;
  }
  return pc_Paxor->GetBaseID();
}

void C_CMONProtocols::PXOSetBaseID(const uint16_t ou16_BaseID) {
  C_CMONProtocolPAXOR *const pc_Paxor = dynamic_cast<C_CMONProtocolPAXOR *>(mapc_Protocols[eCMONL7_PAXOR]);
  if (pc_Paxor == nullptr) {
    ZELTGL::TGL_ReportAssertion(hpcn_MODULE, "C_CMONProtocols::PXOSetBaseID", 438);
    return;
  }
  pc_Paxor->SetBaseID(ou16_BaseID);
}

uint32_t C_CMONProtocols::QVBGetSendID() {
  // Same check as for the PAXOR slot, here for the QVB interpreter.
  C_CMONProtocolQVB *const pc_Qvb = dynamic_cast<C_CMONProtocolQVB *>(mapc_Protocols[eCMONL7_QVB]);
  if (pc_Qvb == nullptr) {
    ZELTGL::TGL_ReportAssertion(hpcn_MODULE, "C_CMONProtocols::QVBGetSendID", 449);
    return 0U;
  }
  return pc_Qvb->GetSendID();
}

void C_CMONProtocols::QVBSetSendID(const uint32_t ou32_SendID) {
  C_CMONProtocolQVB *const pc_Qvb = dynamic_cast<C_CMONProtocolQVB *>(mapc_Protocols[eCMONL7_QVB]);
  if (pc_Qvb == nullptr) {
    ZELTGL::TGL_ReportAssertion(hpcn_MODULE, "C_CMONProtocols::QVBSetSendID", 460);
    return;
  }
  pc_Qvb->SetSendID(ou32_SendID);
}

}  // namespace ZELCMONPROTOCOL
