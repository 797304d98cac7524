#include "Czclstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "Zcltesthelpers.h"

using ZELCL::C_ZCLString;
using zcltest::ThrownText;

namespace {

const char kNoInt[] = "C_ZCLString::ToInt: string does not contain an integer !";
const char kNoInt64[] = "C_ZCLString::ToInt64: string does not contain an integer !";
const char kNoDouble[] = "C_ZCLString::ToDouble: string does not contain a double value !";

struct IntCase {
  const char *text;
  bool throws;
  int value;
};

TEST(ZclStringConvert, ToIntTable) {
  // Rules the table fixes: no '+' sign, no blanks, no trailing characters and no bare '0x'; '007'
  // reads 7, and values past the int range wrap, so 4294967295 and 0xFFFFFFFF both read -1.
  const IntCase cases[] = {
      {"", true, 0},
      {"0x1f", false, 31},
      {"0X1F", false, 31},
      {"1x1F", false, 31},
      {"-15", false, -15},
      {"0-5", false, -5},
      {"+5", true, 0},
      {"1A", true, 0},
      {"0x", true, 0},
      {" 5", true, 0},
      {"5 ", true, 0},
      {"4294967295", false, -1},
      {"0xFFFFFFFF", false, -1},
      {"000", false, 0},
      {"0", false, 0},
      {"007", false, 7},
      {"2147483647", false, 2147483647},
      {"-2147483648", false, -2147483647 - 1},
      {"12\xB0", true, 0},
      {"0x-1", true, 0},
      {"0xg", true, 0},
      {"--1", true, 0},
  };
  for (const IntCase &c : cases) {
    SCOPED_TRACE(c.text);
    C_ZCLString s(c.text);
    if (c.throws) {
      EXPECT_EQ(ThrownText([&] { (void)s.ToInt(); }), kNoInt);
    } else {
      EXPECT_EQ(s.ToInt(), c.value);
    }
  }
}

TEST(ZclStringConvert, ToInt64AndDefault) {
  // In 64 bits, 18446744073709551615 wraps to -1, and a minus before a hex prefix throws.
  EXPECT_EQ(C_ZCLString("4294967295").ToInt64(), 4294967295LL);
  EXPECT_EQ(C_ZCLString("0x7fffffffffffffff").ToInt64(), 0x7fffffffffffffffLL);
  EXPECT_EQ(C_ZCLString("18446744073709551615").ToInt64(), -1LL);
  EXPECT_EQ(ThrownText([] { (void)C_ZCLString("-0x10").ToInt64(); }), kNoInt64);
  EXPECT_EQ(ThrownText([] { (void)C_ZCLString("").ToInt64(); }), kNoInt64);
  EXPECT_EQ(C_ZCLString("abc").ToIntDef(7), 7);
  EXPECT_EQ(C_ZCLString("12").ToIntDef(7), 12);
  // The digit conversions themselves throw the empty text.
  EXPECT_EQ(ThrownText([] { (void)C_ZCLString::prv_strtos32("1 ", false); }), "");
  EXPECT_EQ(ThrownText([] { (void)C_ZCLString::prv_strtos64("x", false); }), "");
  // With the flag set, a hex prefix is accepted even after a minus: -0xff gives -255, whereas
  // ToInt64 refuses -0x10.
  EXPECT_EQ(C_ZCLString::prv_strtos32("0xff", true), 255);
  EXPECT_EQ(C_ZCLString::prv_strtos32("-0xff", true), -255);
}

TEST(ZclStringConvert, ToDoubleTable) {
  struct {
    const char *text;
    bool throws;
    double value;
  } cases[] = {
      {"12abc", false, 12.0},
      {"3,5", false, 3.5},
      {"  2.25", false, 2.25},
      {"0", false, 0.0},
      {"-1e3", false, -1000.0},
      {"abc", true, 0},
      {"", true, 0},
      {",", true, 0},
      {"0,0,1", false, 0.0},
      // Decimal numbers only, alike on every run time.
      {"0x10", false, 0.0},
      {"0x1p3", false, 0.0},
      {"inf", true, 0},
      {"-nan", true, 0},
      {"infinity", true, 0},
      {"+.5", false, 0.5},
      {".", true, 0},
      {"-", true, 0},
      {"1e", false, 1.0},
      {"2e+", false, 2.0},
      {"1.5E2x", false, 150.0},
      {"5.", false, 5.0},
      {" \t-0", false, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    if (c.throws) {
      EXPECT_EQ(ThrownText([&] { (void)C_ZCLString(c.text).ToDouble(); }), kNoDouble);
    } else {
      EXPECT_DOUBLE_EQ(C_ZCLString(c.text).ToDouble(), c.value);
    }
  }
}

// EXPECT_STREQ compares c_str, so these cases check the text only up to its first NUL; doubles
// print like %f with six decimals, and IntToHex pads to the given width but never cuts, writing -1
// as 8 or 16 hex digits for int or 64-bit input.
TEST(ZclStringFormat, NumberConstructorsAndTexts) {
  struct {
    C_ZCLString actual;
    const char *expected;
  } cases[] = {
      {C_ZCLString('a'), "a"},
      {C_ZCLString('\0'), ""},
      {C_ZCLString(static_cast<short>(-32768)), "-32768"},
      {C_ZCLString(static_cast<unsigned short>(65535)), "65535"},
      {C_ZCLString(-5), "-5"},
      {C_ZCLString(4294967295u), "4294967295"},
      {C_ZCLString(-7L), "-7"},
      {C_ZCLString(7UL), "7"},
      {C_ZCLString(-9223372036854775807LL - 1), "-9223372036854775808"},
      {C_ZCLString(18446744073709551615ULL), "18446744073709551615"},
      {C_ZCLString(1.5), "1.500000"},
      {C_ZCLString(1e20), "100000000000000000000.000000"},
      {C_ZCLString::IntToStr(-1LL), "-1"},
      {C_ZCLString::IntToStr(3ULL), "3"},
      {C_ZCLString::IntToStr(-2), "-2"},
      {C_ZCLString::IntToStr(2u), "2"},
      {C_ZCLString::IntToHex(255, 4), "00ff"},
      {C_ZCLString::IntToHex(255, 1), "ff"},
      {C_ZCLString::IntToHex(-1, 2), "ffffffff"},
      {C_ZCLString::IntToHex(0, 0), "0"},
      {C_ZCLString::IntToHex(0x123456789LL, 12), "000123456789"},
      {C_ZCLString::IntToHex(-1LL, 1), "ffffffffffffffff"},
      {C_ZCLString::FloatToStr(0.25f), "0.250000"},
      {C_ZCLString::FloatToStr(2.0), "2.000000"},
      {C_ZCLString::FloatToStr(3.14159, 2L), "3.14"},
      {C_ZCLString::StringOfChar('x', 3), "xxx"},
      {C_ZCLString::StringOfChar('\0', 3), ""},
      {C_ZCLString::StringOfChar('x', 0), ""},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(c.actual.c_str(), c.expected);
  }
  EXPECT_THROW((void)C_ZCLString::StringOfChar('x', -1), std::length_error);
}

TEST(ZclStringFormat, PrintfFamily) {
  C_ZCLString s("abc");
  // A format that yields nothing returns 0 and leaves the string as it was, here 'abc'.
  EXPECT_EQ(s.printf("%s", ""), 0);
  EXPECT_STREQ(s.c_str(), "abc");
  // printf replaces the text and cat_printf appends to it; both return the number of characters
  // put in.
  EXPECT_EQ(s.printf("%d", 42), 2);
  EXPECT_STREQ(s.c_str(), "42");
  EXPECT_EQ(s.cat_printf("/%lli/%llu", -5LL, 6ULL), 5);
  EXPECT_STREQ(s.c_str(), "42/-5/6");
  EXPECT_STREQ(s.sprintf("%05.1f|%e", 2.5, 1.0).c_str(), "002.5|1.000000e+00");
  EXPECT_STREQ(s.cat_sprintf("%zu", sizeof(int)).c_str(), "002.5|1.000000e+004");
  EXPECT_EQ(s.cat_printf("%s", ""), 0);
  EXPECT_STREQ(s.c_str(), "002.5|1.000000e+004");
  // A NUL from "%c" ends the text: formatting puts no NUL into the string, and the length
  // returned is that of the text put in (nothing before the NUL counts as an empty result).
  const struct {
    const char *before;
    bool append;
    const char *format;
    int length;
    const char *after;
  } nul_cases[] = {
      {"xyz", false, "a%cb", 1, "a"},
      {"xyz", false, "%cb", 0, "xyz"},
      {"a", true, "b%cz", 1, "ab"},
      {"a", true, "%cz", 0, "a"},
  };
  for (const auto &c : nul_cases) {
    SCOPED_TRACE(c.format);
    C_ZCLString t(c.before);
    EXPECT_EQ(c.append ? t.cat_printf(c.format, 0) : t.printf(c.format, 0), c.length);
    EXPECT_EQ(t.Length(), std::strlen(c.after));
    EXPECT_STREQ(t.c_str(), c.after);
  }
  // Long results need no fixed buffer.
  const std::string longText(5000, 'q');
  EXPECT_EQ(s.printf("%s!", longText.c_str()), 5001);
  EXPECT_EQ(s.Length(), 5001u);
}

TEST(ZclStringEdit, InsertDeleteSetLength) {
  // Positions are 1-based: Insert at 2 puts 'b' before the second character, while 0 or a position
  // past the end puts the text at the start or at the end.
  EXPECT_STREQ(C_ZCLString("bc").Insert("a", 0).c_str(), "abc");
  EXPECT_STREQ(C_ZCLString("ac").Insert("b", 2).c_str(), "abc");
  EXPECT_STREQ(C_ZCLString("ab").Insert("c", 7).c_str(), "abc");
  // Delete at 0 or past the end changes nothing, and a count past the end stops at the end.
  EXPECT_STREQ(C_ZCLString("abc").Delete(0, 1).c_str(), "abc");
  EXPECT_STREQ(C_ZCLString("abc").Delete(4, 1).c_str(), "abc");
  EXPECT_STREQ(C_ZCLString("abcd").Delete(2, 2).c_str(), "ad");
  EXPECT_STREQ(C_ZCLString("abcd").Delete(3, 100).c_str(), "ab");
  C_ZCLString s("ab");
  // SetLength(5) reports 5 while c_str still shows 'ab', so the first added byte is NUL; shrinking
  // cuts the text.
  s.SetLength(5);
  EXPECT_EQ(s.Length(), 5u);
  EXPECT_STREQ(s.c_str(), "ab");
  s.SetLength(1);
  EXPECT_STREQ(s.c_str(), "a");
}

TEST(ZclStringSearch, PosLastPosLastDelimiter) {
  const C_ZCLString s("abcabc");
  // Results are 1-based with 0 for not found; the empty pattern is found at 1 by Pos and at
  // Length()+1, here 7, by LastPos.
  EXPECT_EQ(s.Pos(""), 1u);
  EXPECT_EQ(s.Pos("bc"), 2u);
  EXPECT_EQ(s.Pos("x"), 0u);
  EXPECT_EQ(s.LastPos(""), 7u);
  EXPECT_EQ(s.LastPos("bc"), 5u);
  EXPECT_EQ(s.LastPos("x"), 0u);
  // LastDelimiter gives the position of the last character that is any of the listed ones: the
  // second backslash, at 7.
  EXPECT_EQ(C_ZCLString("C:\\dir\\file").LastDelimiter("\\:"), 7u);
  EXPECT_EQ(C_ZCLString("file").LastDelimiter("\\:"), 0u);
  EXPECT_EQ(C_ZCLString("").LastDelimiter("\\:"), 0u);
}

TEST(ZclStringDerived, TrimCaseSubString) {
  EXPECT_STREQ(C_ZCLString("   ").TrimRight().c_str(), "");
  EXPECT_STREQ(C_ZCLString("  a b  ").TrimLeft().c_str(), "a b  ");
  EXPECT_STREQ(C_ZCLString("  a b  ").Trim().c_str(), "a b");
  // Trim removes space, tab, newline, vertical tab, form feed and carriage return.
  EXPECT_STREQ(C_ZCLString(" \t\n\v\f\rx\r\f\v\n\t ").Trim().c_str(), "x");
  // Case changes leave a byte above 0x7F as it is.
  EXPECT_STREQ(C_ZCLString("aB\xE4z").UpperCase().c_str(), "AB\xE4Z");
  EXPECT_STREQ(C_ZCLString("aB\xC4Z").LowerCase().c_str(), "ab\xC4z");
  const C_ZCLString abc("abc");
  // SubString is 1-based: start 0 or Length()+1 gives an empty result, a long count is cut at the
  // end, and a start beyond Length()+1 throws std::out_of_range without changing the string.
  EXPECT_STREQ(abc.SubString(0, 2).c_str(), "");
  EXPECT_STREQ(abc.SubString(4, 2).c_str(), "");
  EXPECT_STREQ(abc.SubString(2, 100).c_str(), "bc");
  EXPECT_STREQ(abc.SubString(1, 2).c_str(), "ab");
  EXPECT_THROW((void)abc.SubString(5, 1), std::out_of_range);
  EXPECT_STREQ(abc.c_str(), "abc");
}

TEST(ZclStringAccess, IndexAndNulHandling) {
  C_ZCLString s("abc");
  EXPECT_EQ(s[1], 'a');
  s[3] = 'z';
  EXPECT_STREQ(s.c_str(), "abz");
  const C_ZCLString &cs = s;
  EXPECT_EQ(ThrownText([&] { (void)cs[0]; }), "C_ZCLString: index out of range");
  EXPECT_EQ(ThrownText([&] { (void)s[4]; }), "C_ZCLString: index out of range");
  EXPECT_EQ(ThrownText([&] { (void)s[-1]; }), "C_ZCLString: index out of range");
  EXPECT_EQ(ThrownText([&] { s.prv_ThrowIfOutOfRange(3); }), "<none>");

  // Only the counted constructor keeps NULs; copies stop at the first one.
  const C_ZCLString withNul("ab\0cd", 5);
  EXPECT_EQ(withNul.Length(), 5u);
  EXPECT_EQ(C_ZCLString(withNul).Length(), 2u);
  C_ZCLString assigned;
  assigned = withNul;
  EXPECT_EQ(assigned.Length(), 2u);
  // Concatenation also takes the right operand only up to its NUL: 'x' and 'ab' give 3.
  EXPECT_EQ((C_ZCLString("x") + withNul).Length(), 3u);
  EXPECT_EQ(("x" + withNul).Length(), 3u);
  EXPECT_TRUE(C_ZCLString().IsEmpty());
  EXPECT_TRUE(C_ZCLString(static_cast<const char *>(nullptr)).IsEmpty());

  C_ZCLString self("keep");
  C_ZCLString &alias = self;
  self = alias;
  EXPECT_STREQ(self.c_str(), "keep");
  // AsStdString gives write access to the stored std::string, as data() then shows the appended
  // '!'.
  self.AsStdString() += "!";
  EXPECT_STREQ(self.data(), "keep!");
}

// Byte order: 'B' sorts before 'a', 0xFF after 'a', and a prefix before the longer string; every
// relational operator must agree with AnsiCompare.
TEST(ZclStringCompare, ByteOrderTable) {
  struct {
    const char *a;
    const char *b;
    int sign;
  } cases[] = {
      {"abc", "abd", -1}, {"abc", "abcd", -1}, {"abcd", "abc", 1}, {"B", "a", -1},
      {"abc", "abc", 0},  {"", "", 0},         {"\xFF", "a", 1},   {"", "a", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const C_ZCLString a(c.a), b(c.b);
    const int v = a.AnsiCompare(b);
    // Only the sign of AnsiCompare is tested, so it is reduced to -1, 0 or 1.
    EXPECT_EQ((v > 0) - (v < 0), c.sign);
    EXPECT_EQ(a == b, c.sign == 0);
    EXPECT_EQ(a != b, c.sign != 0);
    EXPECT_EQ(a < b, c.sign < 0);
    EXPECT_EQ(a > b, c.sign > 0);
    EXPECT_EQ(a <= b, c.sign <= 0);
    EXPECT_EQ(a >= b, c.sign >= 0);
  }
  // AnsiCompareIC ignores case: abc equals ABC and sorts before ABD.
  EXPECT_EQ(C_ZCLString("abc").AnsiCompareIC("ABC"), 0);
  EXPECT_LT(C_ZCLString("abc").AnsiCompareIC("ABD"), 0);
  // This string is compared over its full length, the other up to its first NUL.
  EXPECT_GT(C_ZCLString("ab\0", 3).AnsiCompare(C_ZCLString("ab")), 0);
}

}  // namespace
