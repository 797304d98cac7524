/*
 * Checks what C_CMONProtocolBase gives every CAN monitor interpreter: its byte-order readers, the
 * number texts that follow the decimal flag, the in-place decimal and hex formatters, reads kept
 * inside the data bytes for every length, and the INI parameter operations. Probe makes the base
 * concrete so its helpers can be called directly. The other tests build the registered
 * interpreters through cmontest helpers. SetDecimal is called before each MessageToString because
 * the flag is object state read by every later formatting call.
 */
#include "Ccmonprotocolbase.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Ccmonformat.h"
#include "Cmoninterpreters.h"
#include "Cmonmsg.h"
#include "Czclinifile.h"
#include "zeltest/tempdir.h"

#if defined(__has_include)
#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
// Without the sanitizer header the macros only evaluate their arguments. The bounds test still
// runs, but it can then catch only a mismatch between the decimal and hex results.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

using ZELCL::C_ZCLString;
using ZELCMONPROTOCOL::C_CMONProtocolBase;

namespace {

// The smallest concrete interpreter: the base's own operations under test.
class Probe : public C_CMONProtocolBase {
 public:
  // An empty text and a fixed name are all the base needs to become concrete; no test interprets a
  // message through Probe.
  C_ZCLString MessageToString(const T_ZELCAN_Msg_RX &) const override { return C_ZCLString(); }
  C_ZCLString GetProtocolName() const override { return C_ZCLString("probe"); }
  bool Decimal() const { return mq_Decimal; }
};

// LowHigh readers take the first byte as least significant and HighLow as most significant, so
// {0x12, 0x34} gives 0x3412 and 0x1234.
TEST(CmonBase, ByteOrderReaders) {
  const uint8_t b[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToWordLowHigh(b), 0x3412);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToWordHighLow(b), 0x1234);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToDwordLowHigh(b), 0x78563412U);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToDwordHighLow(b), 0x12345678U);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToDwordLowHigh(b + 4), 0xF0DEBC9AU);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToDwordHighLow(b + 4), 0x9ABCDEF0U);
  // These expectations tie the 64-bit LowHigh reader to bytes 0 to 3. FF FF FF FF 12 34 56 78
  // gives 0xFFFFFFFF with the second half adding nothing, and b + 4 gives the same value as the
  // 32-bit reader.
  const uint8_t f[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToInt64LowHigh(f), 4294967295ULL);
  EXPECT_EQ(C_CMONProtocolBase::prv_BytesToInt64LowHigh(b + 4), 0xF0DEBC9AULL);
}

struct NumberCase {
  uint32_t value;
  const char *valueDec;
  const char *valueHex;
};

// Decimal texts read the value as signed 32-bit, so 0x80000000 becomes -2147483648 and 0xFFFFFFFF
// becomes -1. Hex texts are upper case and unpadded.
TEST(CmonBase, NumberTextsFollowTheFlag) {
  Probe p;
  EXPECT_FALSE(p.Decimal());  // hexadecimal after construction
  const NumberCase values[] = {
      {0, "0", "0"},
      {10, "10", "A"},
      {0x7FFFFFFF, "2147483647", "7FFFFFFF"},
      {0x80000000, "-2147483648", "80000000"},
      {0xFFFFFFFF, "-1", "FFFFFFFF"},
      {65536, "65536", "10000"},
  };
  for (const NumberCase &c : values) {
    p.SetDecimal(true);
    EXPECT_STREQ(p.prv_GetValueDecHex(c.value).c_str(), c.valueDec);
    p.SetDecimal(false);
    EXPECT_STREQ(p.prv_GetValueDecHex(c.value).c_str(), c.valueHex);
  }
  // Word texts keep a width of five: decimal is zero-padded to five digits and hex has four digits
  // behind a space, so 0x00AB gives "00171" and " 00AB".
  const struct {
    uint16_t value;
    const char *dec;
    const char *hex;
  } words[] = {{0x00AB, "00171", " 00AB"}, {0, "00000", " 0000"}, {0xFFFF, "65535", " FFFF"}};
  for (const auto &c : words) {
    p.SetDecimal(true);
    EXPECT_STREQ(p.prv_GetWordAsStringFormat(c.value).c_str(), c.dec);
    p.SetDecimal(false);
    EXPECT_STREQ(p.prv_GetWordAsStringFormat(c.value).c_str(), c.hex);
  }
  // Byte texts keep a width of three in the same way: 0xA0 gives "160" and " A0".
  const struct {
    uint8_t value;
    const char *dec;
    const char *hex;
  } bytes[] = {{7, "007", " 07"}, {0, "000", " 00"}, {0xFF, "255", " FF"}, {0xA0, "160", " A0"}};
  for (const auto &c : bytes) {
    p.SetDecimal(true);
    EXPECT_STREQ(p.prv_GetByteAsStringFormat(c.value).c_str(), c.dec);
    p.SetDecimal(false);
    EXPECT_STREQ(p.prv_GetByteAsStringFormat(c.value).c_str(), c.hex);
  }
}

// The in-place forms against the C library's printf for the formats they stand for
// (run natively and under mingw: the texts must not depend on the platform).
TEST(CmonBase, FormsMatchPrintf) {
  const uint32_t values[] = {0,     1,     9,      10,       99,        100,        255,        999,        1000,
                             65535, 99999, 100000, 12345678, 123456789, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  for (uint32_t v : values) {
    char buffer[32];
    std::string s;
    // The decimal forms use the signed view, so 0xFFFFFFFF prints as "      -1" at width 8. With
    // "%05d" it prints "-0001", the sign counting towards the width ahead of the zeros.
    const int32_t sv = static_cast<int32_t>(v);
    // The third argument is the minimum width and the fourth selects zero padding. Text is
    // appended to s, which is why s is cleared between forms.
    ZELCMONPROTOCOL::fmt::AppendDec(s, sv, 8, false);
    std::snprintf(buffer, sizeof buffer, "%8d", sv);
    EXPECT_EQ(s, buffer);
    s.clear();
    // Width 3 is narrower than most values, and like printf no digits may be cut: 12345678 stays
    // whole.
    ZELCMONPROTOCOL::fmt::AppendDec(s, sv, 3, false);
    std::snprintf(buffer, sizeof buffer, "%3d", sv);
    EXPECT_EQ(s, buffer);
    s.clear();
    ZELCMONPROTOCOL::fmt::AppendDec(s, sv, 5, true);
    std::snprintf(buffer, sizeof buffer, "%05d", sv);
    EXPECT_EQ(s, buffer);
    s.clear();
    // Width 1 must equal plain %X, because every value has at least one digit; wider forms pad
    // with zeros.
    ZELCMONPROTOCOL::fmt::AppendHex(s, v, 8);
    std::snprintf(buffer, sizeof buffer, "%08X", v);
    EXPECT_EQ(s, buffer);
    s.clear();
    ZELCMONPROTOCOL::fmt::AppendHex(s, v, 2);
    std::snprintf(buffer, sizeof buffer, "%02X", v);
    EXPECT_EQ(s, buffer);
    s.clear();
    ZELCMONPROTOCOL::fmt::AppendHex(s, v, 1);
    std::snprintf(buffer, sizeof buffer, "%X", v);
    EXPECT_EQ(s, buffer);
  }
}

// Every interpreter, every data length 0 to 255 and both flags: the record lies alone on the
// heap with its time stamp poisoned, so that ASan reports any read past the eight data bytes.
TEST(CmonBase, EveryInterpreterStaysInsideTheDataBytes) {
  const T_ZELCAN_Msg_RX samples[] = {
      cmontest::Msg(0x000, {0x01, 0x05}),
      cmontest::Msg(0x085, {1, 2, 3, 4, 5, 6, 7, 8}),
      cmontest::Msg(0x585, {0x00, 1, 2, 3}),
      cmontest::Msg(0x605, {0x23, 0x00, 0x10, 0x00, 1, 2, 3, 4}),
      cmontest::Msg(0x483, {0x00, 0x00, 0x10}),
      cmontest::Msg(0x482, {0x8F, 0x01}),
      cmontest::Msg(0x612, {0x35, 0x05, 0x80, 0xC7, 0, 0, 0x2D, 0x05}),
      cmontest::Msg(0x6FF, {0, 0, 0, 0x01}),
  };
  for (const cmontest::InterpreterEntry &entry : cmontest::Interpreters()) {
    SCOPED_TRACE(entry.name);
    const cmontest::InterpreterPtr p = entry.make();
    for (const T_ZELCAN_Msg_RX &sample : samples) {
      // Lengths above eight cannot come from a real frame but fit in u8_DLC, so every interpreter
      // has to keep to the eight data bytes whatever the length says.
      for (int dlc = 0; dlc <= 255; ++dlc) {
        std::unique_ptr<T_ZELCAN_Msg_RX> record(new T_ZELCAN_Msg_RX(sample));
        record->u8_DLC = static_cast<uint8_t>(dlc);
        // The time stamp is poisoned only across the two MessageToString calls. It is restored
        // before the unique_ptr frees the record.
        ASAN_POISON_MEMORY_REGION(&record->u64_TimeStamp, sizeof record->u64_TimeStamp);
        p->SetDecimal(true);
        const C_ZCLString dec = p->MessageToString(*record);
        p->SetDecimal(false);
        const C_ZCLString hex = p->MessageToString(*record);
        ASAN_UNPOISON_MEMORY_REGION(&record->u64_TimeStamp, sizeof record->u64_TimeStamp);
        EXPECT_EQ(dec.IsEmpty(), hex.IsEmpty());  // recognised in both forms or in neither
      }
    }
  }
}

// The interpreters without parameters (the base's operations) answer both INI operations with 0 and leave the file,
// the INI object and their texts as they were.
TEST(CmonBase, ParameterOperationsTouchNothing) {
  const zeltest::TempDir folder;
  const std::filesystem::path file = folder.Path() / "zeltcp.ini";
  const std::string content = "[ZELTCP]\r\nDEBUG_FILE_MODE=1\r\n";
  zeltest::WriteBytes(file, content);
  const T_ZELCAN_Msg_RX msg = cmontest::Msg(0x605, {0x40, 0x00, 0x10, 0x00});
  {
    // The INI object lives only in this block, so anything it writes on destruction reaches the
    // file before the byte-for-byte comparison after it.
    ZELCL::C_ZCLIniFile ini(file.string().c_str());
    const cmontest::InterpreterEntry withoutParameters[] = {
        {"L2", &cmontest::Make<ZELCMONPROTOCOL::C_CMONProtocolL2>},
        {"CANopen", &cmontest::Make<ZELCMONPROTOCOL::C_CMONProtocolCANopen>},
        {"ZELFF", &cmontest::Make<ZELCMONPROTOCOL::C_CMONProtocolZELFF>},
        {"GD", &cmontest::Make<ZELCMONPROTOCOL::C_CMONProtocolGD>},
    };
    for (const cmontest::InterpreterEntry &entry : withoutParameters) {
      SCOPED_TRACE(entry.name);
      const cmontest::InterpreterPtr p = entry.make();
      const C_ZCLString before = p->MessageToString(msg);
      EXPECT_EQ(p->SaveParamsToIni(ini, "ZELTCP"), 0);
      EXPECT_EQ(p->LoadParamsFromIni(ini, "ZELTCP"), 0);
      // Loading from a section that does not exist also answers 0, and the section must not be
      // created by it, as the check after the loop confirms.
      EXPECT_EQ(p->LoadParamsFromIni(ini, "NO_SUCH_SECTION"), 0);
      EXPECT_EQ(p->MessageToString(msg), before);
    }
    EXPECT_EQ(ini.ReadInteger("ZELTCP", "DEBUG_FILE_MODE", -1), 1);
    EXPECT_FALSE(ini.SectionExists("NO_SUCH_SECTION"));
  }
  EXPECT_EQ(zeltest::ReadBytes(file), content);
}

}  // namespace
