/*
 * Table tests of the company-identifier conversions between text and bytes. CompanyIdFromString
 * turns three-character texts into two packed bytes and copies two- and five-character texts byte
 * for byte. Any other length or any character outside the accepted sets gives -10 and leaves every
 * output untouched. CompanyIdToString turns two or five bytes back into a text that always ends
 * inside a six-character buffer. A fill value shows which bytes a call wrote, one loop round-trips
 * all 32768 packed values, and further tests cover null pointers and unterminated input.
 */
#include "Zelcompid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Fill value for output buffers: a byte still equal to it after a call was not written.
const uint8_t kUntouched = 0xEE;

struct FromCase {
  const char *text;
  std::vector<uint8_t> bytes;  // empty: rejected
};

TEST(CompanyId, FromStringTable) {
  // Three-character rows give two packed bytes, two- and five-character rows give their own bytes,
  // and every row after the comment must return -10.
  const FromCase cases[] = {
      {"ZZZ", {0x39, 0xE7}},
      {"AAA", {0x00, 0x80}},
      {"A11", {0x5A, 0x83}},
      {"Z66", {0xFF, 0xE7}},
      {"666", {0xFF, 0xFF}},
      {"AB", {0x41, 0x42}},
      {"0*", {0x30, 0x2A}},
      {"A*3Z9", {'A', '*', '3', 'Z', '9'}},
      {"09*ZA", {'0', '9', '*', 'Z', 'A'}},
      // rejected: case, characters outside the sets, lengths
      {"ab", {}},
      {"A#", {}},
      {"AB0", {}},
      {"AB*", {}},
      {"A7C", {}},
      {"0AA", {}},
      {"aAA", {}},
      {"ABCD", {}},
      {"", {}},
      {"A", {}},
      {"ABCDEF", {}},
      {"ABCDEFGHIJ", {}},
      {"AB\xC1", {}},
      {"A\x80", {}},
      {"ABCD\xFF", {}},
  };
  for (const FromCase &c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t dest[8];
    std::memset(dest, kUntouched, sizeof dest);
    uint8_t length = kUntouched;
    const int32_t result = CompanyIdFromString(c.text, dest, &length);
    if (c.bytes.empty()) {
      EXPECT_EQ(-10, result);
      EXPECT_EQ(kUntouched, length);
      // A rejected text must leave both the length and every byte of dest as they were.
      for (uint8_t b : dest) EXPECT_EQ(kUntouched, b);
      continue;
    }
    ASSERT_EQ(0, result);
    EXPECT_EQ(c.bytes.size(), length);
    EXPECT_EQ(c.bytes, std::vector<uint8_t>(dest, dest + c.bytes.size()));
    // Nothing after the form's bytes is written.
    for (size_t i = c.bytes.size(); i < sizeof dest; ++i) EXPECT_EQ(kUntouched, dest[i]);
  }
}

struct ToCase {
  std::vector<uint8_t> bytes;
  uint8_t length;
  int32_t result;
  const char *text;
};

TEST(CompanyId, ToStringTable) {
  // The length field says how many bytes are read; only 2 and 5 convert, and a failed conversion
  // still leaves an empty, terminated text.
  const ToCase cases[] = {
      {{0x39, 0xE7}, 2, 0, "ZZZ"},
      {{0x00, 0x80}, 2, 0, "AAA"},
      {{0x5A, 0x83}, 2, 0, "A11"},
      {{0xFF, 0xE7}, 2, 0, "Z66"},
      {{0xFF, 0xFF}, 2, 0, "666"},
      {{0x41, 0x42}, 2, 0, "AB"},
      {{'A', '*', '3', 'Z', '9'}, 5, 0, "A*3Z9"},
      // raw forms are copied unchecked; a zero byte ends the text
      {{'a', '#'}, 2, 0, "a#"},
      {{0x41, 0x42, 0x00, 0x43, 0x44}, 5, 0, "AB"},
      {{0x00, 0x42}, 2, 0, ""},
      {{0x01, 0x7F, 0x0A, 0x0D, 0xFF}, 5, 0, "\x01\x7F\n\r\xFF"},
      // lengths other than 2 and 5
      {{0x39, 0xE7, 0x41}, 3, -10, ""},
      {{0x39, 0xE7}, 0, -10, ""},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 8, -10, ""},
      {{0x41}, 1, -10, ""},
  };
  for (const ToCase &c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bytes));
    char text[8];
    // Filled with 'x' so the checks below can see exactly which characters the call wrote.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(c.result, CompanyIdToString(c.bytes.data(), c.length, text));
    EXPECT_STREQ(c.text, text);
    EXPECT_EQ(0, text[5]);  // always terminated
    // The buffer is six characters: the two after it stay as they were.
    EXPECT_EQ('x', text[6]);
    EXPECT_EQ('x', text[7]);
  }
}

TEST(CompanyId, RoundTripOfEveryPackedValue) {
  // Every 16-bit value with bit 15 set is a packed form; its text converts back to it.
  for (unsigned v = 0x8000; v <= 0xFFFF; ++v) {
    // Low byte first: v = 0x8000 gives {0x00, 0x80}, the bytes the table converts to "AAA".
    const uint8_t bytes[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
    char text[6];
    ASSERT_EQ(0, CompanyIdToString(bytes, 2, text));
    // Every packed form must give exactly three characters.
    ASSERT_EQ(3u, std::strlen(text));
    uint8_t back[5] = {};
    uint8_t length = 0;
    ASSERT_EQ(0, CompanyIdFromString(text, back, &length)) << text;
    ASSERT_EQ(2, length);
    ASSERT_EQ(bytes[0], back[0]) << text;
    ASSERT_EQ(bytes[1], back[1]) << text;
  }
}

// A null length pointer only skips reporting the length; the bytes are still written.
TEST(CompanyId, NullLengthPointerStillConverts) {
  uint8_t dest[5] = {};
  EXPECT_EQ(0, CompanyIdFromString("ZZZ", dest, nullptr));
  EXPECT_EQ(0x39, dest[0]);
  EXPECT_EQ(0xE7, dest[1]);
  EXPECT_EQ(0, CompanyIdFromString("A*3Z9", dest, nullptr));
  EXPECT_EQ(0, std::memcmp(dest, "A*3Z9", 5));
}

TEST(CompanyId, NullPointersAreRejected) {
  uint8_t dest[5];
  std::memset(dest, kUntouched, sizeof dest);
  uint8_t length = kUntouched;
  EXPECT_EQ(-10, CompanyIdFromString(nullptr, dest, &length));
  EXPECT_EQ(-10, CompanyIdFromString("ZZZ", nullptr, &length));
  EXPECT_EQ(kUntouched, length);
  for (uint8_t b : dest) EXPECT_EQ(kUntouched, b);

  const uint8_t bytes[2] = {0x39, 0xE7};
  EXPECT_EQ(-10, CompanyIdToString(bytes, 2, nullptr));
  char text[6];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(-10, CompanyIdToString(nullptr, 2, text));
  // With a null source the text is still cleared: all six characters end up zero.
  for (char ch : text) EXPECT_EQ(0, ch);
}

TEST(CompanyId, UnterminatedTextIsNotReadPastSixCharacters) {
  // Seven characters and no terminator: rejected after looking at six of them.
  const char seven[7] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
  uint8_t dest[5];
  std::memset(dest, kUntouched, sizeof dest);
  EXPECT_EQ(-10, CompanyIdFromString(seven, dest, nullptr));
  for (uint8_t b : dest) EXPECT_EQ(kUntouched, b);
}

}  // namespace
