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
  for (const auto &rc_Case : ac_Cases) {
    EXPECT_EQ(ZELTEXTRULES::ReplaceControlCharacters(rc_Case.c_In), rc_Case.c_Out);
  }
}
