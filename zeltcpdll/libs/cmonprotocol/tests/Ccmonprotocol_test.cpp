#include "Ccmonprotocol.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Ccmonprotocolpaxor.h"
#include "Ccmonprotocolqvb.h"
#include "Cmoninifile.h"
#include "Cmonmsg.h"
#include "zeltest/boxrecorder.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using cmontest::Msg;
using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocols;
using ZELCMONPROTOCOL::e_CMONL7Protocols;

namespace {

std::string S(const C_ZCLString &text) { return std::string(text.c_str(), text.Length()); }
e_CMONL7Protocols Kind(int value) { return static_cast<e_CMONL7Protocols>(value); }

T_ZELCAN_Msg_TX ToTx(const T_ZELCAN_Msg_RX &rx) {
  T_ZELCAN_Msg_TX tx{rx.u32_ID, rx.u8_XTD, rx.u8_DLC, rx.u8_RTR, 0x5A, {}};
  for (int i = 0; i < 8; ++i) tx.au8_Data[i] = rx.au8_Data[i];
  return tx;
}

// A blank run: the raw part of a line padded up to the interpretation column.
std::string Pad(const std::string &raw) { return raw + std::string(raw.size() < 73 ? 73 - raw.size() : 0, ' '); }

TEST(CmonDispatcher, ModesNamesAndParameterKinds) {
  C_CMONProtocols p;
  EXPECT_EQ(p.GetProtocolMode(), ZELCMONPROTOCOL::eCMONL7_L2);
  EXPECT_FALSE(p.GetDecimalMode());
  struct {
    int kind;
    int result;
    const char *name;
    bool params;
  } const cases[] = {
      {0, 0, "L7-Protocol: CAN Layer 2", false},      {1, 0, "L7-Protocol: CANopen", false},
      {2, 0, "L7-Protocol: ZEL PAXOR", true},         {3, 0, "L7-Protocol: ZEL Flashloader", true},
      {4, 0, "L7-Protocol: ZEL FF", false},           {5, 0, "L7-Protocol: QX Generic Driver", false},
      {6, 0, "L7-Protocol: ZEL ZORP-IP!/EKU", false}, {7, -5, "Protocol: Unknown", false},
      {0x80, -5, "Protocol: Unknown", false},         {0xFF, -5, "Protocol: Unknown", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    C_ZCLString name("old");
    EXPECT_EQ(p.GetProtocolName(Kind(c.kind), name), c.result);
    EXPECT_EQ(S(name), c.name);
    EXPECT_EQ(p.GetProtocolHasParameters(Kind(c.kind)), c.params);
    // A valid kind becomes the mode; an invalid one leaves the last valid one.
    EXPECT_EQ(p.SetProtocolMode(Kind(c.kind)), c.result);
    EXPECT_EQ(p.GetProtocolMode(), Kind(c.kind < 7 ? c.kind : 6));
  }
  EXPECT_EQ(p.SetDecimalMode(true), 0);
  EXPECT_TRUE(p.GetDecimalMode());
}

// Every kind on a message of its own protocol and on one it does not know, in both dispatcher
// modes: the raw part, the padding, the interpretation (always hexadecimal) or the Layer 2
// fallback (in the dispatcher's mode), and the closing ";". The TX form gives the same columns.
TEST(CmonDispatcher, LogColumnsForEveryKind) {
  const std::string unknown_raw = "0x000007E5; 11B; RTR; 1; 0xAB; ;;;;;;;";
  const std::string fallback_hex = Pad(unknown_raw) + "000007E5 r 1  AB " + std::string(28, ' ') + ";";
  const std::string fallback_dec = Pad(unknown_raw) + "    2021 r 1 171 ;";
  const T_ZELCAN_Msg_RX unknown = Msg(0x7E5, {0xAB}, -1, 0, 1);
  const std::string paxor_raw = "0x000005FF; 11B; RTR; 1; 0xAB; ;;;;;;;";
  const T_ZELCAN_Msg_RX paxor_unknown = Msg(0x5FF, {0xAB}, -1, 0, 1);
  struct {
    int kind;
    T_ZELCAN_Msg_RX msg;
    std::string columns;  // the same in both dispatcher modes
    T_ZELCAN_Msg_RX other;
    std::string other_hex, other_dec;
  } const cases[] = {
      {0, Msg(0x181, {1, 2}), "0x00000181; 11B; STD; 2; 0x01; 0x02; ;;;;;;", unknown, unknown_raw, unknown_raw},
      {1, Msg(0x705, {0x05}), Pad("0x00000705; 11B; STD; 1; 0x05; ;;;;;;;") + "HB/Guard  05 : TGL:0 : ST:OPERATIONAL;",
       unknown, fallback_hex, fallback_dec},
      {2, Msg(0x60A, {0x07, 0x16, 0x1F, 0x00}),
       Pad("0x0000060A; 11B; STD; 4; 0x07; 0x16; 0x1F; 0x00; ;;;;") + " 05 ->  07 ServiceRead REQ  INDEX  1F;",
       paxor_unknown, Pad(paxor_raw) + "000005FF r 1  AB " + std::string(28, ' ') + ";",
       Pad(paxor_raw) + "    1535 r 1 171 ;"},
      {3, Msg(0x051, {0x03, 0x21}), Pad("0x00000051; 11B; STD; 2; 0x03; 0x21; ;;;;;;") + "REQ Node  03 get_snr ;",
       unknown, fallback_hex, fallback_dec},
      {4, Msg(0x482, {0x85, 0x07}),
       Pad("0x00000482; 11B; STD; 2; 0x85; 0x07; ;;;;;;") + "RES <-  01  RESPONSE_READY(LF) HANDLE: 7;", unknown,
       fallback_hex, fallback_dec},
      // Eight data bytes: the raw part is 73 characters and the text follows without blanks.
      {5, Msg(0x612, {0x35, 0x05, 0x80, 0xC5, 0, 0, 0, 0}),
       "0x00000612; 11B; STD; 8; 0x35; 0x05; 0x80; 0xC5; 0x00; 0x00; 0x00; 0x00;  01/ 02 ->  03/ 05, SRR REQ IDX: 5;",
       unknown, fallback_hex, fallback_dec},
      {6, Msg(0x2C10007, {0x01, 0x02}, -1, 1),
       Pad("0x02C10007; 29B; STD; 2; 0x01; 0x02; ;;;;;;") + "<-  05 SF SIZE  0004  OK  READ SA 07.SN 01.SP 02;",
       unknown, fallback_hex, fallback_dec},
  };
  for (const auto &c : cases) {
    for (bool decimal : {false, true}) {
      SCOPED_TRACE(std::to_string(c.kind) + (decimal ? " decimal" : " hexadecimal"));
      C_CMONProtocols p;
      ASSERT_EQ(p.SetProtocolMode(Kind(c.kind)), 0);
      p.SetDecimalMode(decimal);
      EXPECT_EQ(S(p.MessageToStringLog(c.msg)), c.columns);
      EXPECT_EQ(S(p.MessageToStringLog(ToTx(c.msg))), c.columns);
      EXPECT_EQ(S(p.MessageToStringLog(c.other)), decimal ? c.other_dec : c.other_hex);
      EXPECT_EQ(S(p.MessageToStringLog(ToTx(c.other))), decimal ? c.other_dec : c.other_hex);
    }
  }
}

TEST(CmonDispatcher, LogColumnsOfOddRecords) {
  C_CMONProtocols p;
  struct {
    int kind;
    T_ZELCAN_Msg_RX msg;
    std::string columns;
  } const cases[] = {
      {0, Msg(0x1FFFFFFF, {}, 0, 1, 1), "0x1FFFFFFF; 29B; RTR; 0; ;;;;;;;;"},
      // Flags other than exactly 1 read as 11-bit data frames.
      {0, Msg(0xFFFFFFFF, {0xFF}, -1, 2, 0xFF), "0xFFFFFFFF; 11B; STD; 1; 0xFF; ;;;;;;;"},
      // A data length above 8: the eight bytes, no fillers; in another mode no padding either.
      {0, Msg(0x1, {1, 2, 3, 4, 5, 6, 7, 8}, 255),
       "0x00000001; 11B; STD; 255; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; "},
      {1, Msg(0x7E5, {1, 2, 3, 4, 5, 6, 7, 8}, 10),
       "0x000007E5; 11B; STD; 10; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; "
       "000007E5   10  01  02  03  04  05  06  07  08 ;"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.columns);
    ASSERT_EQ(p.SetProtocolMode(Kind(c.kind)), 0);
    EXPECT_EQ(S(p.MessageToStringLog(c.msg)), c.columns);
  }
  // The raw part is 25 + 6n + (8 - n) characters.
  ASSERT_EQ(p.SetProtocolMode(Kind(0)), 0);
  for (int n = 0; n <= 8; ++n) {
    EXPECT_EQ(p.MessageToStringLog(Msg(0x7E5, {1, 2, 3, 4, 5, 6, 7, 8}, n)).Length(), 25U + 6U * n + (8U - n)) << n;
  }
}

TEST(CmonDispatcher, MessageTextFollowsTheDecimalModeAndTheLogLeavesItAsItWas) {
  const T_ZELCAN_Msg_RX read = Msg(0x60A, {0x07, 0x16, 0x1F, 0x00});
  C_CMONProtocols p;
  ASSERT_EQ(p.SetProtocolMode(ZELCMONPROTOCOL::eCMONL7_PAXOR), 0);
  EXPECT_EQ(S(p.MessageToString(read)), " 05 ->  07 ServiceRead REQ  INDEX  1F");
  p.SetDecimalMode(true);
  EXPECT_EQ(S(p.MessageToString(read)), "005 -> 007 ServiceRead REQ  INDEX  31");
  EXPECT_EQ(S(p.MessageToString(ToTx(read))), "005 -> 007 ServiceRead REQ  INDEX  31");
  EXPECT_NE(S(p.MessageToStringLog(read)).find(" 05 ->  07 ServiceRead REQ  INDEX  1F;"), std::string::npos);
  // The PAXOR interpreter is decimal again.
  EXPECT_EQ(S(p.MessageToString(read)), "005 -> 007 ServiceRead REQ  INDEX  31");
  // Not of the protocol: the Layer 2 text; with the counter in front.
  EXPECT_EQ(S(p.MessageToString(Msg(0x100, {1}), 42U)), "     42       256   1   1 ");
  EXPECT_EQ(S(p.MessageToString(Msg(0x100, {1}), 0xFFFFFFFFU)), "     -1       256   1   1 ");
  EXPECT_EQ(S(p.MessageToString(Msg(0x100, {1}), 123456789U)).substr(0, 11), "123456789  ");
}

TEST(CmonDispatcher, TimeStampTexts) {
  struct {
    unsigned long long value;
    bool blanks;
    const char *text;
  } const cases[] = {
      {0, false, "0000000000.000"},
      {5, false, "0000000000.005"},
      {1234567, false, "0000001234.567"},
      {9999999999999ULL, false, "9999999999.999"},
      {5, true, "         0.005"},
      {999, true, "         0.999"},
      {1000, true, "         1.000"},
      {1234567, true, "      1234.567"},
      {10000000000000ULL, false, "1000000000.0000"},
      {18446744073709551615ULL, true, "1844674407.3709551615"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(S(C_CMONProtocols::FormatTimeStamp(c.value, c.blanks)), c.text) << c.value << ' ' << c.blanks;
  }
}

class CmonDispatcherIni : public cmontest::IniFileTest {
 protected:
  CmonDispatcherIni() : IniFileTest("cmon_dispatcher_") {}
};

TEST_F(CmonDispatcherIni, LoadAndSaveReachThePaxorAndQvbKeys) {
  C_CMONProtocols p;
  // Missing file: -7, nothing touched.
  EXPECT_EQ(p.LoadProtocolParametersFromINI(path_.c_str(), "zeltcp"), -7);
  EXPECT_EQ(p.PXOGetBaseID(), 0x600);
  EXPECT_EQ(p.QVBGetSendID(), 0x51U);

  WriteFile("[zeltcp]\nPP_PXO_BASE_ID=0x400\nPP_QVB_SEND_ID=0x7F0\n[other]\nPP_QVB_SEND_ID=1\n");
  EXPECT_EQ(p.LoadProtocolParametersFromINI(path_.c_str(), "zeltcp"), 0);
  EXPECT_EQ(p.PXOGetBaseID(), 0x400);
  EXPECT_EQ(p.QVBGetSendID(), 0x7F0U);
  p.SetProtocolMode(ZELCMONPROTOCOL::eCMONL7_QVB);
  EXPECT_NE(S(p.MessageToStringLog(Msg(0x7F0, {0x03, 0x21}))).find("REQ Node  03 get_snr ;"), std::string::npos);

  p.PXOSetBaseID(0x500);
  p.QVBSetSendID(0x60);
  EXPECT_EQ(p.SaveProtocolParametersToINI(path_.c_str(), "saved"), 0);
  C_CMONProtocols q;
  EXPECT_EQ(q.LoadProtocolParametersFromINI(path_.c_str(), "saved"), 0);
  EXPECT_EQ(q.PXOGetBaseID(), 0x500);
  EXPECT_EQ(q.QVBGetSendID(), 0x60U);
  EXPECT_NE(ReadFile().find("[other]"), std::string::npos);  // the rest of the file stays

  // A folder in the file's place: it cannot be read or written; -7 and no exception.
  const std::string folder = (dir_ / "folder.ini").string();
  std::filesystem::create_directories(folder);
  EXPECT_EQ(p.SaveProtocolParametersToINI(folder.c_str(), "zeltcp"), -7);
  EXPECT_EQ(p.LoadProtocolParametersFromINI(folder.c_str(), "zeltcp"), -7);
  EXPECT_EQ(p.PXOGetBaseID(), 0x500);
}

#if !defined(_WIN32)
// An INI file that exists but cannot be read (a pipe): the INI object throws; the load
// gives -7 instead and the parameters keep their values.
TEST_F(CmonDispatcherIni, AnUnreadableFileGivesMinus7AndKeepsTheParameters) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  C_CMONProtocols p;
  EXPECT_EQ(p.LoadProtocolParametersFromINI(path_.c_str(), "zeltcp"), -7);
  EXPECT_EQ(p.PXOGetBaseID(), 0x600);
  EXPECT_EQ(p.QVBGetSendID(), 0x51U);
}
#endif

// A dispatcher whose PAXOR and QVB places hold each other's interpreter: every accessor
// reports the failed check with its own function name and line, and touches nothing.
class SwappedDispatcher : public C_CMONProtocols {
 public:
  SwappedDispatcher() {
    std::swap(mapc_Protocols[ZELCMONPROTOCOL::eCMONL7_PAXOR], mapc_Protocols[ZELCMONPROTOCOL::eCMONL7_QVB]);
  }
  ZELCMONPROTOCOL::C_CMONProtocolBase *At(int kind) { return mapc_Protocols[kind]; }
};

TEST(CmonDispatcher, AccessorsReportAFailedDowncast) {
  std::vector<std::string> boxes;
  SwappedDispatcher p;
  {
    zeltest::BoxRecorder recorder;
    EXPECT_EQ(p.PXOGetBaseID(), 0);
    p.PXOSetBaseID(0x123);
    EXPECT_EQ(p.QVBGetSendID(), 0U);
    p.QVBSetSendID(0x456);
    boxes = recorder.Boxes();
  }
  const std::string head =
      "Error|Extremely nasty error\n (assertion in module libs\\cmonprotocol\\CCMONProtocol, function ";
  EXPECT_EQ(boxes, (std::vector<std::string>{head + "C_CMONProtocols::PXOGetBaseID, line 427) !",
                                             head + "C_CMONProtocols::PXOSetBaseID, line 438) !",
                                             head + "C_CMONProtocols::QVBGetSendID, line 449) !",
                                             head + "C_CMONProtocols::QVBSetSendID, line 460) !"}));
  EXPECT_EQ(static_cast<ZELCMONPROTOCOL::C_CMONProtocolQVB *>(p.At(2))->GetSendID(), 0x51U);
  EXPECT_EQ(static_cast<ZELCMONPROTOCOL::C_CMONProtocolPAXOR *>(p.At(3))->GetBaseID(), 0x600);
}

// An interpreter whose text throws: the column text passes the exception on and leaves the
// interpreter in the dispatcher's number form, as it found it.
class ThrowingInterpreter : public ZELCMONPROTOCOL::C_CMONProtocolBase {
 public:
  C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &) const override { throw "no text"; }
  C_ZCLString GetProtocolName() const override { return "throws"; }
  bool Decimal() const { return mq_Decimal; }
};

class DispatcherWithThrowingCANopen : public C_CMONProtocols {
 public:
  DispatcherWithThrowingCANopen() {
    delete mapc_Protocols[ZELCMONPROTOCOL::eCMONL7_CANOPEN];
    mapc_Protocols[ZELCMONPROTOCOL::eCMONL7_CANOPEN] = &throwing;
  }
  ~DispatcherWithThrowingCANopen() override { mapc_Protocols[ZELCMONPROTOCOL::eCMONL7_CANOPEN] = nullptr; }
  ThrowingInterpreter throwing;
};

TEST(CmonDispatcher, TheDecimalFlagIsRestoredWhenTheTextThrows) {
  DispatcherWithThrowingCANopen p;
  ASSERT_EQ(p.SetProtocolMode(ZELCMONPROTOCOL::eCMONL7_CANOPEN), 0);
  p.SetDecimalMode(true);
  EXPECT_THROW(p.MessageToStringLog(Msg(0x705, {0x05})), const char *);
  EXPECT_TRUE(p.throwing.Decimal());
}

}  // namespace
