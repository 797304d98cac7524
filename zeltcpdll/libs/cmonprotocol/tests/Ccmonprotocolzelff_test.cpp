/*
 * Checks the text C_CMONProtocolZELFF makes of CAN messages. Each TextCase pairs a message built
 * by Msg with its expected hex text and its expected decimal text, and CheckTexts runs the table
 * through the decoder. The cases pin down the identifier window, the direction and node taken from
 * the identifier, the frame tag taken from byte 0 and the block counter, and each service's layout
 * and length check. A · in an expected text stands for a space.
 */
#include "Ccmonprotocolzelff.h"

#include <gtest/gtest.h>

#include <string>

#include "Cmontexts.h"

using cmontest::B;
using cmontest::Msg;
using cmontest::TextCase;
using ZELCMONPROTOCOL::C_CMONProtocolZELFF;

namespace {

// Only identifiers 0x480 to 0x5C4 are decoded. Even ones are responses (<-) and odd ones requests
// (->), and the node is (identifier - 0x480) / 2, so 0x5C3 gives 0x143 / 2 = 0xA1 and 0x5C4 gives
// 0xA2. The tag combines byte 0 bit 7 with the block counter in byte 1: bit set with counter 0 is
// SF, bit set with a nonzero counter LF, bit clear with 0 FF, bit clear with nonzero CF.
TEST(CmonZELFF, HeadsTagsAndRange) {
  // A data length below 2 ends the text at WRONG_DLC before any service name. Byte 0 low codes
  // 0x06, 0x09 and 0x0E have no name. The extended flag itself does not matter: 0x483 decodes with
  // it set, while 0x10000483 falls outside the window.
  const TextCase cases[] = {
      {Msg(0x481, {0x01, 0x00}, 1), "REQ·->··00·!!WRONG_DLC!!", "REQ·->·000·!!WRONG_DLC!!"},
      {Msg(0x480, {}, 0), "RES·<-··00·!!WRONG_DLC!!", "RES·<-·000·!!WRONG_DLC!!"},
      {Msg(0x5C4, {0x03, 0x00}), "RES·<-··A2·HANDSHAKE(FF)·BLK=·00", "RES·<-·162·HANDSHAKE(FF)·BLK=000"},
      {Msg(0x5C3, {0x83, 0x00}), "REQ·->··A1·HANDSHAKE(SF)·BLK=·00", "REQ·->·161·HANDSHAKE(SF)·BLK=000"},
      {Msg(0x483, {0x83, 0x04}), "REQ·->··01·HANDSHAKE(LF)·BLK=·04", "REQ·->·001·HANDSHAKE(LF)·BLK=004"},
      {Msg(0x483, {0x03, 0x04}), "REQ·->··01·HANDSHAKE(CF)·BLK=·04", "REQ·->·001·HANDSHAKE(CF)·BLK=004"},
      {Msg(0x482, {0x85, 0x07}), "RES·<-··01··RESPONSE_READY(LF)·HANDLE:·7",
       "RES·<-·001··RESPONSE_READY(LF)·HANDLE:·7"},
      {Msg(0x482, {0x05, 0x00}), "RES·<-··01··RESPONSE_READY(FF)·HANDLE:·0",
       "RES·<-·001··RESPONSE_READY(FF)·HANDLE:·0"},
      {Msg(0x482, {0x05, 0xFF}), "RES·<-··01··RESPONSE_READY(CF)·HANDLE:·FF",
       "RES·<-·001··RESPONSE_READY(CF)·HANDLE:·255"},
      {Msg(0x482, {0x09, 0x00, 1, 2, 3, 4, 5, 6}), "RES·<-··01·unknown·service", "RES·<-·001·unknown·service"},
      {Msg(0x482, {0x86, 0x01}), "RES·<-··01·unknown·service", "RES·<-·001·unknown·service"},
      {Msg(0x482, {0x0E, 0x01}), "RES·<-··01·unknown·service", "RES·<-·001·unknown·service"},
      {Msg(0x47F, {0x03, 0x00}), "", ""},
      {Msg(0x5C5, {0x03, 0x00}), "", ""},
      {Msg(0x10000483, {0x03, 0x00}, -1, 1), "", ""},
      {Msg(0x483, {0x03, 0x00}, -1, 1), "REQ·->··01·HANDSHAKE(FF)·BLK=·00", "REQ·->·001·HANDSHAKE(FF)·BLK=000"},
  };
  cmontest::CheckTexts<C_CMONProtocolZELFF>(cases);
}

// Multi-byte fields are little-endian. The DATA size is bytes 2-3 (10 00 gives 0x0010 = 16), and
// the DOWNLOAD size and the ERROR code are bytes 2-5 (78 56 34 12 gives 0x12345678). SET_CFG with
// byte 2 = 0 reads Ver from bytes 3-4 (02 01 gives 0x0102 = 258), BSmax from byte 5 and STmin from
// byte 6.
TEST(CmonZELFF, ServiceData) {
  // Lengths shown to fail are 4 for DATA FF, 2 for DATA CF, SET_CFG and DOWNLOAD LF, 6 for
  // SET_SEG_PARAMS, and 5 for DOWNLOAD FF and ERROR. Once a check passes, the byte list runs to
  // byte 7, and bytes the message lacks show as 00.
  const TextCase cases[] = {
      // DATA
      {Msg(0x483, {0x00, 0x00, 0x10, 0x00, 0xAA, 0xBB, 0xCC, 0xDD}),
       "REQ·->··01·DATA(FF)·BLK=·00·SIZE:10·DATA:··AA··BB··CC··DD",
       "REQ·->·001·DATA(FF)·BLK=000·SIZE:16·DATA:·170·187·204·221"},
      {Msg(0x483, {0x00, 0x00, 0x10, 0x00}), "REQ·->··01·DATA(FF)·BLK=·00·!!WRONG_DLC!!",
       "REQ·->·001·DATA(FF)·BLK=000·!!WRONG_DLC!!"},
      {Msg(0x483, {0x80, 0x00, 0xFF, 0xFF, 1}), "REQ·->··01·DATA(SF)·BLK=·00·SIZE:FFFF·DATA:··01··00··00··00",
       "REQ·->·001·DATA(SF)·BLK=000·SIZE:65535·DATA:·001·000·000·000"},
      {Msg(0x483, {0x00, 0x03, 1, 2, 3, 4, 5, 6}, 3), "REQ·->··01·DATA(CF)·BLK=·03·DATA:··01··02··03··04··05··06",
       "REQ·->·001·DATA(CF)·BLK=003·DATA:·001·002·003·004·005·006"},
      {Msg(0x483, {0x00, 0x03}), "REQ·->··01·DATA(CF)·BLK=·03·!!WRONG_DLC!!",
       "REQ·->·001·DATA(CF)·BLK=003·!!WRONG_DLC!!"},
      // GET_CFG lists bytes 2 to 7 whatever the length.
      {Msg(0x482, {0x81, 0x00}), "RES·<-··01·GET_CFG(SF)·BLK=·00·DATA:··00··00··00··00··00··00",
       "RES·<-·001·GET_CFG(SF)·BLK=000·DATA:·000·000·000·000·000·000"},
      // SET_CFG
      {Msg(0x483, {0x82, 0x00}), "REQ·->··01·SET_CFG(SF)·BLK=·00·!!WRONG_DLC!!",
       "REQ·->·001·SET_CFG(SF)·BLK=000·!!WRONG_DLC!!"},
      {Msg(0x483, {0x82, 0x00, 0x00, 0x02, 0x01, 0x08, 0x0A}),
       "REQ·->··01·SET_CFG(SF)·BLK=·00·SET_SEG_PARAMS·Ver:102·BSmax:·08·STmin:·0A",
       "REQ·->·001·SET_CFG(SF)·BLK=000·SET_SEG_PARAMS·Ver:258·BSmax:008·STmin:010"},
      {Msg(0x483, {0x82, 0x00, 0x00, 0x02, 0x01, 0x08}), "REQ·->··01·SET_CFG(SF)·BLK=·00·SET_SEG_PARAMS·!!WRONG_DLC!!",
       "REQ·->·001·SET_CFG(SF)·BLK=000·SET_SEG_PARAMS·!!WRONG_DLC!!"},
      {Msg(0x483, {0x82, 0x00, 0x05}), "REQ·->··01·SET_CFG(SF)·BLK=·00·DATA:··05··00··00··00··00··00",
       "REQ·->·001·SET_CFG(SF)·BLK=000·DATA:·005·000·000·000·000·000"},
      // DOWNLOAD
      {Msg(0x483, {0x84, 0x00, 0x00, 0x10, 0x00, 0x00, 0xAA, 0xBB}),
       "REQ·->··01·DOWNLOAD(SF)·BLK=·00·SIZE:1000·DATA:··AA··BB",
       "REQ·->·001·DOWNLOAD(SF)·BLK=000·SIZE:4096·DATA:·170·187"},
      {Msg(0x483, {0x04, 0x00, 0x00, 0x00, 0x01, 0x00}), "REQ·->··01·DOWNLOAD(FF)·BLK=·00·SIZE:10000·DATA:··00··00",
       "REQ·->·001·DOWNLOAD(FF)·BLK=000·SIZE:65536·DATA:·000·000"},
      {Msg(0x483, {0x04, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}), "REQ·->··01·DOWNLOAD(FF)·BLK=·00·SIZE:FFFFFFFF·DATA:··00··00",
       "REQ·->·001·DOWNLOAD(FF)·BLK=000·SIZE:-1·DATA:·000·000"},
      {Msg(0x483, {0x04, 0x00, 0x00, 0x00, 0x01}), "REQ·->··01·DOWNLOAD(FF)·BLK=·00·!!WRONG_DLC!!",
       "REQ·->·001·DOWNLOAD(FF)·BLK=000·!!WRONG_DLC!!"},
      {Msg(0x483, {0x84, 0x02, 0x11}), "REQ·->··01·DOWNLOAD(LF)·BLK=·02·DATA:··11··00··00··00··00··00",
       "REQ·->·001·DOWNLOAD(LF)·BLK=002·DATA:·017·000·000·000·000·000"},
      {Msg(0x483, {0x84, 0x02}), "REQ·->··01·DOWNLOAD(LF)·BLK=·02·!!WRONG_DLC!!",
       "REQ·->·001·DOWNLOAD(LF)·BLK=002·!!WRONG_DLC!!"},
      // ERROR
      {Msg(0x482, {0x8F, 0x00, 0x01, 0x00, 0x00, 0x00}), "RES·<-··01·ERROR(SF)·BLK=·00·ERROR:·1",
       "RES·<-·001·ERROR(SF)·BLK=000·ERROR:·1"},
      {Msg(0x482, {0x8F, 0x00, 0x78, 0x56, 0x34, 0x12}), "RES·<-··01·ERROR(SF)·BLK=·00·ERROR:·12345678",
       "RES·<-·001·ERROR(SF)·BLK=000·ERROR:·305419896"},
      {Msg(0x482, {0x8F, 0x00, 0x78, 0x56, 0x34}), "RES·<-··01·ERROR(SF)·BLK=·00·!!WRONG_DLC!!",
       "RES·<-·001·ERROR(SF)·BLK=000·!!WRONG_DLC!!"},
  };
  cmontest::CheckTexts<C_CMONProtocolZELFF>(cases);
}

// With a data length of 255 the consecutive frame gives the same text as with length 3, so the
// listing stops at the record's eighth byte.
TEST(CmonZELFF, LengthBeyondTheRecord) {
  C_CMONProtocolZELFF ff;
  EXPECT_STREQ(ff.MessageToString(Msg(0x483, {0x00, 0x03, 1, 2, 3, 4, 5, 6}, 255)).c_str(),
               B("REQ·->··01·DATA(CF)·BLK=·03·DATA:··01··02··03··04··05··06").c_str());
  EXPECT_STREQ(ff.GetProtocolName().c_str(), "ZEL FF");
}

}  // namespace
