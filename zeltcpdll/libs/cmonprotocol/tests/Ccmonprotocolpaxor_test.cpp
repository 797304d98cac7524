/*
 * Checks the PAXOR decoder, which only renders messages whose identifier lies in a 0x200-wide
 * window starting at the base identifier. In hex or decimal it writes them as source, arrow,
 * target, service and fields. The expected texts show even identifiers as requests, with the
 * target in data byte 0 and the service in byte 1. Odd identifiers are responses: their target
 * reads XXX and the service sits in byte 0. Bit 7 of the service byte selects an error form, and
 * each service has its own minimum length below which (*DLC Error*) replaces its fields. The INI
 * tests load and save the base identifier and list offset through a real file.
 */
#include "Ccmonprotocolpaxor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "Cmoninifile.h"
#include "Cmontexts.h"
#include "Czclinifile.h"

using cmontest::B;
using cmontest::Msg;
using cmontest::Text;
using cmontest::TextCase;
using ZELCL::C_ZCLIniFile;
using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocolBase;
using ZELCMONPROTOCOL::C_CMONProtocolPAXOR;

namespace {

// Node 5 with the default base identifier 0x600.
T_ZELCAN_Msg_RX Req(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(0x60A, data, dlc); }
// The odd identifier next to Req's: same node 05, but decoded as a response.
T_ZELCAN_Msg_RX Res(std::initializer_list<uint8_t> data, int dlc = -1) { return Msg(0x60B, data, dlc); }

TEST(CmonPaxor, NameAndDefaults) {
  C_CMONProtocolPAXOR pxo;
  EXPECT_EQ("ZEL PAXOR", Text(pxo.GetProtocolName()));
  EXPECT_EQ(0x600, pxo.GetBaseID());
  // 0xFFFF is kept as given.
  pxo.SetBaseID(0xFFFF);
  EXPECT_EQ(0xFFFF, pxo.GetBaseID());
}

TEST(CmonPaxor, WindowAndNode) {
  C_CMONProtocolPAXOR pxo;
  // The expected nodes fit bits 1 to 8 of the identifier: 0x600>>1 is 0x300, giving 00, and
  // 0x7FF>>1 is 0x3FF, giving FF.
  const TextCase cases[] = {
      {Msg(0x5FF, {0x0D, 0x00}), "", ""},
      {Msg(0x800, {0x07, 0x0C}), "", ""},
      {Msg(0x600, {0x07, 0x0C}), "·00·->··07·AAR·REQ", "000·->·007·AAR·REQ"},
      {Msg(0x7FF, {0x0D, 0x00}), "·FF·->·XXX·AAR·HS·RES", "255·->·XXX·AAR·HS·RES"},
      // 29-bit and remote messages inside the window are decoded alike
      {Msg(0x60A, {0x07, 0x0C}, -1, 1), "·05·->··07·AAR·REQ", "005·->·007·AAR·REQ"},
      {Msg(0x60A, {0x07, 0x0C}, -1, 0, 1), "·05·->··07·AAR·REQ", "005·->·007·AAR·REQ"},
      {Msg(0x10000600, {0x07, 0x0C}, -1, 1), "", ""},
  };
  // The same object is passed each time, so each SetBaseID below applies to the table after it.
  cmontest::CheckTexts(pxo, cases);

  // The node comes from the identifier itself, not from its distance to the base.
  pxo.SetBaseID(0x700);
  // With base 0x700 the window runs from 0x700 to 0x8FF. 0x700>>1 = 0x380 shows as node 80, and
  // 0x8FF>>1 = 0x47F as 7F.
  const TextCase moved[] = {
      {Msg(0x6FF, {0x0D, 0x00}), "", ""},
      {Msg(0x700, {0x07, 0x0C}), "·80·->··07·AAR·REQ", "128·->·007·AAR·REQ"},
      {Msg(0x8FF, {0x0D, 0x00}), "·7F·->·XXX·AAR·HS·RES", "127·->·XXX·AAR·HS·RES"},
      {Msg(0x900, {0x0D, 0x00}), "", ""},
  };
  cmontest::CheckTexts(pxo, moved);

  // A window beyond 0xFFFF, reached by 29-bit identifiers; no 16-bit wrap-around.
  pxo.SetBaseID(0xFF00);
  // 0xFF00>>1 = 0x7F80 gives node 80. 0x100FF is the last identifier inside the window and 0x10100
  // the first outside. 0x00FF stays out even though it equals 0x100FF cut to 16 bits.
  const TextCase high[] = {
      {Msg(0xFF00, {0x07, 0x0C}, -1, 1), "·80·->··07·AAR·REQ", "128·->·007·AAR·REQ"},
      {Msg(0x100FF, {0x0D, 0x00}, -1, 1), "·7F·->·XXX·AAR·HS·RES", "127·->·XXX·AAR·HS·RES"},
      {Msg(0x10100, {0x07, 0x0C}, -1, 1), "", ""},
      {Msg(0x00FF, {0x0D, 0x00}), "", ""},
  };
  cmontest::CheckTexts(pxo, high);
}

TEST(CmonPaxor, Requests) {
  C_CMONProtocolPAXOR pxo;
  // With fewer than two bytes the target column reads XXX. The index is bytes 2 and 3,
  // little-endian: 0x00,0x01 gives 256. A hex MAXTIME prints its digits before "ms", so 10 reads
  // "Ams". IMM values are bytes 4 to 7: 0x78,0x56,0x34,0x12 is 0x12345678 = 305419896. A too-short
  // ECRR or TCRR request shows SEG in its label in the error text.
  const TextCase cases[] = {
      {Req({0x07}), "·05·->·XXX·(*DLC·Error*)", "005·->·XXX·(*DLC·Error*)"},
      {Req({}, 0), "·05·->·XXX·(*DLC·Error*)", "005·->·XXX·(*DLC·Error*)"},
      {Req({0x07, 0x01, 0x1F, 0x00}), "·05·->··07·SRR·REQ··INDEX·1F", "005·->·007·SRR·REQ··INDEX·31"},
      {Req({0x07, 0x01, 0x1F}), "·05·->··07·SRR·REQ··(*DLC·Error*)", "005·->·007·SRR·REQ··(*DLC·Error*)"},
      {Req({0x07, 0x02, 0x1F, 0x00, 0xF4, 0x01, 0x1D, 0x4A}),
       "·05·->··07·ECRR·REQ··INDEX·1F··MAXTIME·1F4ms··UHYST·2.000000%·LHYST·2.900000%·HBASE·2710",
       "005·->·007·ECRR·REQ··INDEX·31··MAXTIME·500ms··UHYST·2.000000%·LHYST·2.900000%·HBASE·10000"},
      // upper 30 (3 %), lower 0, base code 0 (100); all bits set: 100 % and base code 3
      {Req({0x07, 0x02, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x0F}),
       "·05·->··07·ECRR·REQ··INDEX·100··MAXTIME·Ams··UHYST·3.000000%·LHYST·0.000000%·HBASE·64",
       "005·->·007·ECRR·REQ··INDEX·256··MAXTIME·10ms··UHYST·3.000000%·LHYST·0.000000%·HBASE·100"},
      {Req({0x07, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "·05·->··07·ECRR·REQ··INDEX·FFFF··MAXTIME·FFFFms··UHYST·100.000000%·LHYST·100.000000%·HBASE·5F5E100",
       "005·->·007·ECRR·REQ··INDEX·65535··MAXTIME·65535ms··UHYST·100.000000%·LHYST·100.000000%·HBASE·100000000"},
      {Req({0x07, 0x02, 0x1F, 0x00, 0xF4, 0x01, 0x1D}), "·05·->··07·ECRR·SEG···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x03, 0x1F, 0x00, 0xE8, 0x03}), "·05·->··07·TCRR·REQ··INDEX·1F··TIME·3E8ms",
       "005·->·007·TCRR·REQ··INDEX·31··TIME·1000ms"},
      {Req({0x07, 0x03, 0x1F, 0x00, 0xE8}), "·05·->··07·TCRR·SEG···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x04, 0x1F, 0x00, 0xE8, 0x03}), "·05·->··07·TCRR·TS·REQ··INDEX·1F··TIME·3E8ms",
       "005·->·007·TCRR·TS·REQ··INDEX·31··TIME·1000ms"},
      {Req({0x07, 0x04, 0x1F, 0x00, 0xE8}), "·05·->··07·TCRR·TS·SEG···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x0A, 0x1F, 0x00}), "·05·->··07·AIR·REQ···INDEX·1F", "005·->·007·AIR·REQ···INDEX·31"},
      {Req({0x07, 0x0A, 0x1F}), "·05·->··07·AIR·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x0B, 0x1F, 0x00}), "·05·->··07·AIR·HS·REQ···INDEX·1F", "005·->·007·AIR·HS·REQ···INDEX·31"},
      {Req({0x07, 0x0B, 0x1F}), "·05·->··07·AIR·HS·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x0C}), "·05·->··07·AAR·REQ", "005·->·007·AAR·REQ"},
      {Req({0x07, 0x0D}), "·05·->··07·AAR·HS·REQ", "005·->·007·AAR·HS·REQ"},
      {Req({0x07, 0x0E, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}), "·05·->··07·IMM·REQ··INDEX·1F··VALUE·12345678",
       "005·->·007·IMM·REQ··INDEX·31··VALUE·305419896"},
      // the value text is "%d" of the 32-bit value
      {Req({0x07, 0x0E, 0x1F, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), "·05·->··07·IMM·REQ··INDEX·1F··VALUE·FFFFFFFF",
       "005·->·007·IMM·REQ··INDEX·31··VALUE·-1"},
      {Req({0x07, 0x0E, 0x1F, 0x00, 0x78, 0x56, 0x34}), "·05·->··07·IMM·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x0F, 0x1F, 0x00, 0x78, 0x56, 0x34, 0x12}), "·05·->··07·IMM·HS·REQ··INDEX·1F··VALUE·12345678",
       nullptr},
      {Req({0x07, 0x0F, 0x1F, 0x00}), "·05·->··07·IMM·HS·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x11, 0x34, 0x12, 0x02, 0x00, 0x05, 0x00}), "·05·->··07·LOGON·HS·REQ··CRC·1234··VER·2··NUM·5",
       "005·->·007·LOGON·HS·REQ··CRC·4660··VER·2··NUM·5"},
      {Req({0x07, 0x11, 0x34, 0x12}), "·05·->··07·LOGON·HS·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x15}), "·05·->··07·LOGOFF·HS·REQ", "005·->·007·LOGOFF·HS·REQ"},
      {Req({0x07, 0x16, 0x1F, 0x00}), "·05·->··07·ServiceRead·REQ··INDEX··1F", "005·->·007·ServiceRead·REQ··INDEX··31"},
      {Req({0x07, 0x16, 0x1F}), "·05·->··07·ServiceRead·REQ··(*DLC·Error*)", nullptr},
      {Req({0x07, 0x17, 0x1F, 0x00, 0x2A, 0x00, 0x00, 0x00}), "·05·->··07·ServiceWrite·REQ··INDEX··1F··VALUE·2A",
       "005·->·007·ServiceWrite·REQ··INDEX··31··VALUE·42"},
      {Req({0x07, 0x17, 0x1F, 0x00, 0x2A}), "·05·->··07·ServiceWrite·REQ··(*DLC·Error*)", nullptr},
      {Req({0x07, 0x2E, 0x1F, 0x00}), "·05·->··07·UPDATE·TASK·REQ··INDEX·1F", "005·->·007·UPDATE·TASK·REQ··INDEX·31"},
      {Req({0x07, 0x2E, 0x1F}), "·05·->··07·UPDATE·TASK·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x2F, 0x1F, 0x00}), "·05·->··07·UPDATE·TASK·HS·REQ··INDEX·1F", nullptr},
      {Req({0x07, 0x2F, 0x1F}), "·05·->··07·UPDATE·TASK·HS·REQ···(*DLC·Error*)", nullptr},
      // services not listed: "???"; the error flag does not change the service
      {Req({0x07, 0x05}), "·05·->··07???", "005·->·007???"},
      {Req({0x07, 0x7F, 1, 2, 3, 4, 5, 6}), "·05·->··07???", nullptr},
      {Req({0x07, 0x96, 0x1F, 0x00}), "·05·->··07·ServiceRead·REQ··INDEX··1F", nullptr},
      {Req({0x07, 0x8C}), "·05·->··07·AAR·REQ", nullptr},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, MemoryRequests) {
  C_CMONProtocolPAXOR pxo;
  const TextCase cases[] = {
      {Req({0x07, 0x20, 0x00, 0x56, 0x34, 0x12}), "·05·->··07·READ·EEPROM·REQ·WORD··ADD:·123456",
       "005·->·007·READ·EEPROM·REQ·WORD··ADD:·1193046"},
      {Req({0x07, 0x21, 0x01, 0x56, 0x34, 0x12}), "·05·->··07·READ·FLASH·EEPROM·REQ·BYTE··ADD:·123456", nullptr},
      {Req({0x07, 0x22, 0x02, 0x00, 0x00, 0x00}), "·05·->··07·READ·SRAM·REQ·BYTE··ADD:·0", nullptr},
      {Req({0x07, 0x23, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}), "·05·->··07·READ·EPROM·REQ·WORD··ADD:·10", nullptr},
      {Req({0x07, 0x20, 0x00, 0x56, 0x34}), "·05·->··07·READ·EEPROM·REQ···(*DLC·Error*)",
       "005·->·007·READ·EEPROM·REQ···(*DLC·Error*)"},
      {Req({0x07, 0x23}), "·05·->··07·READ·EPROM·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x26, 0x00, 0x56, 0x34, 0x12, 0xCD, 0xAB}),
       "·05·->··07·WRITE·EEPROM·REQ·WORD··ADD:·123456··VAL:·ABCD",
       "005·->·007·WRITE·EEPROM·REQ·WORD··ADD:·1193046··VAL:·43981"},
      // data length 6: the value is still read from the record's bytes 6 and 7
      {Req({0x07, 0x27, 0x01, 0x56, 0x34, 0x12, 0xCD, 0xAB}, 6),
       "·05·->··07·WRITE·EEPROM·HS·REQ·BYTE··ADD:·123456··VAL:·ABCD", nullptr},
      {Req({0x07, 0x28, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->··07·WRITE·FLASH·EEPROM·REQ·WORD··ADD:·1··VAL:·2",
       nullptr},
      {Req({0x07, 0x29, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}),
       "·05·->··07·WRITE·FLASH·EEPROM·HS·REQ·WORD··ADD:·1··VAL:·2", nullptr},
      {Req({0x07, 0x2A, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->··07·WRITE·SRAM·REQ·WORD··ADD:·1··VAL:·2",
       nullptr},
      {Req({0x07, 0x2B, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->··07·WRITE·SRAM·HS·REQ·WORD··ADD:·1··VAL:·2",
       nullptr},
      {Req({0x07, 0x2B, 0x00, 0x01, 0x00}), "·05·->··07·WRITE·SRAM·HS·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0x24, 0x00, 0x01, 0x00, 0x00}), "·05·->··07???", nullptr},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, SegmentedRequests) {
  C_CMONProtocolPAXOR pxo;
  // First frames need all eight bytes. The index is bytes 2 and 3, NUM is a 24-bit little-endian
  // count in bytes 4 to 6 (0x03,0x02,0x01 is 0x010203 = 66051), and PAR is byte 7. Consecutive
  // frames carry BLK in byte 2 and five data bytes; BLK is zero-padded to two hex digits except in
  // the error form. Their error form takes ERROR from bytes 4 and 5 but still needs eight bytes.
  // Flow control needs seven bytes: BS in byte 4, MI in byte 5, PAR in byte 6.
  const TextCase cases[] = {
      // first frame: the two number forms differ in their blanks
      {Req({0x07, 0x40, 0x1F, 0x00, 0x03, 0x02, 0x01, 0x09}), "·05·->··07·IMM·SEG·FF·REQ··INDEX·1F··NUM·10203··PAR·9",
       "005·->·007·IMM·SEG·FF·REQ··INDEX·31·NUM·66051·PAR·9"},
      {Req({0x07, 0x40, 0x1F, 0x00, 0x03, 0x02, 0x01}), "·05·->··07·IMM·SEG·FF·REQ···(*DLC·Error*)",
       "005·->·007·IMM·SEG·FF·REQ···(*DLC·Error*)"},
      // consecutive frame; bit 7 of D0 (the second node) is no error flag
      {Req({0x87, 0x41, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0xEE}),
       "·05·->··87·IMM·SEG·CF·REQ··BLK·02··DATA·[0A,0B,0C,0D,EE]",
       "005·->·135·IMM·SEG·CF·REQ··BLK·2··DATA·[10,11,12,13,238]"},
      {Req({0x07, 0xC1, 0x02, 0x0A, 0x34, 0x12, 0x00, 0x00}), "·05·->··07·IMM·SEG·CF·REQ··BLK·2··ERROR·1234",
       "005·->·007·IMM·SEG·CF·REQ··BLK·2··ERROR·4660"},
      {Req({0x07, 0x41, 0x02, 0x0A, 0x0B, 0x0C, 0x0D}), "·05·->··07·IMM·SEG·CF·REQ···(*DLC·Error*)", nullptr},
      {Req({0x07, 0xC1}), "·05·->··07·IMM·SEG·CF·REQ···(*DLC·Error*)", nullptr},
      // flow control
      {Req({0x07, 0x42, 0x1F, 0x00, 0x10, 0x05, 0x01}), "·05·->··07·SRR·SEG·FC·REQ··INDEX·1F··BS·10··MI·5ms··PAR·1",
       "005·->·007·SRR·SEG·FC·REQ··INDEX·31··BS·16··MI·5ms··PAR·1"},
      {Req({0x07, 0xC2, 0x1F, 0x00, 0x34, 0x12, 0x00}), "·05·->··07·SRR·SEG·FC·REQ··INDEX·1F··ERROR·1234",
       "005·->·007·SRR·SEG·FC·REQ··INDEX·31··ERROR·4660"},
      {Req({0x07, 0x42, 0x1F, 0x00, 0x10, 0x05}), "·05·->··07·SRR·SEG·FC·REQ··(*DLC·Error*)", nullptr},
      // above 8 every minimum passes; only the record's eight bytes are read
      {Req({0x07, 0x42, 0x1F, 0x00, 0x10, 0x05, 0x01, 0x00}, 255),
       "·05·->··07·SRR·SEG·FC·REQ··INDEX·1F··BS·10··MI·5ms··PAR·1", nullptr},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, Responses) {
  C_CMONProtocolPAXOR pxo;
  const TextCase cases[] = {
      {Res({0x16}), "·05·->·XXX·(*DLC·Error*)", "005·->·XXX·(*DLC·Error*)"},
      {Res({0x16, 0x1F, 0x00, 0x2A, 0x00, 0x00, 0x00}), "·05·->·XXX·ServiceRead·RES··INDEX·1F··VALUE:·2A",
       "005·->·XXX·ServiceRead·RES··INDEX·31··VALUE:·42"},
      // decimal values from 2^31 up stay positive here
      {Res({0x16, 0x1F, 0x00, 0x2A, 0x00, 0x00, 0x80}), "·05·->·XXX·ServiceRead·RES··INDEX·1F··VALUE:·8000002A",
       "005·->·XXX·ServiceRead·RES··INDEX·31··VALUE:·2147483690"},
      {Res({0x96, 0x1F, 0x00, 0x2A, 0x00, 0x00, 0x00}), "·05·->·XXX·ServiceRead·RES··INDEX·1F··ERROR·2A",
       "005·->·XXX·ServiceRead·RES··INDEX·31··ERROR·42"},
      {Res({0x96, 0x1F, 0x00, 0x2A, 0x00, 0x00}), "·05·->·XXX·ServiceRead·RES···(*DLC·Error*)", nullptr},
      {Res({0x01, 0x1F, 0x00, 0x01, 0x00, 0x00, 0x00}), "·05·->·XXX·SRR·RES··INDEX·1F··VALUE:·1", nullptr},
      {Res({0x02, 0x1F, 0x00, 0x01, 0x00, 0x00, 0x00}), "·05·->·XXX·ECRR·RES··INDEX·1F··VALUE:·1", nullptr},
      {Res({0x83, 0x1F, 0x00, 0x05, 0x00, 0x00, 0x00}), "·05·->·XXX·TCRR·RES··INDEX·1F··ERROR·5", nullptr},
      {Res({0x03, 0x1F, 0x00, 0x01, 0x00, 0x00}), "·05·->·XXX·TCRR·RES···(*DLC·Error*)", nullptr},
      {Res({0x04, 0x1F, 0x00, 0x34, 0x12, 0x56, 0x34, 0x12}),
       "·05·->·XXX·TCRR·TS·RES···INDEX·1F··VALUE:·1234··TS:·123456ms",
       "005·->·XXX·TCRR·TS·RES···INDEX·31··VALUE:·4660··TS:·1193046ms"},
      {Res({0x84, 0x1F, 0x00, 0x34, 0x12, 0x56, 0x34, 0x12}), "·05·->·XXX·TCRR·TS·RES··INDEX·1F··ERROR·1234", nullptr},
      {Res({0x04, 0x1F, 0x00, 0x34, 0x12, 0x56, 0x34}), "·05·->·XXX·TCRR·TS·RES···(*DLC·Error*)", nullptr},
      // AIR HS, AAR HS and STARTUP carry no error form
      {Res({0x0B, 0x1F, 0x00}), "·05·->·XXX·AIR·HS···1F", "005·->·XXX·AIR·HS···31"},
      {Res({0x8B, 0x1F, 0x00}), "·05·->·XXX·AIR·HS···1F", nullptr},
      {Res({0x0B, 0x1F}), "·05·->·XXX·AIR·HS···(*DLC·Error*)", nullptr},
      {Res({0x0D, 0x00}), "·05·->·XXX·AAR·HS·RES", nullptr},
      {Res({0x1A, 0x00}), "·05·->·XXX·STARTUP", "005·->·XXX·STARTUP"},
      {Res({0x0F, 0x1F, 0x00}), "·05·->·XXX·IMM·RES·INDEX·1F·OK", "005·->·XXX·IMM·RES·INDEX·31·OK"},
      // data length 3: the error code is still read from bytes 3 and 4
      {Res({0x8F, 0x1F, 0x00, 0x05, 0x00}, 3), "·05·->·XXX··IMM·RES··INDEX·1F··ERROR·5", nullptr},
      {Res({0x0F, 0x1F}), "·05·->·XXX·IMM·RES···(*DLC·Error*)", nullptr},
      {Res({0x11, 0x00, 0x00, 0x00, 0x00}), "·05·->·XXX·LOGON·HS·RES", nullptr},
      {Res({0x91, 0x00, 0x00, 0x05, 0x00}), "·05·->·XXX·LOGON·HS·RES··ERROR·5", nullptr},
      {Res({0x11, 0x00, 0x00, 0x00}), "·05·->·XXX·LOGON·HS·RES···(*DLC·Error*)", nullptr},
      {Res({0x15, 0x00, 0x00, 0x00, 0x00}), "·05·->·XXX·LOGOFF·HS·RES", nullptr},
      {Res({0x95, 0x00, 0x00, 0x1C, 0x00}), "·05·->·XXX·LOGOFF·HS·RES··ERROR·1C", "005·->·XXX·LOGOFF·HS·RES··ERROR·28"},
      {Res({0x95, 0x00, 0x00, 0x1C}), "·05·->·XXX·LOGOFF·HS·RES···(*DLC·Error*)", nullptr},
      {Res({0x17, 0x1F, 0x00, 0x00, 0x00}), "·05·->·XXX·ServiceWrite·RES··INDEX·1F·OK", nullptr},
      {Res({0x97, 0x1F, 0x00, 0x05, 0x00}), "·05·->·XXX··ServiceWrite·RES··INDEX·1F··ERROR·5", nullptr},
      {Res({0x17, 0x1F, 0x00, 0x00}), "·05·->·XXX·ServiceWrite·RES···(*DLC·Error*)", nullptr},
      {Res({0x2F, 0x1F, 0x00, 0x00, 0x00}), "·05·->·XXX·UPDATE·TASK·RES··INDEX·1F·OK", nullptr},
      {Res({0xAF, 0x1F, 0x00, 0x05, 0x00}), "·05·->·XXX·UPDATE·TASK·RES··INDEX·1F··ERROR·5", nullptr},
      {Res({0x2F, 0x1F, 0x00, 0x00}), "·05·->·XXX·UPDATE·TASK·RES···(*DLC·Error*)", nullptr},
      // responses of services not listed: the whole text is empty
      {Res({0x05, 0x00}), "", ""},
      {Res({0x0C, 0x00}), "", ""},
      {Res({0x26, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}), "", ""},
      {Res({0x2E, 0x1F, 0x00, 0x00, 0x00}), "", ""},
      {Res({0x41, 1, 2, 3, 4, 5, 6, 7}), "", ""},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, MemoryResponses) {
  C_CMONProtocolPAXOR pxo;
  // Width is byte 1, address bytes 2 to 4, value bytes 5 and 6. A WORD value prints four hex or
  // five decimal digits: 0x04D2 gives 04D2 or 01234. A BYTE value uses only byte 5, with two hex
  // or three decimal digits: 0x2A gives 2A or 042. The error form still needs seven bytes and
  // shows ERROR 5 from byte 3.
  const TextCase cases[] = {
      // the read value follows "VAL:" directly: one blank in hexadecimal, none in decimal
      {Res({0x20, 0x00, 0x56, 0x34, 0x12, 0xD2, 0x04}), "·05·->·XXX·READ·EEPROM·RES·WORD··ADD:·123456··VAL:·04D2",
       "005·->·XXX·READ·EEPROM·RES·WORD··ADD:·1193046··VAL:01234"},
      {Res({0x21, 0x01, 0x56, 0x34, 0x12, 0x2A, 0x00}), "·05·->·XXX·READ·FLASH·EEPROM·RES·BYTE··ADD:·123456··VAL:·2A",
       "005·->·XXX·READ·FLASH·EEPROM·RES·BYTE··ADD:·1193046··VAL:042"},
      {Res({0x22, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->·XXX·READ·SRAM·RES·WORD··ADD:·1··VAL:·0002", nullptr},
      {Res({0x23, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->·XXX·READ·EPROM·RES·WORD··ADD:·1··VAL:·0002", nullptr},
      {Res({0x27, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->·XXX·WRITE·EEPROM·HS·RES·WORD··ADD:·1··VAL:·0002",
       nullptr},
      {Res({0x29, 0x01, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->·XXX·WRITE·FLASH·EEPROM·HS·RES·BYTE··ADD:·1··VAL:·02",
       nullptr},
      {Res({0x2B, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00}), "·05·->·XXX·WRITE·SRAM·HS·RES·WORD··ADD:·1··VAL:·0002",
       nullptr},
      {Res({0xA0, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}), "·05·->·XXX·READ·EEPROM·RES··ERROR·5",
       "005·->·XXX·READ·EEPROM·RES··ERROR·5"},
      {Res({0xA0, 0x00, 0x00, 0x05, 0x00, 0x00}), "·05·->·XXX·READ·EEPROM·RES···(*DLC·Error*)", nullptr},
      {Res({0x2B, 0x00}), "·05·->·XXX·WRITE·SRAM·HS·RES···(*DLC·Error*)", nullptr},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, SegmentedResponses) {
  C_CMONProtocolPAXOR pxo;
  // First-frame responses need eight bytes. NUM is bytes 3 to 5 (0x010203 = 66051), PAR is byte 6
  // and the single data byte is byte 7. In the error form ERROR takes bytes 3 and 4, so the same
  // record gives 0x0203, shown as 203. Consecutive-frame responses carry BLK in byte 1 and six
  // data bytes.
  const TextCase cases[] = {
      // flow control: PAR comes from byte 5, beyond the minimum length 5
      {Res({0x40, 0x1F, 0x00, 0x10, 0x05, 0x01}, 5), "·05·->·XXX·IMM·SEG·FC·RES··INDEX·1F··BS·10··MI·5ms··PAR·1",
       "005·->·XXX·IMM·SEG·FC·RES··INDEX·31··BS·16··MI·5ms··PAR·1"},
      {Res({0xC0, 0x1F, 0x00, 0x34, 0x12}), "·05·->·XXX·IMM·SEG·FC·RES··INDEX·1F··ERROR·1234", nullptr},
      {Res({0x40, 0x1F, 0x00, 0x10}), "·05·->·XXX·IMM·SEG·FC·RES···(*DLC·Error*)", nullptr},
      {Res({0x42, 0x1F, 0x00, 0x03, 0x02, 0x01, 0x09, 0xAA}),
       "·05·->·XXX·SRR·SEG·FF·RES··INDEX·1F··NUM·10203··PAR·9··DATA·[AA]",
       "005·->·XXX·SRR·SEG·FF·RES··INDEX·31··NUM·66051··PAR·9··DATA·[170]"},
      {Res({0xC2, 0x1F, 0x00, 0x03, 0x02, 0x01, 0x09, 0xAA}), "·05·->·XXX·SRR·SEG·FF·RES··INDEX·1F··ERROR·203",
       nullptr},
      {Res({0x42, 0x1F, 0x00, 0x03, 0x02, 0x01, 0x09}), "·05·->·XXX·SRR·SEG·FF·RES···(*DLC·Error*)", nullptr},
      {Res({0x43, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0xFF}),
       "·05·->·XXX·SRR·SEG·CF·RES··BLK·02··DATA·[0A,0B,0C,0D,0E,FF]",
       "005·->·XXX·SRR·SEG·CF·RES··BLK·2··DATA·[10,11,12,13,14,255]"},
      {Res({0xC3, 0x02, 0x00, 0x34, 0x12, 0x00, 0x00, 0x00}), "·05·->·XXX·SRR·SEG·CF·RES··BLK·2··ERROR·1234",
       "005·->·XXX·SRR·SEG·CF·RES··BLK·2··ERROR·4660"},
      {Res({0x43, 0x02, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E}), "·05·->·XXX·SRR·SEG·CF·RES···(*DLC·Error*)", nullptr},
  };
  cmontest::CheckTexts(pxo, cases);
}

TEST(CmonPaxor, HelperTexts) {
  C_CMONProtocolPAXOR pxo;
  // The index-and-error helper puts one blank before the given text, then appends INDEX and ERROR
  // fields, each led by two blanks.
  EXPECT_EQ(B("·SRR·SEG·FC·REQ··INDEX·1F··ERROR·ABCD"),
            Text(pxo.prv_PXOIndexAndErrorToString("SRR SEG FC REQ", 0x1F, 0xABCD, false)));
  // The text-and-value helper keeps the text as is and adds one blank and the value. In hex
  // 0xFFFFFFFF reads FFFFFFFF; in decimal it is signed, so it reads -1.
  EXPECT_EQ(B("·ServiceRead·REQ··INDEX··FFFFFFFF"),
            Text(pxo.prv_PXOTextAndValueToString(" ServiceRead REQ  INDEX ", 0xFFFFFFFF)));
  pxo.SetDecimal(true);
  EXPECT_EQ(B("·X··INDEX·31··ERROR·43981"), Text(pxo.prv_PXOIndexAndErrorToString("X", 0x1F, 0xABCD, true)));
  EXPECT_EQ(B("T·-1"), Text(pxo.prv_PXOTextAndValueToString("T", 0xFFFFFFFF)));
}

// Parameters in a real INI file of a temporary folder.
class CmonPaxorIni : public cmontest::IniFileTest {
 protected:
  CmonPaxorIni() : IniFileTest("cmonpaxor_") {}
};

TEST_F(CmonPaxorIni, Load) {
  // Each case writes a fresh file, seeds a base identifier and loads section ZELTCP. It then
  // checks the base read back and the list offset as Save writes it. Values are kept to 16 bits:
  // 0x10680 gives 0x680, 0x12345 gives 0x2345, -1 gives 0xFFFF, and 1792 is 0x700. Section and key
  // match regardless of case, and blanks around '=' are accepted.
  struct LoadCase {
    const char *file;
    uint16_t baseBefore;
    uint16_t baseAfter;
    uint16_t offsetAfter;
  };
  const LoadCase cases[] = {
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=1792\r\nPP_PXO_LIST_OFFSET=3\r\n", 0x600, 0x700, 3},
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=0x10680\r\nPP_PXO_LIST_OFFSET=0x12345\r\n", 0x600, 0x680, 0x2345},
      {"[zeltcp]\r\npp_pxo_base_id = 0x400\r\n", 0x600, 0x400, 0},
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=-1\r\n", 0x600, 0xFFFF, 0},
      // missing or unusable: the value held before stays
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=\r\n", 0x123, 0x123, 0},
      {"[ZELTCP]\r\nPP_PXO_BASE_ID=abc\r\n", 0x123, 0x123, 0},
      {"[ZELTCP]\r\nPP_QVB_SEND_ID=1536\r\n", 0x123, 0x123, 0},
      {"[OTHER]\r\nPP_PXO_BASE_ID=5\r\nPP_PXO_LIST_OFFSET=9\r\n", 0x600, 0x600, 0},
      {"", 0x600, 0x600, 0},
  };
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(c.file);
    // A new decoder for each case, so values from an earlier load cannot carry into the next one.
    C_CMONProtocolPAXOR pxo;
    pxo.SetBaseID(c.baseBefore);
    {
      C_ZCLIniFile ini(path_.c_str());
      EXPECT_EQ(0, pxo.LoadParamsFromIni(ini, "ZELTCP"));
    }
    EXPECT_EQ(c.baseAfter, pxo.GetBaseID());
    // The list offset shows in what Save writes back.
    {
      C_ZCLIniFile ini((dir_ / "out.ini").string().c_str());
      EXPECT_EQ(0, pxo.SaveParamsToIni(ini, "S"));
      // The default -1 tells a missing key apart from a stored 0.
      EXPECT_EQ(c.offsetAfter, ini.ReadInteger("S", "PP_PXO_LIST_OFFSET", -1));
      ini.DeleteKey("S", "PP_PXO_LIST_OFFSET");
    }
  }
  // Loading changes no text but through the base identifier.
  WriteFile("[ZELTCP]\r\nPP_PXO_BASE_ID=0x700\r\n");
  C_CMONProtocolPAXOR pxo;
  C_ZCLIniFile ini(path_.c_str());
  ASSERT_EQ(0, pxo.LoadParamsFromIni(ini, "ZELTCP"));
  // 0x60A lies below the new window of 0x700 to 0x8FF, so the old default node no longer decodes.
  EXPECT_EQ("", Text(pxo.MessageToString(Msg(0x60A, {0x07, 0x0C}))));
  EXPECT_EQ(B("·80·->··07·AAR·REQ"), Text(pxo.MessageToString(Msg(0x700, {0x07, 0x0C}))));
}

TEST_F(CmonPaxorIni, LoadFromMissingFileKeepsTheValues) {
  // path_ was never written here, so there is no file. Load still returns 0 and the default 0x600
  // stays.
  C_CMONProtocolPAXOR pxo;
  C_ZCLIniFile ini(path_.c_str());
  EXPECT_EQ(0, pxo.LoadParamsFromIni(ini, "ZELTCP"));
  EXPECT_EQ(0x600, pxo.GetBaseID());
}

TEST_F(CmonPaxorIni, SaveWritesBothKeysAndLoadsBack) {
  // Save appends both keys in decimal after the section's existing lines, keeping the comment line
  // and the CRLF endings.
  WriteFile("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\n");
  {
    C_CMONProtocolPAXOR pxo;
    C_ZCLIniFile ini(path_.c_str());
    EXPECT_EQ(0, pxo.SaveParamsToIni(ini, "ZELTCP"));
    // UpdateFile writes the file now, before ReadFile checks it.
    ini.UpdateFile();
  }
  EXPECT_EQ("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\nPP_PXO_BASE_ID=1536\r\nPP_PXO_LIST_OFFSET=0\r\n",
            ReadFile());
  {
    C_CMONProtocolPAXOR pxo;
    // 0xFE80 is written as 65152 and loads back unchanged.
    pxo.SetBaseID(0xFE80);
    C_ZCLIniFile ini(path_.c_str());
    EXPECT_EQ(0, pxo.SaveParamsToIni(ini, "ZELTCP"));
  }  // written back by the destructor
  EXPECT_EQ("; driver\r\n[ZELTCP]\r\nDEBUG_FILE_CREATE=1\r\nPP_PXO_BASE_ID=65152\r\nPP_PXO_LIST_OFFSET=0\r\n",
            ReadFile());
  C_CMONProtocolPAXOR pxo;
  C_ZCLIniFile ini(path_.c_str());
  EXPECT_EQ(0, pxo.LoadParamsFromIni(ini, "ZELTCP"));
  EXPECT_EQ(0xFE80, pxo.GetBaseID());
}

TEST_F(CmonPaxorIni, ThroughTheBaseClass) {
  // Load and GetProtocolName are reached by virtual calls through the base pointer. The result is
  // read back by casting to the concrete class.
  std::unique_ptr<C_CMONProtocolBase> base(new C_CMONProtocolPAXOR());
  WriteFile("[D]\r\nPP_PXO_BASE_ID=0x680\r\n");
  C_ZCLIniFile ini(path_.c_str());
  EXPECT_EQ(0, base->LoadParamsFromIni(ini, "D"));
  EXPECT_EQ(0x680, static_cast<C_CMONProtocolPAXOR &>(*base).GetBaseID());
  EXPECT_EQ("ZEL PAXOR", Text(base->GetProtocolName()));
}

}  // namespace
