/*
 * Checks the text C_CMONProtocolZORP_IP_EKU makes of CAN messages: a nonzero extended flag selects
 * the ZORP-IP! decoder and a zero flag the EKU decoder. ZORP-IP! frames are read mostly from the
 * 29-bit identifier, with the node in bits 23 to 28, the direction in bit 22 (set means <-) and
 * the frame type in bits 19 and 20 (0 SF, 1 FF, 2 CF, 3 EF). EKU frames are 11-bit messages from
 * 0x50 to 0x150 whose first data byte is 0xFD and whose second byte holds the service code. Table
 * cases give each message's expected hex and decimal texts, with · standing for a space. The other
 * tests call the name tables, the application-layer helper and the INI hooks directly.
 */
#include "Ccmonprotocolzorpipeku.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "Cmontexts.h"
#include "Czclinifile.h"
#include "zeltest/tempdir.h"

using cmontest::B;
using cmontest::Msg;
using cmontest::Text;
using cmontest::TextCase;
using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocolBase;
using ZELCMONPROTOCOL::C_CMONProtocolZORP_IP_EKU;

namespace {

// A 29-bit ZORP-IP! message.
T_ZELCAN_Msg_RX Z(uint32_t id, std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(id, data, dlc, 1); }
// EKU messages: node 4, request on 0x55, response on 0x54.
T_ZELCAN_Msg_RX Req(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(0x55, data, dlc); }
// Both map to node 4 because a response's node is identifier - 0x50 and a request's node is
// identifier - 0x51.
T_ZELCAN_Msg_RX Res(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(0x54, data, dlc); }

// The object is held and called through the C_CMONProtocolBase interface, so the name and both INI
// calls are reached through the base class.
TEST(CmonZorpIp, NameAndNoParameters) {
  std::unique_ptr<C_CMONProtocolBase> ze(new C_CMONProtocolZORP_IP_EKU());
  EXPECT_EQ("ZEL ZORP-IP!/EKU", Text(ze->GetProtocolName()));

  // No INI keys: both operations answer 0 and the file stays as it was.
  const zeltest::TempDir dir;
  const std::string path = dir.File("zeltcp.ini");
  // The file holds one section with an unrelated key, so the byte comparison at the end shows any
  // key that was added, removed or rewritten.
  const std::string content = "[ZELTCP]\r\nPP_PXO_BASE_ID=0x700\r\n";
  zeltest::WriteBytes(path, content);
  {
    // The ini object lives only in this block. It is gone before the file is read back, so any
    // write it makes when destroyed is part of the comparison.
    C_ZCLIniFile ini(path.c_str());
    // Saving runs first, so a key written by the save would show up in the load and in the
    // ValueExists check below.
    EXPECT_EQ(0, ze->SaveParamsToIni(ini, "ZELTCP"));
    EXPECT_EQ(0, ze->LoadParamsFromIni(ini, "ZELTCP"));
    EXPECT_FALSE(ini.ValueExists("ZELTCP", "PP_PXO_LIST_OFFSET"));
  }
  // The raw bytes, CRLF line ends included, must equal what was written.
  EXPECT_EQ(content, zeltest::ReadBytes(path));
}

// In a single frame the identifier supplies the first two payload bytes. P0 is bits 8 to 15: its
// bit 7 is the error flag and its low seven bits the access type. P1, shown as SA, is bits 0 to 7,
// and the data bytes follow as P2 onward. SIZE counts all of them, so 0x2C10007 has s = 1, two
// data bytes and SIZE 4, and also node 0x2C10007 >> 23 = 5 and, with bit 22 set, the <- direction.
TEST(CmonZorpIp, SingleFrames) {
  // A data length below the announced s + 1 bytes gives the DLC error: 0x30007 announces 4 bytes
  // but carries 3. After SN (P2) and SP (P3), the text depends on the access type. WRITE and
  // DEFINE_DYNAMIC list P4 onward. A READ_CYCLIC request reads P4-P5 as a little-endian time (E8
  // 03 gives 0x03E8 = 1000 ms). An error frame of size 5 names P4 from the application error
  // table.
  const TextCase cases[] = {
      // the single frame announces s + 1 data bytes (s: identifier bits 16 to 18)
      {Z(0x7, {}, 0), "->··00·SF·(*DLC·Error*)", "->·000·SF·(*DLC·Error*)"},
      {Z(0x7, {0x01}), "->··00·SF·SIZE··0003··OK··READ·(*APP·error:·data·size·too·little*)",
       "->·000·SF·SIZE·00003··OK··READ·(*APP·error:·data·size·too·little*)"},
      {Z(0x30007, {0x01, 0x02, 0x03}), "->··00·SF·(*DLC·Error*)", nullptr},
      {Z(0x2C10007, {0x01, 0x02}), "<-··05·SF·SIZE··0004··OK··READ·SA·07.SN·01.SP·02",
       "<-·005·SF·SIZE·00004··OK··READ·SA007.SN001.SP002"},
      // node bits 23 to 28; bit 21 is not examined
      {Z(0x1FA00102, {0x05}), "->··3F·SF·SIZE··0003··OK··WRITE·(*APP·error:·data·size·too·little*)",
       "->·063·SF·SIZE·00003··OK··WRITE·(*APP·error:·data·size·too·little*)"},
      // the error flag: application error code in P4 when the size is 5
      {Z(0x2C28007, {0x01, 0x02, 0x83}), "<-··05·SF·SIZE··0005··ERR··READ·SA·07.SN·01.SP·02··CODE·SERVICE_NAME",
       "<-·005·SF·SIZE·00005··ERR··READ·SA007.SN001.SP002··CODE·SERVICE_NAME"},
      {Z(0x2C28007, {0x01, 0x02, 0x99}), "<-··05·SF·SIZE··0005··ERR··READ·SA·07.SN·01.SP·02··CODE·99",
       "<-·005·SF·SIZE·00005··ERR··READ·SA007.SN001.SP002··CODE·153"},
      {Z(0x2C18007, {0x01, 0x02}), "<-··05·SF·SIZE··0004··ERR··READ·SA·07.SN·01.SP·02·(*APP·error:·wrong·data·size*)",
       nullptr},
      // data after SA, SN and SP
      {Z(0x50120, {0x01, 0x02, 0xAA, 0xBB, 0xCC, 0xDD}),
       "->··00·SF·SIZE··0008··OK··WRITE·SA·20.SN·01.SP·02··DATA·[·AA,·BB,·CC,·DD]",
       "->·000·SF·SIZE·00008··OK··WRITE·SA032.SN001.SP002··DATA·[170,187,204,221]"},
      {Z(0x70620, {0x01, 0x02, 1, 2, 3, 4, 5, 6}),
       "->··00·SF·SIZE··000A··OK··DEFINE_DYNAMIC·SA·20.SN·01.SP·02··DATA·[·01,·02,·03,·04,·05,·06]", nullptr},
      {Z(0x10220, {0x01, 0x02}), "->··00·SF·SIZE··0004··OK··WRITE_QUOTED·SA·20.SN·01.SP·02", nullptr},
      {Z(0x10420, {0x01, 0x02}), "->··00·SF·SIZE··0004··OK··READ_STOP·SA·20.SN·01.SP·02", nullptr},
      // READ_CYCLIC: a request carries the cycle time (P4 low byte), a response data
      {Z(0x30310, {0x01, 0x02, 0xE8, 0x03}), "->··00·SF·SIZE··0006··OK··READ_CYCLIC·SA·10.SN·01.SP·02··TIME··03E8ms",
       "->·000·SF·SIZE·00006··OK··READ_CYCLIC·SA016.SN001.SP002··TIME·01000ms"},
      {Z(0x430310, {0x01, 0x02, 0xE8, 0x03}), "<-··00·SF·SIZE··0006··OK··READ_CYCLIC·SA·10.SN·01.SP·02··DATA·[·E8,·03]",
       "<-·000·SF·SIZE·00006··OK··READ_CYCLIC·SA016.SN001.SP002··DATA·[232,003]"},
      {Z(0x20310, {0x01, 0x02, 0xE8}),
       "->··00·SF·SIZE··0005··OK··READ_CYCLIC·SA·10.SN·01.SP·02·(*APP·error:·wrong·data·size*)", nullptr},
      {Z(0x10310, {0x01, 0x02}),
       "->··00·SF·SIZE··0004··OK··READ_CYCLIC·SA·10.SN·01.SP·02·(*APP·error:·wrong·data·size*)", nullptr},
      // READ_STOP_ALL: exactly three payload bytes
      {Z(0x0511, {0x22}), "->··00·SF·SIZE··0003··OK··READ_STOP_ALL··RES1··11··RES2··22",
       "->·000·SF·SIZE·00003··OK··READ_STOP_ALL··RES1·017··RES2·034"},
      {Z(0x10511, {0x22, 0x33}), "->··00·SF·SIZE··0004··OK··READ_STOP_ALL·(*APP·error:·wrong·data·size*)", nullptr},
      // access types from 7: P0 to the last payload byte but one
      {Z(0x7F07, {0x09}), "->··00·SF·SIZE··0003··OK··ACC·7F··DATA·[·7F,·07]",
       "->·000·SF·SIZE·00003··OK··ACC·127··DATA·[127,007]"},
      {Z(0x20807, {0x01, 0x02, 0x03}), "->··00·SF·SIZE··0005··OK··ACC·8··DATA·[·08,·07,·01,·02]", nullptr},
      {Z(0x8707, {0x09}), "->··00·SF·SIZE··0003··ERR··ACC·7·(*APP·error:·wrong·data·size*)", nullptr},
      // data lengths beyond the announced bytes change nothing
      {Z(0x2C10007, {0x01, 0x02, 0x03, 0x04}, 255), "<-··05·SF·SIZE··0004··OK··READ·SA·07.SN·01.SP·02", nullptr},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// In a first frame the 11-bit size fills identifier bits 8 to 18, and P0, the access byte, is bits
// 0 to 7. The SA, SN and SP are the first three data bytes and the rest are listed. For example
// 0x2CFFF00 gives size 0x7FF = 2047, frame type (0x2CFFF00 >> 19) & 3 = 1 and node 5.
TEST(CmonZorpIp, FirstConsecutiveAndErrorFrames) {
  // A first frame needs a data length of exactly 8 and a size above 9: 0x80800 (size 8) and
  // 0x80900 (size 9) fail while 0x80A00 (size 10) decodes. A consecutive frame shows bits 16 to 18
  // as the block, then identifier bits 8 to 15 and 0 to 7 as the first two values, then the
  // record's bytes up to the eighth. An error frame names bits 8 to 15 from the transport error
  // table.
  const TextCase cases[] = {
      {Z(0x80800, {1, 2, 3, 4, 5, 6, 7, 8}), "->··00·FF·(*DLC·Error*)", "->·000·FF·(*DLC·Error*)"},
      {Z(0x80900, {1, 2, 3, 4, 5, 6, 7, 8}), "->··00·FF·(*DLC·Error*)", nullptr},
      {Z(0x82001, {1, 2, 3, 4, 5, 6, 7}), "->··00·FF·(*DLC·Error*)", nullptr},
      {Z(0x82001, {1, 2, 3, 4, 5, 6, 7, 8}, 9), "->··00·FF·(*DLC·Error*)", nullptr},
      // P0 from the identifier, P1 to P8 the data bytes
      {Z(0x82001, {0x30, 0x01, 0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}),
       "->··00·FF·SIZE··0020··OK··WRITE·SA·30.SN·01.SP·02··DATA·[·AA,·BB,·CC,·DD,·EE]",
       "->·000·FF·SIZE·00032··OK··WRITE·SA048.SN001.SP002··DATA·[170,187,204,221,238]"},
      {Z(0x80A00, {0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
       "->··00·FF·SIZE··000A··OK··READ·SA·30.SN·01.SP·02··DATA·[·03,·04,·05,·06,·07]", nullptr},
      // the size is identifier bits 8 to 18
      {Z(0x2CFFF00, {0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
       "<-··05·FF·SIZE··07FF··OK··READ·SA·30.SN·01.SP·02··DATA·[·03,·04,·05,·06,·07]",
       "<-·005·FF·SIZE·02047··OK··READ·SA048.SN001.SP002··DATA·[003,004,005,006,007]"},
      {Z(0x82080, {0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
       "->··00·FF·SIZE··0020··ERR··READ·SA·30.SN·01.SP·02·(*APP·error:·wrong·data·size*)", nullptr},
      {Z(0x82003, {0x30, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}),
       "->··00·FF·SIZE··0020··OK··READ_CYCLIC·SA·30.SN·01.SP·02·(*APP·error:·wrong·data·size*)", nullptr},
      // consecutive frames are shown raw, whatever their data length
      {Z(0x13AABB, {}, 0), "->··00·CF·BLK·3··DATA·[·AA,·BB]", "->·000·CF·BLK·3··DATA·[170,187]"},
      {Z(0x5572233, {0x01, 0x02}), "<-··0A·CF·BLK·7··DATA·[·22,·33,·01,·02]",
       "<-·010·CF·BLK·7··DATA·[034,051,001,002]"},
      {Z(0x100000, {1, 2, 3, 4, 5, 6, 7, 8}, 200), "->··00·CF·BLK·0··DATA·[·00,·00,·01,·02,·03,·04,·05,·06,·07,·08]",
       nullptr},
      // error frames
      {Z(0x580400, {}), "<-··00·EF··ERROR·(BLOCK_COUNTER)", "<-·000·EF··ERROR·(BLOCK_COUNTER)"},
      {Z(0x580900, {}), "<-··00·EF··ERROR·(9)", "<-·000·EF··ERROR·(9)"},
      {Z(0x18FF00, {1, 2}), "->··00·EF··ERROR·(FF)", "->·000·EF··ERROR·(255)"},
      {Z(0x180000, {}), "->··00·EF··ERROR·(NO_ERROR)", nullptr},
      {Z(0x180100, {}), "->··00·EF··ERROR·(INVALID_DATA_SIZE)", nullptr},
      {Z(0x180200, {}), "->··00·EF··ERROR·(STATE)", nullptr},
      {Z(0x180300, {}), "->··00·EF··ERROR·(DLC)", nullptr},
      {Z(0x180500, {}), "->··00·EF··ERROR·(FRAME_TYPE)", nullptr},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

TEST(CmonZorpIp, RemoteFramesAndTheChoiceOfDecoder) {
  // As a 29-bit message, 0x51 is a single frame with s = 0, so SIZE is 3, and access type 0 is
  // READ, which at that size reports too little data. As an 11-bit message, 0x7 lies below 0x50,
  // so the EKU decoder gives no text.
  const TextCase cases[] = {
      {Msg(0x580400, {}, 0, 1, 1), "", ""},
      // only a remote flag of exactly 1 makes the text empty
      {Msg(0x580400, {}, 0, 1, 2), "<-··00·EF··ERROR·(BLOCK_COUNTER)", nullptr},
      // any extended flag but 0 selects ZORP-IP!
      {Msg(0x51, {0xFD, 0x02}, -1, 1), "->··00·SF·SIZE··0003··OK··READ·(*APP·error:·data·size·too·little*)", nullptr},
      {Msg(0x51, {0xFD, 0x02}, -1, 7), "->··00·SF·SIZE··0003··OK··READ·(*APP·error:·data·size·too·little*)", nullptr},
      {Msg(0x51, {0xFD, 0x02}), "->··00·LOGOFF·REQ", "->·000·LOGOFF·REQ"},
      {Msg(0x7, {0x01}), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// Each lookup maps a code to a name from a fixed table. Codes outside the table print as the
// number, in hex or in decimal as SetDecimal chose.
TEST(CmonZorpIp, CodeTables) {
  C_CMONProtocolZORP_IP_EKU ze;
  const char *const types[] = {"READ",      "WRITE",         "WRITE_QUOTED",  "READ_CYCLIC",
                               "READ_STOP", "READ_STOP_ALL", "DEFINE_DYNAMIC"};
  for (uint8_t i = 0; i < 7; ++i) {
    EXPECT_EQ(types[i], Text(ze.prv_ZORPIPGetAccessType(i)));
  }
  // Access types 7 and up have no name and print as ACC followed by the number.
  EXPECT_EQ("ACC 7", Text(ze.prv_ZORPIPGetAccessType(7)));
  EXPECT_EQ("ACC FF", Text(ze.prv_ZORPIPGetAccessType(0xFF)));

  const char *const appErrors[] = {"UNEXPECTED_FLAG", "ACCESS_TYPE", "SERVICE_AREA",    "SERVICE_NAME",
                                   "SERVICE_PARA",    "READ_WRITE",  "DYNAMIC_OVERFLOW"};
  // Application error names sit at 0x80 to 0x86, plus 0 as NO_ERROR. 0x01 and 0x87 lie outside the
  // table and print as numbers.
  EXPECT_EQ("NO_ERROR", Text(ze.prv_ZORPIPGetAppErrorFromCode(0x00)));
  for (uint8_t i = 0; i < 7; ++i) {
    EXPECT_EQ(appErrors[i], Text(ze.prv_ZORPIPGetAppErrorFromCode(static_cast<uint8_t>(0x80 + i))));
  }
  EXPECT_EQ("1", Text(ze.prv_ZORPIPGetAppErrorFromCode(0x01)));
  EXPECT_EQ("87", Text(ze.prv_ZORPIPGetAppErrorFromCode(0x87)));

  // Transport error names cover 0 to 5, so 6 is the first code printed as a number.
  const char *const tpErrors[] = {"NO_ERROR", "INVALID_DATA_SIZE", "STATE", "DLC", "BLOCK_COUNTER", "FRAME_TYPE"};
  for (uint8_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tpErrors[i], Text(ze.prv_ZORPIPGetTPErrorFromCode(i)));
  }
  EXPECT_EQ("6", Text(ze.prv_ZORPIPGetTPErrorFromCode(6)));

  // Decimal mode changes only the numeric fallbacks: 0xFF and 0x87 print as 255 and 135, while
  // named codes keep their names.
  ze.SetDecimal(true);
  EXPECT_EQ("ACC 255", Text(ze.prv_ZORPIPGetAccessType(0xFF)));
  EXPECT_EQ("135", Text(ze.prv_ZORPIPGetAppErrorFromCode(0x87)));
  EXPECT_EQ("NO_ERROR", Text(ze.prv_ZORPIPGetTPErrorFromCode(0)));
}

// Sizes the decoder never passes: nothing is read at or beyond the size.
TEST(CmonZorpIp, ApplicationTextOfSmallSizes) {
  // The arguments are P0 (error flag and access type), P1, a pointer to P2 onward, and the total
  // size. The size counts P0 and P1, so a size of 2 leaves the pointer unread.
  C_CMONProtocolZORP_IP_EKU ze;
  const uint8_t two[2] = {0x02, 0x03};
  // Sizes 0 and 1 give only the flag and access text. An unnamed access type lists P0 to P(size -
  // 2), which at size 2 is P0 alone, shown as 07.
  EXPECT_EQ("OK  ACC 7", Text(ze.prv_ZORPIPGetApplData(0x07, 0x01, nullptr, 0, true)));
  EXPECT_EQ("OK  ACC 7", Text(ze.prv_ZORPIPGetApplData(0x07, 0x01, nullptr, 1, true)));
  EXPECT_EQ(B("OK··ACC·7··DATA·[·07]"), Text(ze.prv_ZORPIPGetApplData(0x07, 0x01, nullptr, 2, true)));
  EXPECT_EQ(B("ERR··ACC·7··CODE:·87"), Text(ze.prv_ZORPIPGetApplData(0x87, 0x01, nullptr, 2, false)));
  // At size 4 the list runs P0, P1 and P2: 07, 01 and two[0].
  EXPECT_EQ(B("OK··ACC·7··DATA·[·07,·01,·02]"), Text(ze.prv_ZORPIPGetApplData(0x07, 0x01, two, 4, true)));
  // READ needs SA, SN and SP, so a size of at least 4. READ_STOP_ALL needs exactly 3, and there
  // RES1 is P1 and RES2 is P2; bit 7 of 0x85 makes it ERR.
  EXPECT_EQ(B("OK··READ·(*APP·error:·data·size·too·little*)"),
            Text(ze.prv_ZORPIPGetApplData(0x00, 0x01, nullptr, 2, true)));
  EXPECT_EQ(B("ERR··READ_STOP_ALL·(*APP·error:·wrong·data·size*)"),
            Text(ze.prv_ZORPIPGetApplData(0x85, 0x01, nullptr, 2, true)));
  EXPECT_EQ(B("ERR··READ_STOP_ALL··RES1··01··RES2··02"), Text(ze.prv_ZORPIPGetApplData(0x85, 0x01, two, 3, true)));
  // At size 4, READ takes SA from P1 and SN and SP from the two pointed-to bytes.
  EXPECT_EQ(B("OK··READ·SA·01.SN·02.SP·03"), Text(ze.prv_ZORPIPGetApplData(0x00, 0x01, two, 4, true)));
}

// EKU text needs an identifier from 0x50 to 0x150, a remote flag of 0 (1 and 2 give no text), at
// least two data bytes and 0xFD first. Odd identifiers are requests whose node is the low byte of
// identifier - 0x51, and even ones are responses using identifier - 0x50. So 0x14F gives 0xFE and
// 0x100 gives 0xB0.
TEST(CmonEku, Recognition) {
  const TextCase cases[] = {
      {Msg(0x4F, {0xFD, 0x02}), "", ""},
      {Msg(0x151, {0xFD, 0x02}), "", ""},
      {Msg(0x51, {0xFD, 0x02}), "->··00·LOGOFF·REQ", "->·000·LOGOFF·REQ"},
      {Msg(0x50, {0xFD, 0x02}), "<-··00·LOGOFF·RSP··OK", "<-·000·LOGOFF·RSP··OK"},
      // 257 identifiers: 0x150 is a response of node byte 0, like 0x50
      {Msg(0x150, {0xFD, 0x02}), "<-··00·LOGOFF·RSP··OK", "<-·000·LOGOFF·RSP··OK"},
      {Msg(0x100, {0xFD, 0x02}), "<-··B0·LOGOFF·RSP··OK", "<-·176·LOGOFF·RSP··OK"},
      {Msg(0x14F, {0xFD, 0x02}), "->··FE·LOGOFF·REQ", "->·254·LOGOFF·REQ"},
      {Msg(0x51, {0xFE, 0x02}), "", ""},
      {Msg(0x51, {0xFD, 0x02}, -1, 0, 1), "", ""},
      {Msg(0x51, {0xFD, 0x02}, -1, 0, 2), "", ""},
      {Msg(0x51, {0xFD}), "", ""},
      {Msg(0x51, {}, 0), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// Fields follow the service code in D1, and multi-byte values are little-endian. The LOGON
// checksum is D2-D3 (34 12 gives 4660), an index is D2-D3, an EEPROM address is D2-D5 (00 10 00 00
// gives 4096), and segment counts are D4-D7 for an index or D6-D7 for an address.
TEST(CmonEku, Requests) {
  // Several services check the length exactly: LOGOFF 2, SERVICE_READ and READ_INDEX_EXP 4,
  // READ_EEP_EXP 7, LOGON and the segment-start requests 8, and the list checks 3. Services
  // carrying a byte list fail at the bare fixed length and accept one more byte. A failed check
  // prints the DLC error in place of the fields.
  const TextCase cases[] = {
      {Req({0xFD, 0x01, 0x34, 0x12, 0x02, 0x00, 0x10, 0x00}), "->··04·LOGON·REQ··CHK·1234··VER·2··NUMVARS·10",
       "->·004·LOGON·REQ··CHK·4660··VER·2··NUMVARS·16"},
      {Req({0xFD, 0x01, 0x34, 0x12, 0x02, 0x00, 0x10}), "->··04·LOGON·REQ···(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x02}), "->··04·LOGOFF·REQ", "->·004·LOGOFF·REQ"},
      {Req({0xFD, 0x02, 0x00}), "->··04·LOGOFF·REQ···(*DLC·Error*)", "->·004·LOGOFF·REQ···(*DLC·Error*)"},
      {Req({0xFD, 0x03, 0x0B, 0x00}), "->··04·SERVICE_READ·REQ··INDEX·STMIN_CLIENT", nullptr},
      {Req({0xFD, 0x03, 0x02, 0x00}), "->··04·SERVICE_READ·REQ··INDEX·2", nullptr},
      {Req({0xFD, 0x03, 0x0C, 0x00}), "->··04·SERVICE_READ·REQ··INDEX·C", "->·004·SERVICE_READ·REQ··INDEX·12"},
      {Req({0xFD, 0x03, 0x0B, 0x00, 0x00}), "->··04·SERVICE_READ·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x04, 0x00, 0x00, 0xAA, 0xBB}), "->··04·SERVICE_WRITE·REQ··INDEX·PROT_VER··DATA·[·AA,·BB]",
       "->·004·SERVICE_WRITE·REQ··INDEX·PROT_VER··DATA·[170,187]"},
      // the byte list stops at the record's eighth byte
      {Req({0xFD, 0x04, 0x01, 0x00, 0x01, 0x02, 0x03, 0x04}, 15),
       "->··04·SERVICE_WRITE·REQ··INDEX·IMPL_VER··DATA·[·01,·02,·03,·04]", nullptr},
      {Req({0xFD, 0x04, 0x01, 0x00}), "->··04·SERVICE_WRITE·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x10, 0x1F, 0x00}), "->··04·READ_INDEX_EXP·REQ··INDEX·1F", "->·004·READ_INDEX_EXP·REQ··INDEX·31"},
      {Req({0xFD, 0x10, 0x1F, 0x00, 0x00}), "->··04·READ_INDEX_EXP·REQ··(*DLC·Error*)", nullptr},
      // expedited values by data length: 5 byte, 6 word, 8 double word; 7 and above 8 no text
      {Req({0xFD, 0x11, 0x1F, 0x00, 0x2A}), "->··04·WRITE_INDEX_EXP·REQ··INDEX·1F··VALUE··2A",
       "->·004·WRITE_INDEX_EXP·REQ··INDEX·31··VALUE·042"},
      {Req({0xFD, 0x11, 0x1F, 0x00, 0x34, 0x12}), "->··04·WRITE_INDEX_EXP·REQ··INDEX·1F··VALUE·1234",
       "->·004·WRITE_INDEX_EXP·REQ··INDEX·31··VALUE·4660"},
      {Req({0xFD, 0x11, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}), "->··04·WRITE_INDEX_EXP·REQ··INDEX·1F··VALUE·12345678",
       "->·004·WRITE_INDEX_EXP·REQ··INDEX·31··VALUE·305419896"},
      {Req({0xFD, 0x11, 0x1F, 0x00, 0x78, 0x56, 0x34}), "", ""},
      {Req({0xFD, 0x11, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}, 9), "", ""},
      {Req({0xFD, 0x11, 0x1F, 0x00}), "->··04·WRITE_INDEX_EXP·REQ···(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x12, 0x1F, 0x00, 0x00, 0x01, 0x00, 0x00}), "->··04·READ_INDEX_SEG_STA·REQ··INDEX·1F··NUMBYTES·100",
       "->·004·READ_INDEX_SEG_STA·REQ··INDEX·31··NUMBYTES·256"},
      {Req({0xFD, 0x12, 0x1F, 0x00, 0x00, 0x01, 0x00}), "->··04·READ_INDEX_SEG_STA·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x13, 0x1F, 0x00, 0x00, 0x01, 0x00, 0x00}), "->··04·READ_INDEX_SEG_FLO·REQ··INDEX·1F··NUMLEFT·100",
       nullptr},
      {Req({0xFD, 0x13}), "->··04·READ_INDEX_SEG_FLO·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x14, 0x1F, 0x00, 0x00, 0x01, 0x00, 0x00}), "->··04·WRITE_INDEX_SEG_STA·REQ··INDEX·1F··NUMBYTES·100",
       nullptr},
      {Req({0xFD, 0x14, 0x1F, 0x00, 0x00, 0x01, 0x00, 0x00}, 9), "->··04·WRITE_INDEX_SEG_STA·REQ··(*DLC·Error*)",
       nullptr},
      {Req({0xFD, 0x15, 0x03, 0xAA}), "->··04·WRITE_INDEX_SEG_DAT·REQ··BLK··03··DATA·[·AA]",
       "->·004·WRITE_INDEX_SEG_DAT·REQ··BLK·003··DATA·[170]"},
      {Req({0xFD, 0x15, 0x03, 0x01, 0x02, 0x03, 0x04, 0x05}),
       "->··04·WRITE_INDEX_SEG_DAT·REQ··BLK··03··DATA·[·01,·02,·03,·04,·05]", nullptr},
      {Req({0xFD, 0x15, 0x03}), "->··04·WRITE_INDEX_SEG_DAT·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00, 0x04}), "->··04·READ_EEP_EXP·REQ··ADDRESS·1000··NUMBYTES··04",
       "->·004·READ_EEP_EXP·REQ··ADDRESS·4096··NUMBYTES·004"},
      {Req({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00, 0x04, 0x00}), "->··04·READ_EEP_EXP·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00, 0xAA}), "->··04·WRITE_EEP_EXP·REQ··ADDRESS·1000··DATA·[·AA]",
       "->·004·WRITE_EEP_EXP·REQ··ADDRESS·4096··DATA·[170]"},
      {Req({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}), "->··04·WRITE_EEP_EXP·REQ··ADDRESS·1000··DATA·[·AA,·BB]",
       nullptr},
      {Req({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00}), "->··04·WRITE_EEP_EXP·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x22, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00}), "->··04·READ_EEP_SEG_STA·REQ··ADDRESS·1000··NUMBYTES·40",
       "->·004·READ_EEP_SEG_STA·REQ··ADDRESS·4096··NUMBYTES·64"},
      {Req({0xFD, 0x22, 0x00, 0x10, 0x00, 0x00, 0x40}), "->··04·READ_EEP_SEG_STA·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x23, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00}), "->··04·READ_EEP_SEG_FLO·REQ··ADDRESS·1000··NUMLEFT·40",
       nullptr},
      {Req({0xFD, 0x23}), "->··04·READ_EEP_SEG_FLO·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x24, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00}), "->··04·WRITE_EEP_SEG_STA·REQ··ADDRESS·1000··NUMBYTES·40",
       nullptr},
      {Req({0xFD, 0x24}), "->··04·WRITE_EEP_SEG_STA·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x25, 0x01, 0xAA}), "->··04·WRITE_EEP_SEG_DAT·REQ··BLK··01··DATA·[·AA]", nullptr},
      {Req({0xFD, 0x25, 0x01}), "->··04·WRITE_EEP_SEG_DAT·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x50, 0x07}), "->··04·UPD_LIST_CHECK·REQ··IDX··07", "->·004·UPD_LIST_CHECK·REQ··IDX·007"},
      {Req({0xFD, 0x50, 0x07, 0x00}), "->··04·UPD_LIST_CHECK·REQ··(*DLC·Error*)", nullptr},
      {Req({0xFD, 0x51, 0x07}), "->··04·CHK_LIST_CHECK·REQ··IDX··07", nullptr},
      {Req({0xFD, 0x51}), "->··04·CHK_LIST_CHECK·REQ··(*DLC·Error*)", nullptr},
      // a request's service code is all eight bits of D1
      {Req({0xFD, 0x05}), "->··04·unknown·service", "->·004·unknown·service"},
      {Req({0xFD, 0x82}), "->··04·unknown·service", nullptr},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// In a response, bit 7 of D1 marks an error. With the bit set, D2-D3 are a little-endian code
// named from the CA table (04 00 gives CA_BUSY), and the low seven bits still choose the service,
// so 0x84 is a SERVICE_WRITE error. Here every error answer needs length 4, except LOGON, whose
// error answer keeps VER and NUMVARS at length 8.
TEST(CmonEku, Responses) {
  // Some codes answer under other names than their requests: 0x14 as WRITE_INDEX_SEG_FLO, 0x15 as
  // WRITE_INDEX_SEG_FIN, and 0x24 and 0x25 as the EEPROM FLO and FIN. A READ_INDEX_EXP answer
  // reads its value by length like the write request, and a WRITE_EEP_EXP answer lists D6 and D7
  // without brackets.
  const TextCase cases[] = {
      {Res({0xFD, 0x01, 0x34, 0x12, 0x02, 0x00, 0x10, 0x00}), "<-··04·LOGON·RSP··CHK·1234··VER·2··NUMVARS·10",
       "<-·004·LOGON·RSP··CHK·4660··VER·2··NUMVARS·16"},
      {Res({0xFD, 0x81, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00}), "<-··04·LOGON·RSP··ERR·CA_BUSY··VER·2··NUMVARS·10",
       "<-·004·LOGON·RSP··ERR·CA_BUSY··VER·2··NUMVARS·16"},
      {Res({0xFD, 0x81, 0x04, 0x00}), "<-··04·LOGON·RSP···(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x02}), "<-··04·LOGOFF·RSP··OK", nullptr},
      {Res({0xFD, 0x82, 0x05, 0x00}), "<-··04·LOGOFF·RSP··ERR·CA_RANGE", nullptr},
      {Res({0xFD, 0x02, 0x05, 0x00}), "<-··04·LOGOFF·RSP···(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x82}), "<-··04·LOGOFF·RSP···(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x83, 0x0B, 0x00}), "<-··04·SERVICE_READ·RSP··ERR·CA_CHECKSUM", nullptr},
      {Res({0xFD, 0x03, 0x00, 0x00, 0x01, 0x02}), "<-··04·SERVICE_READ·RSP··INDEX·PROT_VER··DATA·[·01,·02]",
       "<-·004·SERVICE_READ·RSP··INDEX·PROT_VER··DATA·[001,002]"},
      {Res({0xFD, 0x03, 0x00, 0x00}), "<-··04·SERVICE_READ·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x83, 0x0B, 0x00, 0x00}), "<-··04·SERVICE_READ·RSP··(*DLC·Error*)", nullptr},
      // unlisted error codes show as numbers
      {Res({0xFD, 0x84, 0x0C, 0x00}), "<-··04·SERVICE_WRITE·RSP··ERR·C", "<-·004·SERVICE_WRITE·RSP··ERR·12"},
      {Res({0xFD, 0x04, 0x07, 0x00}), "<-··04·SERVICE_WRITE·RSP··INDEX·OD_VER", nullptr},
      {Res({0xFD, 0x04, 0x07, 0x00, 0x00}), "<-··04·SERVICE_WRITE·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x90, 0x00, 0x00}), "<-··04·READ_INDEX_EXP·RSP··ERR·CA_NO_ERR", nullptr},
      {Res({0xFD, 0x10, 0x1F, 0x00, 0x2A}), "<-··04·READ_INDEX_EXP·RSP··INDEX·1F··VALUE··2A",
       "<-·004·READ_INDEX_EXP·RSP··INDEX·31··VALUE·042"},
      {Res({0xFD, 0x10, 0x1F, 0x00, 0x34, 0x12}), "<-··04·READ_INDEX_EXP·RSP··INDEX·1F··VALUE·1234", nullptr},
      {Res({0xFD, 0x10, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}), "<-··04·READ_INDEX_EXP·RSP··INDEX·1F··VALUE·12345678",
       nullptr},
      {Res({0xFD, 0x10, 0x1F, 0x00, 0x78, 0x56, 0x34}), "", ""},
      {Res({0xFD, 0x10, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}, 12), "", ""},
      {Res({0xFD, 0x10, 0x1F, 0x00}), "<-··04·READ_INDEX_EXP·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x90, 0x1F, 0x00, 0x2A}), "<-··04·READ_INDEX_EXP·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x91, 0x01, 0x00}), "<-··04·WRITE_INDEX_EXP·RSP··ERR·CA_UNKNOWN_ERR", nullptr},
      {Res({0xFD, 0x11, 0x1F, 0x00}), "<-··04·WRITE_INDEX_EXP·RSP··INDEX·1F", nullptr},
      {Res({0xFD, 0x11, 0x1F, 0x00, 0x00}), "<-··04·WRITE_INDEX_EXP·RSP···(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x94, 0x06, 0x00}), "<-··04·WRITE_INDEX_SEG_FLO·RSP··ERR·CA_OVERFLOW", nullptr},
      {Res({0xFD, 0x14, 0x1F, 0x00, 0x00, 0x02, 0x00, 0x00}), "<-··04·WRITE_INDEX_SEG_FLO·RSP··INDEX·1F··NUMLEFT·200",
       "<-·004·WRITE_INDEX_SEG_FLO·RSP··INDEX·31··NUMLEFT·512"},
      {Res({0xFD, 0x14, 0x1F, 0x00, 0x00, 0x02, 0x00}), "<-··04·WRITE_INDEX_SEG_FLO·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x95, 0x07, 0x00}), "<-··04·WRITE_INDEX_SEG_FIN·RSP··ERR·CA_RD_WR", nullptr},
      {Res({0xFD, 0x15, 0x1F, 0x00, 0x00, 0x02, 0x00, 0x00}), "<-··04·WRITE_INDEX_SEG_FIN·RSP··INDEX·1F··NUMTOTAL·200",
       nullptr},
      {Res({0xFD, 0x95, 0x1F, 0x00, 0x00, 0x02, 0x00, 0x00}), "<-··04·WRITE_INDEX_SEG_FIN·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xA0, 0x08, 0x00}), "<-··04·READ_EEP_EXP·RSP··ERR·CA_NOACT", nullptr},
      {Res({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00, 0xAA}), "<-··04·READ_EEP_EXP·RSP··ADDRESS·1000··DATA·[·AA]",
       "<-·004·READ_EEP_EXP·RSP··ADDRESS·4096··DATA·[170]"},
      {Res({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}), "<-··04·READ_EEP_EXP·RSP··ADDRESS·1000··DATA·[·AA,·BB]",
       nullptr},
      // above 8 the list stays open
      {Res({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}, 9), "<-··04·READ_EEP_EXP·RSP··ADDRESS·1000··DATA·[",
       nullptr},
      {Res({0xFD, 0x20, 0x00, 0x10, 0x00, 0x00}), "<-··04·READ_EEP_EXP·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xA1, 0x09, 0x00}), "<-··04·WRITE_EEP_EXP·RSP··ERR·CA_COM", nullptr},
      {Res({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00, 0xAA}), "<-··04·WRITE_EEP_EXP·RSP··ADDRESS·1000··DATA··AA",
       "<-·004·WRITE_EEP_EXP·RSP··ADDRESS·4096··DATA·170"},
      {Res({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}), "<-··04·WRITE_EEP_EXP·RSP··ADDRESS·1000··DATA··AA··BB",
       "<-·004·WRITE_EEP_EXP·RSP··ADDRESS·4096··DATA·170·187"},
      // an error answer of another length never reads as a completed write
      {Res({0xFD, 0xA1, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}), "<-··04·WRITE_EEP_EXP·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0x21, 0x00, 0x10, 0x00, 0x00}), "<-··04·WRITE_EEP_EXP·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xA4, 0x0A, 0x00}), "<-··04·WRITE_EEP_SEG_FLO·RSP··ERR·CA_CONFIG", nullptr},
      {Res({0xFD, 0x24, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00}), "<-··04·WRITE_EEP_SEG_FLO·RSP··ADDRESS·1000··NUMLEFT·40",
       "<-·004·WRITE_EEP_SEG_FLO·RSP··ADDRESS·4096··NUMLEFT·64"},
      {Res({0xFD, 0x24, 0x00, 0x10}), "<-··04·WRITE_EEP_SEG_FLO·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xA5, 0x03, 0x00}), "<-··04·WRITE_EEP_SEG_FIN·RSP··ERR·CA_DEFAULT", nullptr},
      {Res({0xFD, 0x25, 0x00, 0x10, 0x00, 0x00, 0x40, 0x00}), "<-··04·WRITE_EEP_SEG_FIN·RSP··ADDRESS·1000··NUMTOTAL·40",
       nullptr},
      {Res({0xFD, 0x25, 0x00, 0x10, 0x00, 0x00, 0x40}), "<-··04·WRITE_EEP_SEG_FIN·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xD0, 0x0B, 0x00}), "<-··04·UPD_LIST_CHECK·RSP··ERR·CA_CHECKSUM", nullptr},
      {Res({0xFD, 0x50, 0x07}), "<-··04·UPD_LIST_CHECK·RSP··IDX··07", "<-·004·UPD_LIST_CHECK·RSP··IDX·007"},
      {Res({0xFD, 0x50, 0x07, 0x00}), "<-··04·UPD_LIST_CHECK·RSP··(*DLC·Error*)", nullptr},
      {Res({0xFD, 0xD1, 0x02, 0x00}), "<-··04·CHK_LIST_CHECK·RSP··ERR·CA_WARN", nullptr},
      {Res({0xFD, 0x51, 0x07, 0x01}), "<-··04·CHK_LIST_CHECK·RSP··IDX··07··OK··01",
       "<-·004·CHK_LIST_CHECK·RSP··IDX·007··OK·001"},
      {Res({0xFD, 0x51, 0x07}), "<-··04·CHK_LIST_CHECK·RSP··(*DLC·Error*)", nullptr},
      // 0x13 and 0x23 have no response text
      {Res({0xFD, 0x13, 0x00, 0x00}), "<-··04·unknown·service", "<-·004·unknown·service"},
      {Res({0xFD, 0x93, 0x00, 0x00}), "<-··04·unknown·service", nullptr},
      {Res({0xFD, 0x23, 0x00, 0x00}), "<-··04·unknown·service", nullptr},
      {Res({0xFD, 0x7F}), "<-··04·unknown·service", nullptr},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// These answers show the block counter D2 and the bytes after it. At one exact length they also
// read the same bytes as a little-endian field: a length-4 index answer adds D2-D3 as an index (05
// 07 gives 0x0705 = 1797). A length-6 EEPROM answer adds D2-D5 as an address (01 02 03 04 gives
// 0x04030201 = 67305985).
TEST(CmonEku, SegmentedDataResponses) {
  // Unlike the other answers, these show an error at lengths 6 and 7. A data length of 100 still
  // lists bytes only up to the record's eighth.
  const TextCase cases[] = {
      // length 4: also read as an index
      {Msg(0x50, {0xFD, 0x12, 0x05, 0x07}), "<-··00·READ_INDEX_SEG_DAT·RSP··BLK··05··DATA·[·07]·(OR:·INDEX·705)",
       "<-·000·READ_INDEX_SEG_DAT·RSP··BLK·005··DATA·[007]·(OR:·INDEX·1797)"},
      {Res({0xFD, 0x12, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}),
       "<-··04·READ_INDEX_SEG_DAT·RSP··BLK··05··DATA·[·01,·02,·03,·04,·05]", nullptr},
      {Res({0xFD, 0x12, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, 100),
       "<-··04·READ_INDEX_SEG_DAT·RSP··BLK··05··DATA·[·01,·02,·03,·04,·05]", nullptr},
      {Res({0xFD, 0x92, 0x02, 0x00, 0x01, 0x02}), "<-··04·READ_INDEX_SEG_DAT·RSP··ERR·CA_WARN", nullptr},
      {Res({0xFD, 0x12, 0x05}), "<-··04·READ_INDEX_SEG_DAT·RSP··(*DLC·Error*)", nullptr},
      // length 6: also read as an address
      {Res({0xFD, 0x22, 0x01, 0x02, 0x03, 0x04}),
       "<-··04·READ_EEP_SEG_DAT·RSP··BLK··01··DATA·[·02,·03,·04]·(OR:·ADDRESS·4030201)",
       "<-·004·READ_EEP_SEG_DAT·RSP··BLK·001··DATA·[002,003,004]·(OR:·ADDRESS·67305985)"},
      {Res({0xFD, 0x22, 0x01, 0x02, 0x03}), "<-··04·READ_EEP_SEG_DAT·RSP··BLK··01··DATA·[·02,·03]", nullptr},
      {Res({0xFD, 0x22, 0x01, 0x02}), "<-··04·READ_EEP_SEG_DAT·RSP··BLK··01··DATA·[·02]", nullptr},
      {Res({0xFD, 0xA2, 0x0A, 0x00, 0x03, 0x04, 0x05}), "<-··04·READ_EEP_SEG_DAT·RSP··ERR·CA_CONFIG", nullptr},
      {Res({0xFD, 0x22, 0x01}), "<-··04·READ_EEP_SEG_DAT·RSP··(*DLC·Error*)", nullptr},
  };
  cmontest::CheckTexts<C_CMONProtocolZORP_IP_EKU>(cases);
}

// The EKU error table and the service index table both cover 0 to 11, but index 2 has no name and
// prints as its number. Codes past the tables print as numbers, in hex until SetDecimal(true).
TEST(CmonEku, NameTables) {
  C_CMONProtocolZORP_IP_EKU ze;
  const char *const errors[] = {"CA_NO_ERR",   "CA_UNKNOWN_ERR", "CA_WARN",  "CA_DEFAULT", "CA_BUSY",   "CA_RANGE",
                                "CA_OVERFLOW", "CA_RD_WR",       "CA_NOACT", "CA_COM",     "CA_CONFIG", "CA_CHECKSUM"};
  for (uint16_t i = 0; i < 12; ++i) {
    EXPECT_EQ(errors[i], Text(ze.prv_EKUGetErrorFromCode(i)));
  }
  // 12 and 0xFFFF fall past the table and print as unpadded hex numbers.
  EXPECT_EQ("C", Text(ze.prv_EKUGetErrorFromCode(12)));
  EXPECT_EQ("FFFF", Text(ze.prv_EKUGetErrorFromCode(0xFFFF)));

  const char *const indexes[] = {"PROT_VER",     "IMPL_VER",     "2",      "DEVICE_TYPE1", "DEVICE_TYPE2",
                                 "DEVICE_TYPE3", "DEVICE_TYPE4", "OD_VER", "BSMAX_SERVER", "STMIN_SERVER",
                                 "BSMAX_CLIENT", "STMIN_CLIENT"};
  for (uint16_t i = 0; i < 12; ++i) {
    EXPECT_EQ(indexes[i], Text(ze.prv_EKUServiceIndexToString(i)));
  }
  EXPECT_EQ("C", Text(ze.prv_EKUServiceIndexToString(12)));

  // After SetDecimal(true) the fallbacks print in decimal, so 0xFFFF shows as 65535 and index 300
  // as 300, not 12C, while names such as CA_BUSY stay.
  ze.SetDecimal(true);
  EXPECT_EQ("12", Text(ze.prv_EKUGetErrorFromCode(12)));
  EXPECT_EQ("65535", Text(ze.prv_EKUGetErrorFromCode(0xFFFF)));
  EXPECT_EQ("2", Text(ze.prv_EKUServiceIndexToString(2)));
  EXPECT_EQ("300", Text(ze.prv_EKUServiceIndexToString(300)));
  EXPECT_EQ("CA_BUSY", Text(ze.prv_EKUGetErrorFromCode(4)));
}

}  // namespace
