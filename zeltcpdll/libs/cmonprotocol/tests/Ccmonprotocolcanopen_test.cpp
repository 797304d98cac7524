/*
 * Pins the texts C_CMONProtocolCANopen produces for NMT, SYNC, heartbeat and guarding, emergency
 * and both SDO directions. Each TextCase pairs a Msg-built message with two expected texts, the
 * first hexadecimal and the second decimal, as node 0x7F printing "7F" against "127" shows.
 * CheckTexts runs the interpreter over each whole table.
 */
#include "Ccmonprotocolcanopen.h"

#include <gtest/gtest.h>

#include <string>

#include "Cmontexts.h"

using cmontest::B;
using cmontest::Msg;
using cmontest::TextCase;
using ZELCMONPROTOCOL::C_CMONProtocolCANopen;

namespace {

TEST(CmonCANopen, NmtSyncHeartbeat) {
  // Heartbeat decodes 0x701 to 0x77F, where bit 7 of byte 0 is the toggle and the low seven bits
  // the state. States 0x00, 0x04, 0x05 and 0x7F are named and others print as numbers, so 0x82
  // gives toggle 1 and state 2. A zero length or a set fifth Msg argument turns the same
  // identifier into a guard request. The 29-bit identifier 0x10000705 is not decoded.
  const TextCase cases[] = {
      {Msg(0x000, {0x01, 0x05}), "NMT·NODE··05:·START·NODE", "NMT·NODE·005:·START·NODE"},
      {Msg(0x000, {0x02, 0x7F}), "NMT·NODE··7F:·STOP·NODE", "NMT·NODE·127:·STOP·NODE"},
      {Msg(0x000, {0x80, 0x01}), "NMT·NODE··01:·ENTER·PREOPERATIONAL", "NMT·NODE·001:·ENTER·PREOPERATIONAL"},
      {Msg(0x000, {0x81, 0x00}), "NMT·ALL·NODES:·RESET·NODE", "NMT·ALL·NODES:·RESET·NODE"},
      {Msg(0x000, {0x82, 0x00}), "NMT·ALL·NODES:·RESET·COMMUNICATION", "NMT·ALL·NODES:·RESET·COMMUNICATION"},
      {Msg(0x000, {0x03, 0x00}), "NMT·ALL·NODES:·???", "NMT·ALL·NODES:·???"},
      {Msg(0x000, {0x01, 0x05, 0x00}), "NMT·NODE··05:·START·NODE·(*DLC·Error*)",
       "NMT·NODE·005:·START·NODE·(*DLC·Error*)"},
      {Msg(0x000, {}, 0), "NMT·ALL·NODES:·???·(*DLC·Error*)", "NMT·ALL·NODES:·???·(*DLC·Error*)"},
      {Msg(0x080, {}), "SYNC", "SYNC"},
      {Msg(0x080, {1, 2, 3}, -1, 1), "SYNC", "SYNC"},  // 29-bit: the flag is not examined
      {Msg(0x705, {0x05}), "HB/Guard··05·:·TGL:0·:·ST:OPERATIONAL", "HB/Guard·005·:·TGL:0·:·ST:OPERATIONAL"},
      {Msg(0x705, {0x85}), "HB/Guard··05·:·TGL:1·:·ST:OPERATIONAL", "HB/Guard·005·:·TGL:1·:·ST:OPERATIONAL"},
      {Msg(0x701, {0x00}), "HB/Guard··01·:·TGL:0·:·ST:BOOTUP", "HB/Guard·001·:·TGL:0·:·ST:BOOTUP"},
      {Msg(0x77F, {0x84}), "HB/Guard··7F·:·TGL:1·:·ST:STOPPED", "HB/Guard·127·:·TGL:1·:·ST:STOPPED"},
      {Msg(0x710, {0x7F}), "HB/Guard··10·:·TGL:0·:·ST:PRE-OPERATIONAL", "HB/Guard·016·:·TGL:0·:·ST:PRE-OPERATIONAL"},
      {Msg(0x710, {0x82}), "HB/Guard··10·:·TGL:1·:·ST:·02", "HB/Guard·016·:·TGL:1·:·ST:002"},
      {Msg(0x705, {}, -1, 0, 1), "Guard·RQ··05", "Guard·RQ·005"},
      {Msg(0x705, {0x05}, -1, 0, 1), "Guard·RQ··05", "Guard·RQ·005"},
      {Msg(0x705, {0x05}, 0), "Guard·RQ··05", "Guard·RQ·005"},
      // Outside every range: the Layer 2 fallback.
      {Msg(0x700, {0x05}), "", ""},
      {Msg(0x780, {0x05}), "", ""},
      {Msg(0x001, {0x01, 0x05}), "", ""},
      {Msg(0x181, {1, 2, 3, 4}), "", ""},
      {Msg(0x100, {}), "", ""},
      {Msg(0x580, {0x40}), "", ""},
      {Msg(0x680, {0x40}), "", ""},
      {Msg(0x10000705, {0x05}, -1, 1), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolCANopen>(cases);
}

// Emergency uses 0x080 plus the node. Zero data bytes mean startup, and any other length but
// eight, nine included, gives only the DLC error mark. The suffix follows byte 1, the high byte of
// the little-endian error code: 0x10 generic, 0x82 protocol error, 0xFF device specific, 0x0000
// error reset, and 0x55 none.
TEST(CmonCANopen, Emergency) {
  const TextCase cases[] = {
      {Msg(0x085, {0x00, 0x10, 0x01, 0, 0, 0, 0, 0}), "EMCY·NODE··05:··00··10··01··00··00··00··00··00·(generic·err)",
       "EMCY·NODE·005:·000·016·001·000·000·000·000·000·(generic·err)"},
      {Msg(0x0FF, {0x00, 0xFF, 0, 0, 0, 0, 0, 0xAB}),
       "EMCY·NODE··7F:··00··FF··00··00··00··00··00··AB·(device·specific)",
       "EMCY·NODE·127:·000·255·000·000·000·000·000·171·(device·specific)"},
      {Msg(0x081, {0x00, 0x00, 0, 0, 0, 0, 0, 0}), "EMCY·NODE··01:··00··00··00··00··00··00··00··00·(err·reset)",
       "EMCY·NODE·001:·000·000·000·000·000·000·000·000·(err·reset)"},
      {Msg(0x081, {0x00, 0x82, 0, 0, 0, 0, 0, 0}), "EMCY·NODE··01:··00··82··00··00··00··00··00··00·(protocol·error)",
       "EMCY·NODE·001:·000·130·000·000·000·000·000·000·(protocol·error)"},
      {Msg(0x081, {0x00, 0x55, 0, 0, 0, 0, 0, 0}), "EMCY·NODE··01:··00··55··00··00··00··00··00··00·",
       "EMCY·NODE·001:·000·085·000·000·000·000·000·000·"},
      {Msg(0x085, {}), "EMCY·NODE··05:·Startup", "EMCY·NODE·005:·Startup"},
      {Msg(0x085, {1, 2, 3, 4}), "EMCY·NODE··05:·(*DLC·Error*)", "EMCY·NODE·005:·(*DLC·Error*)"},
      {Msg(0x085, {1, 2, 3, 4, 5, 6, 7, 8}, 9), "EMCY·NODE··05:·(*DLC·Error*)", "EMCY·NODE·005:·(*DLC·Error*)"},
  };
  cmontest::CheckTexts<C_CMONProtocolCANopen>(cases);
}

// The top three bits of the command byte choose the service. For an initiate upload, bit 1 marks
// expedited, bit 0 a given size, and bits 2 and 3 count unused bytes. So 0x4F carries 4 - 3 = 1
// byte, and 0x42 has no size and lists all four bytes. 0x41 takes the size from bytes 4 to 7,
// signed in decimal, so 0xFFFFFFFF prints -1.
TEST(CmonCANopen, SdoServerToClient) {
  const TextCase cases[] = {
      {Msg(0x585, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00}),
       "SDO·SERVER··05:·INIT·UPLOAD·EXP·RES·1000,00··Size:·04·DB:··92··01··02··00·",
       "SDO·SERVER·005:·INIT·UPLOAD·EXP·RES·1000,00··Size:004·DB:·146·001·002·000·"},
      {Msg(0x585, {0x4F, 0x18, 0x10, 0x01, 0x92, 0x01, 0x02, 0x00}),
       "SDO·SERVER··05:·INIT·UPLOAD·EXP·RES·1018,01··Size:·01·DB:··92·",
       "SDO·SERVER·005:·INIT·UPLOAD·EXP·RES·1018,01··Size:001·DB:·146·"},
      {Msg(0x585, {0x42, 0x00, 0x20, 0x0A, 1, 2, 3, 4}),
       "SDO·SERVER··05:·INIT·UPLOAD·EXP·RES·2000,0A··Size:???·DB:··01··02··03··04·",
       "SDO·SERVER·005:·INIT·UPLOAD·EXP·RES·2000,0A··Size:???·DB:·001·002·003·004·"},
      {Msg(0x5FF, {0x41, 0x08, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00}),
       "SDO·SERVER··7F:·INIT·UPLOAD·SEG·RES·1008,00··Size:·10000",
       "SDO·SERVER·127:·INIT·UPLOAD·SEG·RES·1008,00··Size:·65536"},
      {Msg(0x581, {0x41, 0x08, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}),
       "SDO·SERVER··01:·INIT·UPLOAD·SEG·RES·8,00··Size:·FFFFFFFF",
       "SDO·SERVER·001:·INIT·UPLOAD·SEG·RES·8,00··Size:·-1"},
      {Msg(0x585, {0x00, 1, 2, 3, 4, 5, 6, 7}), "SDO·SERVER··05:·UPLOAD·SEG·RES·Size:???·01··02··03··04··05··06··07·",
       "SDO·SERVER·005:·UPLOAD·SEG·RES·Size:???001·002·003·004·005·006·007·"},
      {Msg(0x585, {0x0B, 1, 2, 3, 4, 5, 6, 7}), "SDO·SERVER··05:·UPLOAD·SEG·RES·Size:·02··01··02·",
       "SDO·SERVER·005:·UPLOAD·SEG·RES·Size:002·001·002·"},
      {Msg(0x585, {0x1E, 1, 2, 3, 4, 5, 6, 7}), "SDO·SERVER··05:·UPLOAD·SEG·RES·Size:·00·",
       "SDO·SERVER·005:·UPLOAD·SEG·RES·Size:000·"},
      {Msg(0x585, {0x20, 1, 2, 3}), "SDO·SERVER··05:·DOWNLOAD·SEG·RES·", "SDO·SERVER·005:·DOWNLOAD·SEG·RES·"},
      {Msg(0x585, {0x60, 0x00, 0x10, 0x00}), "SDO·SERVER··05:·INIT·DOWNLOAD·RES·1000,00",
       "SDO·SERVER·005:·INIT·DOWNLOAD·RES·1000,00"},
      {Msg(0x585, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}),
       "SDO·SERVER··05:·ABORT·1000,00··Reason:·00··00··02··06··(object·does·not·exist)",
       "SDO·SERVER·005:·ABORT·1000,00··Reason:000·000·002·006··(object·does·not·exist)"},
      {Msg(0x585, {0x80, 0xFF, 0xFF, 0xFF, 0x41, 0x00, 0x04, 0x06}),
       "SDO·SERVER··05:·ABORT·FFFF,FF··Reason:·41··00··04··06··(object·cannot·be·mapped)",
       "SDO·SERVER·005:·ABORT·FFFF,FF··Reason:065·000·004·006··(object·cannot·be·mapped)"},
      {Msg(0x585, {0x80, 0x00, 0x10, 0x00, 0x23, 0x00, 0x00, 0x08}),
       "SDO·SERVER··05:·ABORT·1000,00··Reason:·23··00··00··08··(dynamic·OD·error)",
       "SDO·SERVER·005:·ABORT·1000,00··Reason:035·000·000·008··(dynamic·OD·error)"},
      {Msg(0x585, {0x80, 0x00, 0x10, 0x00, 0, 0, 0, 0}), "SDO·SERVER··05:·ABORT·1000,00··Reason:·00··00··00··00·",
       "SDO·SERVER·005:·ABORT·1000,00··Reason:000·000·000·000·"},
      {Msg(0x585, {0xA0, 0x00, 0x10, 0x00}), "", ""},
      {Msg(0x585, {0xC0}), "", ""},
      {Msg(0x585, {0xE0}), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolCANopen>(cases);
}

// Node 0 at 0x600 is decoded on the client side. Initiate download follows the upload rules: 0x2B
// is expedited with n 2, giving bytes E8 03, and 0x22 has no size. 0x21 reads the size 16 from
// bytes 4 to 7.
TEST(CmonCANopen, SdoClientToServer) {
  // Download segments count like upload segments, so 0x0D with n 6 carries one byte. A client
  // abort lists the reason bytes but adds no reason text.
  const TextCase cases[] = {
      {Msg(0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}), "SDO·CLIENT··05:·INIT·UPLOAD·REQ·1000,00··",
       "SDO·CLIENT·005:·INIT·UPLOAD·REQ·1000,00··"},
      {Msg(0x600, {0x40, 0x00, 0x10, 0x00}), "SDO·CLIENT··00:·INIT·UPLOAD·REQ·1000,00··",
       "SDO·CLIENT·000:·INIT·UPLOAD·REQ·1000,00··"},
      {Msg(0x67F, {0x2B, 0x17, 0x10, 0x00, 0xE8, 0x03, 0, 0}),
       "SDO·CLIENT··7F:·INIT·DOWNLOAD·EXP·REQ·1017,00··Size:·02··E8··03·",
       "SDO·CLIENT·127:·INIT·DOWNLOAD·EXP·REQ·1017,00··Size:002·232·003·"},
      {Msg(0x605, {0x22, 0x00, 0x20, 0x01, 1, 2, 3, 4}),
       "SDO·CLIENT··05:·INIT·DOWNLOAD·EXP·REQ·2000,01··Size:???·01··02··03··04·",
       "SDO·CLIENT·005:·INIT·DOWNLOAD·EXP·REQ·2000,01··Size:???001·002·003·004·"},
      {Msg(0x605, {0x21, 0x00, 0x1F, 0x50, 0x10, 0x00, 0x00, 0x00}),
       "SDO·CLIENT··05:·INIT·DOWNLOAD·SEG·REQ·1F00,50··Size:·10",
       "SDO·CLIENT·005:·INIT·DOWNLOAD·SEG·REQ·1F00,50··Size:·16"},
      {Msg(0x605, {0x00, 1, 2, 3, 4, 5, 6, 7}), "SDO·CLIENT··05:·DOWNLOAD·SEG·REQ·Size:???·01··02··03··04··05··06··07·",
       "SDO·CLIENT·005:·DOWNLOAD·SEG·REQ·Size:???001·002·003·004·005·006·007·"},
      {Msg(0x605, {0x0D, 1, 2, 3, 4, 5, 6, 7}), "SDO·CLIENT··05:·DOWNLOAD·SEG·REQ·Size:·01··01·",
       "SDO·CLIENT·005:·DOWNLOAD·SEG·REQ·Size:001·001·"},
      {Msg(0x605, {0x60}), "SDO·CLIENT··05:·UPLOAD·SEG·REQ·", "SDO·CLIENT·005:·UPLOAD·SEG·REQ·"},
      {Msg(0x605, {0x80, 0x00, 0x10, 0x00, 0x00, 0x00, 0x02, 0x06}),
       "SDO·CLIENT··05:·ABORT·1000,00··Reason:·00··00··02··06·",
       "SDO·CLIENT·005:·ABORT·1000,00··Reason:000·000·002·006·"},
      {Msg(0x605, {0xA0}), "", ""},
      {Msg(0x605, {0xC1}), "", ""},
      {Msg(0x605, {0xFF}), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolCANopen>(cases);
}

// A length of 255 lists no more than seven segment bytes. An emergency of length 200 gets the DLC
// error mark, not the startup text.
TEST(CmonCANopen, NeverReadsBeyondTheRecordWhateverTheLength) {
  // Each class with a data length up to 255: the text depends on the eight bytes only.
  C_CMONProtocolCANopen co;
  EXPECT_STREQ(co.MessageToString(Msg(0x585, {0x00, 1, 2, 3, 4, 5, 6, 7}, 255)).c_str(),
               B("SDO·SERVER··05:·UPLOAD·SEG·RES·Size:???·01··02··03··04··05··06··07·").c_str());
  EXPECT_STREQ(co.MessageToString(Msg(0x085, {1, 2, 3, 4, 5, 6, 7, 8}, 200)).c_str(),
               B("EMCY·NODE··05:·(*DLC·Error*)").c_str());
  EXPECT_STREQ(co.GetProtocolName().c_str(), "CANopen");
}

}  // namespace
