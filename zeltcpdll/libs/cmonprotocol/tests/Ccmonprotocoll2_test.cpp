/*
 * Checks the plain CAN layer-2 formatter, which turns one received message into a fixed-column
 * text line. The line is hexadecimal by default, or decimal after SetDecimal(true). Each row of
 * the text table gives a message with both expected lines, so one table covers the identifier,
 * flag, length and data-byte columns.
 */
#include "Ccmonprotocoll2.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Cmontexts.h"

using cmontest::Msg;
using ZELCMONPROTOCOL::C_CMONProtocolBase;
using ZELCMONPROTOCOL::C_CMONProtocolL2;

namespace {

// Trailing filler for the hexadecimal lines, which always keep eight data slots of four characters
// each; two bytes leave six slots, so 24 blanks.
std::string Blanks(size_t n) { return std::string(n, ' '); }

// One message with its two expected lines. The hexadecimal line fills unused data slots with
// blanks, while the decimal line ends after the last byte.
struct L2Case {
  T_ZELCAN_Msg_RX msg;
  std::string hex;
  std::string dec;
};

TEST(CmonL2, TextTable) {
  const L2Case cases[] = {
      {Msg(0x123, {0x01, 0xAB}), "00000123   2  01  AB " + Blanks(24), "     291   2   1 171 "},
      {Msg(0x1FFFFFFF, {}, 0, 1, 1), "1FFFFFFFxr 0 " + Blanks(32), "536870911xr 0 "},
      {Msg(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8}), "000007FF   8  01  02  03  04  05  06  07  08 ",
       "    2047   8   1   2   3   4   5   6   7   8 "},
      {Msg(0x10, {9, 8, 7}), "00000010   3  09  08  07 " + Blanks(20), "      16   3   9   8   7 "},
      // Data length beyond the record: the length as it is, the eight bytes, no filler.
      {Msg(0x1, {1, 2, 3, 4, 5, 6, 7, 8}, 12), "00000001   12  01  02  03  04  05  06  07  08 ",
       "       1   12   1   2   3   4   5   6   7   8 "},
      {Msg(0x1, {0xFF, 0, 0, 0, 0, 0, 0, 0x80}, 255), "00000001   255  FF  00  00  00  00  00  00  80 ",
       "       1   255 255   0   0   0   0   0   0 128 "},
      // Flags other than exactly 1 are blanks; a remote frame shows its data bytes.
      {Msg(0x100, {0x55}, -1, 2, 0xFF), "00000100   1  55 " + Blanks(28), "     256   1  85 "},
      {Msg(0x100, {0x55}, -1, 0, 1), "00000100 r 1  55 " + Blanks(28), "     256 r 1  85 "},
      // Identifiers from 2^31 up read negative in the decimal form.
      {Msg(0xFFFFFFFF, {}, 0, 1), "FFFFFFFFx  0 " + Blanks(32), "      -1x  0 "},
      {Msg(0x80000000, {}, 0), "80000000   0 " + Blanks(32), "-2147483648   0 "},
  };
  cmontest::CheckTexts<C_CMONProtocolL2>(cases);
}

// Width 45 is 8 identifier digits, 3 flag and separator columns, 1 length digit, a blank and eight
// 4-character byte slots, filled or blank: 8+3+1+1+32. The loop varies only the length digit.
TEST(CmonL2, HexLineIs45CharactersForEveryOneDigitLength) {
  C_CMONProtocolL2 l2;
  for (int dlc = 0; dlc <= 9; ++dlc) {
    EXPECT_EQ(l2.MessageToString(Msg(0x7FF, {1, 2, 3, 4, 5, 6, 7, 8}, dlc)).Length(), 45U) << dlc;
  }
  // A two-digit length adds one character, giving 46.
  EXPECT_EQ(l2.MessageToString(Msg(0x7FF, {}, 10)).Length(), 46U);
}

TEST(CmonL2, NameAndTimeStampIgnored) {
  C_CMONProtocolL2 l2;
  EXPECT_STREQ(l2.GetProtocolName().c_str(), "CAN Layer 2");
  // Only identifier, flags, length and data reach the text, so a different timestamp and reserved
  // byte must leave the line unchanged.
  T_ZELCAN_Msg_RX a = Msg(0x5, {1});
  T_ZELCAN_Msg_RX b = a;
  b.u64_TimeStamp = 123456789;
  b.u8_Reserved = 0x77;
  EXPECT_EQ(l2.MessageToString(a), l2.MessageToString(b));
}

TEST(CmonL2, DeletedThroughBasePointer) {
  // The base's destructor is virtual: ASan reports a mismatched delete otherwise.
  std::unique_ptr<C_CMONProtocolBase> p(new C_CMONProtocolL2);
  p->SetDecimal(true);
  // The decimal identifier is right-aligned in eight columns, followed by three flag columns, the
  // length and a trailing blank.
  EXPECT_STREQ(p->MessageToString(Msg(0x1, {})).c_str(), "       1   0 ");
  static_assert(std::has_virtual_destructor<C_CMONProtocolBase>::value, "virtual destructor");
}

}  // namespace
