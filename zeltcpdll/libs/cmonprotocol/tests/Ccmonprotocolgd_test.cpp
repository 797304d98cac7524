/*
 * Pins the texts C_CMONProtocolGD gives for its services in hexadecimal and decimal form, with the
 * same Msg, TextCase and CheckTexts helpers. Identifiers 0x600 to 0x6FF are decoded, while 0x5FF,
 * 0x700 and 0x10000612 give the empty text. The identifier's low byte names the sender as two
 * nibbles and byte 0 the receiver. Byte 3 selects the service, and bytes 1 and 2 hold a 15-bit
 * index whose top bit marks a request. An unrecognised service code gives a dump of all eight
 * bytes.
 */
#include "Ccmonprotocolgd.h"

#include <gtest/gtest.h>

#include <string>

#include "Cmontexts.h"

using cmontest::B;
using cmontest::Msg;
using cmontest::TextCase;
using ZELCMONPROTOCOL::C_CMONProtocolGD;

namespace {

// 0x612 with byte 0 0x35 reads "01/02 -> 03/05". Bytes 0x05 0x80 give index 5 with the request
// flag, so REQ, while 0x00 in byte 2 gives RES and 0xFF 0xFF gives index 0x7FFF. Response data are
// bytes 5 and 6 little-endian, so 0x34 0x12 prints 0x1234.
TEST(CmonGD, RangeRoutesAndSimpleServices) {
  // Under service 0xC0, byte 0 0xFF is a global abort with no receiver, and 0xFE an individual one
  // printed to 0F/0E with byte 1 as its index. Life, logon and logoff carry milliseconds in bytes
  // 4 to 7, signed in decimal, so 0xFFFFFFFF prints -1. Block data print bytes 4 to 7 as DB1 to
  // DB4, as write with the request flag and as read without it.
  const TextCase cases[] = {
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC5, 0, 0, 0, 0}), "·01/·02·->··03/·05,·SRR·REQ·IDX:·5",
       "001/002·->·003/005,·SRR·REQ·IDX:·5"},
      {Msg(0x635, {0x12, 0x05, 0x00, 0xC5, 0x00, 0x34, 0x12, 0x00}), "·03/·05·->··01/·02,·SRR·RES·IDX:·5,·DATA:·1234",
       "003/005·->·001/002,·SRR·RES·IDX:·5,·DATA:·4660"},
      {Msg(0x612, {0xFF, 0x00, 0x00, 0xC0, 0, 0, 0, 0}), "·01/·02,·ABORT·GLOBAL·REQ", "001/002,·ABORT·GLOBAL·REQ"},
      {Msg(0x612, {0xFE, 0x10, 0x00, 0xC0}), "·01/·02·->··0F/·0E,·ABORT·INDIVIDUAL·REQ·IDX:·10",
       "001/002·->·015/014,·ABORT·INDIVIDUAL·REQ·IDX:·16"},
      {Msg(0x635, {0x00, 0x00, 0x00, 0xFA, 0x10, 0x27, 0x00, 0x00}), "·03/·05,·LIFE·(SYSTIME:·2710ms)",
       "003/005,·LIFE·(SYSTIME:·10000ms)"},
      {Msg(0x6FF, {0x00, 0x00, 0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF}), "·0F/·0F,·LOGON·(SYSTIME:·FFFFFFFFms)",
       "015/015,·LOGON·(SYSTIME:·-1ms)"},
      {Msg(0x600, {0x00, 0x00, 0x00, 0xFF, 0x01, 0, 0, 0}), "·00/·00,·LOGOFF·(SYSTIME:·1ms)",
       "000/000,·LOGOFF·(SYSTIME:·1ms)"},
      {Msg(0x612, {0x35, 0xFF, 0xFF, 0xC5}), "·01/·02·->··03/·05,·SRR·REQ·IDX:·7FFF",
       "001/002·->·003/005,·SRR·REQ·IDX:·32767"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xB3}), "·01/·02·->··03/·05,·HS·on·SRR·IDX:·5",
       "001/002·->·003/005,·HS·on·SRR·IDX:·5"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xBB}), "·01/·02·->··03/·05,·HS·on·ECRR·IDX:·5",
       "001/002·->·003/005,·HS·on·ECRR·IDX:·5"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC3}), "·01/·02·->··03/·05,·SRR·REQ·HS·IDX:·5",
       "001/002·->·003/005,·SRR·REQ·HS·IDX:·5"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC3, 0, 0xFF, 0xFF}), "·01/·02·->··03/·05,·SRR·RES·HS·IDX:·5,·DATA:·FFFF",
       "001/002·->·003/005,·SRR·RES·HS·IDX:·5,·DATA:·65535"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xD3, 0, 0x02, 0x01}), "·01/·02·->··03/·05,·IMMEDIATE·WRITE·HS·IDX:·5,·DATA:·102",
       "001/002·->·003/005,·IMMEDIATE·WRITE·HS·IDX:·5,·DATA:·258"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xD3}), "·01/·02·->··03/·05,·HS·on·IMMEDIATE·WRITE·IDX:·5",
       "001/002·->·003/005,·HS·on·IMMEDIATE·WRITE·IDX:·5"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xD5, 0, 0x02, 0x01}), "·01/·02·->··03/·05,·IMMEDIATE·WRITE·IDX:·5,·DATA:·102",
       "001/002·->·003/005,·IMMEDIATE·WRITE·IDX:·5,·DATA:·258"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xD7, 1, 0x10, 0xFF, 0}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·WRITE·DATA·IDX:·5,·DB1:·1,·DB2:·10,·DB3:·FF,·DB4:·0",
       "001/002·->·003/005,·BLOCK·TRANSFER·WRITE·DATA·IDX:·5,·DB1:·1,·DB2:·16,·DB3:·255,·DB4:·0"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xD7, 1, 0x10, 0xFF, 0}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·DATA·IDX:·5,·DB1:·1,·DB2:·10,·DB3:·FF,·DB4:·0",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·DATA·IDX:·5,·DB1:·1,·DB2:·16,·DB3:·255,·DB4:·0"},
      {Msg(0x5FF, {0x35, 0x05, 0x80, 0xC5}), "", ""},
      {Msg(0x700, {0x35, 0x05, 0x80, 0xC5}), "", ""},
      {Msg(0x10000612, {0x35, 0x05, 0x80, 0xC5}, -1, 1), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolGD>(cases);
}

// Event-driven requests take their wait from byte 4 in 100 ms steps, where 0 prints NO and 255
// gives 25500 ms. The high hysteresis byte is split into tens and units, so 25 prints "002.005".
// The low hysteresis is byte 6 minus 100, so 150 gives 50 and 200 gives 100.
TEST(CmonGD, EventAndTimeDrivenRequests) {
  // A high byte of 100 or 105 makes both hysteresis fields invalid, even beside a low byte such as
  // 109. Periods come from byte 4: 0 is 5 ms, 1 to 99 are tens of milliseconds (50 is 500 ms), 100
  // is invalid, and from 101 on the value is seconds above 100, so 255 is 155 sec. Responses
  // return bytes 5 and 6, so 0x01 0x02 prints 513.
  const TextCase cases[] = {
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCA, 0, 25, 150, 0}),
       "·01/·02·->··03/·05,·ECRR·REQ·IDX:·5,·WAIT:·NO,·HYST·HIGH:··02.·05%,·HYST·LOW:··32%",
       "001/002·->·003/005,·ECRR·REQ·IDX:·5,·WAIT:·NO,·HYST·HIGH:·002.005%,·HYST·LOW:·050%"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCB, 3, 105, 201, 0}),
       "·01/·02·->··03/·05,·ECRR·REQ·HS·IDX:·5,·WAIT:·12Cms,·HYST·HIGH:·invalid,·HYST·LOW:·invalid",
       "001/002·->·003/005,·ECRR·REQ·HS·IDX:·5,·WAIT:·300ms,·HYST·HIGH:·invalid,·HYST·LOW:·invalid"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCA, 255, 99, 110, 0}),
       "·01/·02·->··03/·05,·ECRR·REQ·IDX:·5,·WAIT:·639Cms,·HYST·HIGH:··09.·09%,·HYST·LOW:··0A%",
       "001/002·->·003/005,·ECRR·REQ·IDX:·5,·WAIT:·25500ms,·HYST·HIGH:·009.009%,·HYST·LOW:·010%"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCA, 1, 0, 200, 0}),
       "·01/·02·->··03/·05,·ECRR·REQ·IDX:·5,·WAIT:·64ms,·HYST·HIGH:··00.·00%,·HYST·LOW:··64%",
       "001/002·->·003/005,·ECRR·REQ·IDX:·5,·WAIT:·100ms,·HYST·HIGH:·000.000%,·HYST·LOW:·100%"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCA, 1, 100, 109, 0}),
       "·01/·02·->··03/·05,·ECRR·REQ·IDX:·5,·WAIT:·64ms,·HYST·HIGH:·invalid,·HYST·LOW:·invalid",
       "001/002·->·003/005,·ECRR·REQ·IDX:·5,·WAIT:·100ms,·HYST·HIGH:·invalid,·HYST·LOW:·invalid"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xCA, 0, 0x01, 0x02}), "·01/·02·->··03/·05,·ECRR·RES·IDX:·5,·DATA:·201",
       "001/002·->·003/005,·ECRR·RES·IDX:·5,·DATA:·513"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xCB, 0, 0x01, 0x02}), "·01/·02·->··03/·05,·ECRR·RES·HS·IDX:·5,·DATA:·201",
       "001/002·->·003/005,·ECRR·RES·HS·IDX:·5,·DATA:·513"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 0}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·5ms",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·5ms"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 50}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·1F4ms",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·500ms"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 99}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·3DEms",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·990ms"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 100}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·invalid",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·invalid"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 101}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·1sec",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·1sec"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xCF, 255}), "·01/·02·->··03/·05,·TCRR·REQ·IDX:·5,·PERIOD:·9Bsec",
       "001/002·->·003/005,·TCRR·REQ·IDX:·5,·PERIOD:·155sec"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xCF, 0, 0x01, 0x02}), "·01/·02·->··03/·05,·TCRR·RES·IDX:·5,·DATA:·201",
       "001/002·->·003/005,·TCRR·RES·IDX:·5,·DATA:·513"},
  };
  cmontest::CheckTexts<C_CMONProtocolGD>(cases);
}

// Service 0xC7 reads a sub-code from byte 6, whose bit 7 picks write over read. Requests with 0x00
// or 0x80 take the block count from bytes 4 and 5 little-endian, so 0x0110 is 272. Their byte 7
// splits into repeat and acknowledge nibbles, so 0x32 gives 3 and 2.
TEST(CmonGD, BlockTransfers) {
  // The request flag decides which other sub-codes are decoded. With the flag set, 0x2D is a read
  // acknowledge and 0xAC a write control. Without it, 0x2C is a read control and 0xAD a write
  // acknowledge. Byte 7 is the status or control value: 5 REPEAT, 0 COMPLETED, 3 TIMEOUT, 4 IDLE,
  // and UNKNOWN for others.
  const TextCase cases[] = {
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0x10, 0x01, 0x00, 0x32}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·REQ·IDX:·5,·NOB:·110,·REP:·3,·ACK:·2",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·REQ·IDX:·5,·NOB:·272,·REP:·3,·ACK:·2"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0x10, 0x01, 0x80, 0xFA}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·WRITE·REQ·IDX:·5,·NOB:·110,·REP:·F,·ACK:·A",
       "001/002·->·003/005,·BLOCK·TRANSFER·WRITE·REQ·IDX:·5,·NOB:·272,·REP:·15,·ACK:·10"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0x2D, 0x05}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·ACK·IDX:·5,·STATUS:·REPEAT",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·ACK·IDX:·5,·STATUS:·REPEAT"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0x2D, 0x03}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·ACK·IDX:·5,·STATUS:·UNKNOWN",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·ACK·IDX:·5,·STATUS:·UNKNOWN"},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0xAC, 0x03}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·WRITE·CTRL·IDX:·5,·STAT:·3,·CTRL:·TIMEOUT",
       "001/002·->·003/005,·BLOCK·TRANSFER·WRITE·CTRL·IDX:·5,·STAT:·3,·CTRL:·TIMEOUT"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC7, 0, 0, 0x2C, 0x04}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·CTRL·IDX:·5,·STAT:·4,·CTRL:·IDLE",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·CTRL·IDX:·5,·STAT:·4,·CTRL:·IDLE"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC7, 0, 0, 0x2C, 0x10}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·READ·CTRL·IDX:·5,·STAT:·10,·CTRL:·UNKNOWN",
       "001/002·->·003/005,·BLOCK·TRANSFER·READ·CTRL·IDX:·5,·STAT:·16,·CTRL:·UNKNOWN"},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC7, 0, 0, 0xAD, 0x00}),
       "·01/·02·->··03/·05,·BLOCK·TRANSFER·WRITE·ACK·IDX:·5,·STATUS:·COMPLETED",
       "001/002·->·003/005,·BLOCK·TRANSFER·WRITE·ACK·IDX:·5,·STATUS:·COMPLETED"},
      // Sub-codes of the other direction, or undefined ones: the empty text.
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0x01, 0}), "", ""},
      {Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0x2C, 0}), "", ""},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC7, 0, 0, 0x00, 0}), "", ""},
      {Msg(0x612, {0x35, 0x05, 0x00, 0xC7, 0, 0, 0x2D, 0}), "", ""},
  };
  cmontest::CheckTexts<C_CMONProtocolGD>(cases);
}

// Service code 0x00 falls back to listing the identifier, the 29-bit flag, the length and all
// eight bytes, whatever the length. Length 0 still prints eight zero bytes, and 200 prints as C8.
TEST(CmonGD, UnknownServiceListsEveryByte) {
  // A 29-bit flag alone does not stop decoding: 0x6FF marked 29-bit lies inside the range and
  // prints "29Bit", while a flag argument of 2 prints "11Bit".
  const TextCase cases[] = {
      {Msg(0x612, {0x35, 0x05, 0x80, 0x00, 0x04, 0x05, 0x06, 0xFF}),
       "·unknown·service·(ID:·612,·XTD:·11Bit,·DLC:·8,·DB0:·35,·DB1:·5,·DB2:·80,·DB3:·0,·DB4:·4,·DB5:·5,·DB6:·6,·DB7:·FF)",
       "·unknown·service·(ID:·1554,·XTD:·11Bit,·DLC:·8,·DB0:·53,·DB1:·5,·DB2:·128,·DB3:·0,·DB4:·4,·DB5:·5,·DB6:·6,·DB7:·"
       "255)"},
      {Msg(0x6FF, {1, 2, 3, 0x12, 5, 6, 7, 8}, 200, 1),
       "·unknown·service·(ID:·6FF,·XTD:·29Bit,·DLC:·C8,·DB0:·1,·DB1:·2,·DB2:·3,·DB3:·12,·DB4:·5,·DB5:·6,·DB6:·7,·DB7:·8)",
       "·unknown·service·(ID:·1791,·XTD:·29Bit,·DLC:·200,·DB0:·1,·DB1:·2,·DB2:·3,·DB3:·18,·DB4:·5,·DB5:·6,·DB6:·7,·DB7:·"
       "8)"},
      {Msg(0x600, {}, 0, 2),
       "·unknown·service·(ID:·600,·XTD:·11Bit,·DLC:·0,·DB0:·0,·DB1:·0,·DB2:·0,·DB3:·0,·DB4:·0,·DB5:·0,·DB6:·0,·DB7:·0)",
       "·unknown·service·(ID:·1536,·XTD:·11Bit,·DLC:·0,·DB0:·0,·DB1:·0,·DB2:·0,·DB3:·0,·DB4:·0,·DB5:·0,·DB6:·0,·DB7:·0)"},
  };
  cmontest::CheckTexts<C_CMONProtocolGD>(cases);
  C_CMONProtocolGD gd;
  EXPECT_STREQ(gd.GetProtocolName().c_str(), "QX Generic Driver");
}

}  // namespace
