/*
 * Checks the byte-level text rules: which bytes count as control or blank, how control bytes are
 * turned into dots, and how trimming works. Control bytes are 0x00 to 0x1F and 0x7F. Bytes from
 * 0x80 up, including UTF-8 sequences, are never touched.
 */
#include "base/Ctextrules.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextRules, ControlBytesBecomeDotsAndEveryOtherByteStays) {
  const struct {
    std::string c_In;
    std::string c_Out;
  } ac_Cases[] = {
      {"", ""},
      {std::string("a\0b", 3), "a.b"},
      {"\x01\x1F\x20\x7E", "..\x20\x7E"},
      {"line\r\nforged", "line..forged"},
      {"\x7F\x80\xFF\xC3\xA4", ".\x80\xFF\xC3\xA4"},
      {"\t12 Test bench\x1B[0m", ".12 Test bench.[0m"},
  };
  // Replacing works byte for byte and keeps the length. "line\r\nforged" turns into
  // "line..forged", so a CR LF inside a value cannot start a new line.
  for (const auto &rc_Case : ac_Cases) {
    EXPECT_EQ(ZELTEXTRULES::ReplaceControlCharacters(rc_Case.c_In), rc_Case.c_Out);
  }
}

TEST(TextRules, EachBlankRuleTakesItsBytes) {
  const struct {
    unsigned char u8_Byte;
    bool q_Control;
    bool q_BlankOrControl;
    bool q_BlankOrC0Control;
  } at_Cases[] = {
      {0x00U, true, true, true},  {0x09U, true, true, true},    {0x1FU, true, true, true},
      {0x20U, false, true, true}, {0x21U, false, false, false}, {0x7EU, false, false, false},
      {0x7FU, true, true, false}, {0x80U, false, false, false}, {0xFFU, false, false, false},
  };
  // The same byte is checked against all three rules. They differ only at 0x20, which counts as
  // blank for two of them, and at 0x7F, which the C0 rule leaves out.
  for (const auto &rt_Case : at_Cases) {
    const char cn_Char = static_cast<char>(rt_Case.u8_Byte);
    EXPECT_EQ(ZELTEXTRULES::IsControlByte(cn_Char), rt_Case.q_Control) << int{rt_Case.u8_Byte};
    EXPECT_EQ(ZELTEXTRULES::IsBlankOrControl(cn_Char), rt_Case.q_BlankOrControl) << int{rt_Case.u8_Byte};
    EXPECT_EQ(ZELTEXTRULES::IsBlankOrC0Control(cn_Char), rt_Case.q_BlankOrC0Control) << int{rt_Case.u8_Byte};
  }
}

TEST(TextRules, TrimmingTakesOnlyTheEndsAndOnlyWhatTheRuleTakes) {
  const struct {
    std::string c_In;
    std::string c_BlankAndControl;  // TrimBlankAndControl
    std::string c_BlankAndC0;       // TrimRange with IsBlankOrC0Control
  } ac_Cases[] = {
      {"", "", ""},
      {" \t\r\n", "", ""},
      {"\x7F OK \x7F", "OK", "\x7F OK \x7F"},
      {std::string("\0 17 Roof\tunit \r\n", 16), "17 Roof\tunit", "17 Roof\tunit"},
      {"\x01\x80x\x1F", "\x80x", "\x80x"},
      {"a", "a", "a"},
  };
  // Only the ends are trimmed. An inner tab, as in "Roof\tunit", survives both rules.
  for (const auto &rc_Case : ac_Cases) {
    EXPECT_EQ(ZELTEXTRULES::TrimBlankAndControl(rc_Case.c_In), rc_Case.c_BlankAndControl);
    std::size_t un_Begin = 0U;
    std::size_t un_End = rc_Case.c_In.size();
    // TrimRange narrows un_Begin and un_End in place around the chars the predicate accepts. It
    // does not copy anything, so the result is read back with substr.
    ZELTEXTRULES::TrimRange(rc_Case.c_In.data(), un_Begin, un_End, ZELTEXTRULES::IsBlankOrC0Control);
    EXPECT_EQ(rc_Case.c_In.substr(un_Begin, un_End - un_Begin), rc_Case.c_BlankAndC0);
  }
}
