/*
 * Tests the zelcpc2 CAN binding against the fake driver library. The areas covered are the
 * settings file, the channel-name, bit-timing and error-text tables, initialisation and the init
 * block it fills, single-identifier filters, reset and bitrate changes, and the read, send, info
 * and status calls. The CpcTest fixture holds the helpers: the ini paths, the fake's call log
 * (FakeLog), the init block as the driver saw it (InitParams), the message-box texts, and a
 * scriptable loader whose loads, held, refuse and missing fields the tests set and check. Most
 * checks compare the exact list of driver calls in the log.
 */
#include "zelcpc2.h"

#include <climits>
#include <cstring>

#include "CpcTestFixture.h"

namespace zelcpc2test {
namespace {

using zelcpc2::Settings;
using Lines = std::vector<std::string>;

// The log of one successful initialisation on channel 0 with handle 0. Tests that re-initialise
// expect this list, then "CPC_CloseChannel 0", then this list again.
const Lines kInitSequence = {"CPC_InitLibrary", "CPC_OpenChannel CHAN00", "CPC_GetInitParamsPtr 0", "CPC_CANInit 0 0",
                             "CPC_Control 0 5"};

// --- settings file ---------------------------------------------------------------------------

using Config = CpcTest;

// With no ini file the settings keep their built-in values, and reading them must not create the
// file.
TEST_F(Config, DefaultsWithoutFile) {
  const zelcpc2::T_Settings &s = Settings();
  EXPECT_EQ(s.channel, 0);
  EXPECT_EQ(s.bitrate, 125);
  EXPECT_EQ(s.accCode, 0);
  EXPECT_EQ(s.accMask, 255);
  EXPECT_EQ(s.outpContr, 218);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.accCodeN[i], 0);
    EXPECT_EQ(s.accMaskN[i], 255);
  }
  EXPECT_FALSE(fs::exists(IniPath()));
}

// Keys that fail to parse keep their defaults: OUTPCONTR=abc stays 218 and an empty ACCMASK1 stays
// 255. ACCMASK2 is missing, so it also stays 255. Parsed values are cut to a byte: ACCMASK=300
// gives 300 & 0xFF = 44, and ACCCODE3=-1 gives 0xFF. A 0x prefix is read as hex.
TEST_F(Config, ReadsKeysWithDefaultsForBadValues) {
  WriteIni(
      "[ZELCPC2]\r\nCHANNEL=3\r\nBITRATE=500\r\nACCCODE=0x12\r\nACCMASK=300\r\nOUTPCONTR=abc\r\n"
      "ACCCODE0=1\r\nACCCODE1=2\r\nACCCODE2=3\r\nACCCODE3=-1\r\nACCMASK0=4\r\nACCMASK1=\r\nACCMASK3=7\r\n");
  zelcpc2::AccessConfigFile("zelcpc2.ini", zelcpc2::kIniModeRead);
  const zelcpc2::T_Settings &s = Settings();
  EXPECT_EQ(s.channel, 3);
  EXPECT_EQ(s.bitrate, 500);
  EXPECT_EQ(s.accCode, 0x12);
  EXPECT_EQ(s.accMask, 300 & 0xFF);
  EXPECT_EQ(s.outpContr, 218);
  const std::uint8_t codes[] = {1, 2, 3, 0xFF};
  const std::uint8_t masks[] = {4, 255, 255, 7};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.accCodeN[i], codes[i]) << i;
    EXPECT_EQ(s.accMaskN[i], masks[i]) << i;
  }
}

// Writing keeps unrelated lines such as the "; mine" comment and rewrites BITRATE where it already
// stands. It appends the other twelve keys in a fixed order, all in decimal, so accCode 0x0C is
// written as 12.
TEST_F(Config, WritesThirteenKeysInOrder) {
  WriteIni("; mine\r\n[ZELCPC2]\r\nBITRATE=10\r\n");
  Settings().channel = 12;
  Settings().bitrate = 250;
  Settings().accCode = 0x0C;
  Settings().accMaskN[2] = 0x0F;
  zelcpc2::AccessConfigFile("zelcpc2.ini", zelcpc2::kIniModeWrite);
  EXPECT_EQ(ReadFile(IniPath()),
            "; mine\r\n[ZELCPC2]\r\nBITRATE=250\r\nCHANNEL=12\r\nACCCODE=12\r\nACCMASK=255\r\nOUTPCONTR=218\r\n"
            "ACCCODE0=0\r\nACCCODE1=0\r\nACCCODE2=0\r\nACCCODE3=0\r\nACCMASK0=255\r\nACCMASK1=255\r\n"
            "ACCMASK2=15\r\nACCMASK3=255\r\n");
}

// The file is looked up first in the working folder (base_/cwd here) and only then in the
// fixture's Windows directory. Each ini is removed again so later tests do not find it.
TEST_F(Config, WithoutFileOnTheSearchPathUsesTheWindowsDirectory) {
  std::ofstream(fs::path(windowsDir_) / "zelcpc2_test_only.ini") << "[ZELCPC2]\nCHANNEL=9\n";
  zelcpc2::AccessConfigFile("zelcpc2_test_only.ini", zelcpc2::kIniModeRead);
  EXPECT_EQ(Settings().channel, 9);
  fs::remove(fs::path(windowsDir_) / "zelcpc2_test_only.ini");
  // A file in the working folder comes first.
  std::ofstream(base_ / "cwd" / "zelcpc2_test_only.ini") << "[ZELCPC2]\nCHANNEL=4\n";
  std::ofstream(fs::path(windowsDir_) / "zelcpc2_test_only.ini") << "[ZELCPC2]\nCHANNEL=9\n";
  zelcpc2::AccessConfigFile("zelcpc2_test_only.ini", zelcpc2::kIniModeRead);
  EXPECT_EQ(Settings().channel, 4);
  fs::remove(fs::path(windowsDir_) / "zelcpc2_test_only.ini");
}

// The interface-type flag comes from the InterfaceType key in the section named after the
// configured channel. It is 1 only for an empty value or the one name the table marks 1. It is 0
// when the file, the section or the value does not match, and a missing file shows no message box.
// CAN_DLL_Info reports the same flag.
TEST_F(Config, InterfaceTypeFromCpcConf) {
  struct {
    const char *conf;
    int channel;
    std::uint8_t flag;
  } cases[] = {
      {nullptr, 0, 0},
      {"[CHAN00]\nInterfaceType=cpc-pp\n", 0, 0},
      {"[CHAN00]\nInterfaceType=CPC-XTI\n", 0, 0},
      {"[CHAN00]\nInterfaceType=CPC-104i\n", 0, 0},
      {"[CHAN00]\nInterfaceType=\n", 0, 1},
      {"[CHAN00]\nInterfaceType=CPC-USB\n", 0, 1},
      {"[CHAN00]\nInterfaceType=CPC-USB\n", 1, 0},  // no section for CHAN01
      {"[CHAN07]\nInterfaceType=CPC-USB\n", 7, 1},
  };
  for (const auto &c : cases) {
    std::error_code ec;
    fs::remove(fs::path(windowsDir_) / "cpcconf.ini", ec);
    if (c.conf != nullptr) {
      WriteCpcConf(c.conf);
    }
    Settings().channel = c.channel;
    zelcpc2::ReadInterfaceType();
    EXPECT_EQ(zelcpc2::InterfaceTypeFlag(), c.flag) << (c.conf ? c.conf : "(no file)");
    T_CANDLLInfo info{};
    CAN_DLL_Info(&info);
    EXPECT_EQ(info.interfaceType, c.flag);
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// --- tables ------------------------------------------------------------------------------------

TEST(Tables, ChannelNames) {
  // Names are "CHAN" plus at least two digits: 3 gives CHAN03, 123 gives CHAN123, and a negative
  // channel keeps its sign.
  struct {
    int channel;
    const char *name;
  } cases[] = {{0, "CHAN00"},  {3, "CHAN03"},    {12, "CHAN12"},
               {99, "CHAN99"}, {123, "CHAN123"}, {INT_MIN, "CHAN-2147483648"}};
  for (const auto &c : cases) {
    EXPECT_EQ(zelcpc2::ChannelName(c.channel), c.name);
  }
}

// Two timing bytes for each rate, one pair per controller type (1 and 2). From 125 kbit/s up both
// types share the pair.
TEST(Tables, BitTiming) {
  struct {
    unsigned rate;
    std::uint8_t b82[2];
    std::uint8_t sja[2];
  } rows[] = {
      {10, {0x67, 0x2F}, {0x31, 0x1C}},  {20, {0x53, 0x2F}, {0x18, 0x1C}},   {50, {0x47, 0x2F}, {0x09, 0x1C}},
      {100, {0x43, 0x2F}, {0x04, 0x1C}}, {125, {0x03, 0x1C}, {0x03, 0x1C}},  {250, {0x01, 0x1C}, {0x01, 0x1C}},
      {500, {0x00, 0x1C}, {0x00, 0x1C}}, {1000, {0x00, 0x14}, {0x00, 0x14}},
  };
  for (const auto &r : rows) {
    // Preset to 0xEE, so a lookup that reports success but writes nothing would fail the check.
    std::uint8_t b0 = 0xEE, b1 = 0xEE;
    ASSERT_TRUE(zelcpc2::LookUpBitTiming(r.rate, 1, b0, b1)) << r.rate;
    EXPECT_EQ(b0, r.b82[0]) << r.rate;
    EXPECT_EQ(b1, r.b82[1]) << r.rate;
    ASSERT_TRUE(zelcpc2::LookUpBitTiming(r.rate, 2, b0, b1)) << r.rate;
    EXPECT_EQ(b0, r.sja[0]) << r.rate;
    EXPECT_EQ(b1, r.sja[1]) << r.rate;
  }
  std::uint8_t b0 = 0, b1 = 0;
  // Rates that are not in the table fail, even 126, next to a valid rate, and so does controller
  // type 3.
  for (unsigned rate : {0u, 400u, 800u, 126u}) {
    EXPECT_FALSE(zelcpc2::LookUpBitTiming(rate, 2, b0, b1)) << rate;
  }
  EXPECT_FALSE(zelcpc2::LookUpBitTiming(125, 3, b0, b1));
}

// Zero and any positive code give "SUCCESS". Gaps in the table (-17, -34, -56) give "Not defined".
// Codes below -56, down to INT_MIN, give the unknown-error text.
TEST(Tables, ErrorTexts) {
  struct {
    int code;
    const char *text;
  } cases[] = {
      {0, "SUCCESS"},
      {5, "SUCCESS"},
      {-1, "CPC_ERR_NO_FREE_CHANNEL -> no more free space within the channel array"},
      {-2, "CPC_ERR_CHANNEL_ALREADY_OPEN -> the channel is already open"},
      {-16, "CPC_ERR_NO_CAN_ACCESS -> the CAN controller could not be accessed"},
      {-17, "Not defined"},
      {-23, "CPC_ERR_CAN_TRANSMIT_TIMEOUT -> the message could not be sent within a specified time"},
      {-34, "Not defined"},
      {-35, "CPC_ERR_OP_SYS_NOT_SUPPORTED -> the operating system is not supported"},
      {-40, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
      {-50, "CPC_ERR_LOADING_DLL -> the library 'cpcwin.dll' could not be loaded"},
      {-51, "CPC_ERR_ASSIGNING_FUNCTION -> the specified function could not be assigned"},
      {-52, "CPC_ERR_DLL_INITIALIZATION -> the DLL was not initialized correctly"},
      {-56, "Not defined"},
      {-57, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
      {-60, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
      {INT_MIN, "CPC_ERR_UNKNOWN -> an unknown error ocurred"},
  };
  for (const auto &c : cases) {
    EXPECT_STREQ(zelcpc2::GetErrorText(c.code), c.text) << c.code;
  }
}

// --- initialisation ------------------------------------------------------------------------------

using Init = CpcTest;

// Sets acceptance bytes 0 and 3, mask byte 1 and the output control. These show up in the type-2
// block at offsets 2, 5 and 7, and 12, next to the 125 kbit/s timing at offsets 10 and 11. Offsets
// 13 to 15 keep the fake's fill byte because the library never writes them.
TEST_F(Init, SjaBlockAndCallOrder) {
  Settings().accCodeN[0] = 0x11;
  Settings().accCodeN[3] = 0x44;
  Settings().accMaskN[1] = 0x22;
  Settings().outpContr = 0x5A;
  ASSERT_EQ(CAN_Init(), 0);
  EXPECT_EQ(FakeLog(), kInitSequence);
  const std::vector<std::uint8_t> expected = {2,    1,    0x11, 0,    0,    0x44,         0xFF,         0x22,
                                              0xFF, 0xFF, 0x03, 0x1C, 0x5A, kFakeCpcFill, kFakeCpcFill, kFakeCpcFill};
  EXPECT_EQ(InitParams(), expected);
  EXPECT_TRUE(zelcpc2::IsInitialised());
  EXPECT_TRUE(BoxTexts().empty());
  // A second initialisation changes nothing.
  EXPECT_EQ(CAN_Init(), 0);
  // While initialised, both init calls return 0 without any driver call or second library load,
  // even with another bitrate and identifier.
  EXPECT_EQ(CAN_Init_One_ID(500, 0x123), 0);
  EXPECT_EQ(FakeLog(), kInitSequence);
  EXPECT_EQ(loader.loads, 1);
}

// The type-1 block is shorter: type, acceptance code, mask, two timing bytes and output control.
// The fill byte from offset 6 on shows it writes no further.
TEST_F(Init, Block82C200) {
  FakeCpc_SetControllerType(1);
  Settings().accCode = 0x81;
  Settings().accMask = 0x7E;
  Settings().bitrate = 1000;
  ASSERT_EQ(CAN_Init(), 0);
  const std::vector<std::uint8_t> expected = {1, 0x81, 0x7E, 0x00, 0x14, 218};
  std::vector<std::uint8_t> p = InitParams();
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 6), expected);
  for (size_t i = 6; i < p.size(); ++i) {
    EXPECT_EQ(p[i], kFakeCpcFill) << i;
  }
}

TEST_F(Init, ChannelNameFromSetting) {
  for (int channel : {3, 12}) {
    Settings().channel = channel;
    FakeCpc_Reset();
    ASSERT_EQ(CAN_Init(), 0);
    // FakeCpc_Reset empties the log, so index 1 is this round's open call.
    EXPECT_EQ(FakeLog()[1], "CPC_OpenChannel " + zelcpc2::ChannelName(channel));
    CAN_Exit();
  }
}

// Three open failures in turn: the loader refuses the file, an entry point is missing, and the
// open call returns -7. Each shows a box with its error text plus "Channel: 7". The missing entry
// adds extra hint lines. The failed open leaves -7 as the handle, and later reads and sends still
// return -1.
TEST_F(Init, OpenFailuresShowTheChannel) {
  Settings().channel = 7;
  loader.refuse = true;
  EXPECT_EQ(CAN_Init(), -1);
  loader.refuse = false;
  loader.missing = {"CPC_RequestInfo"};
  EXPECT_EQ(CAN_Init(), -1);
  loader.missing.clear();
  FakeCpc_SetOpenResult(-7);
  EXPECT_EQ(CAN_Init(), -1);
  EXPECT_EQ(BoxTexts(),
            (Lines{"CPC_ERR_LOADING_DLL -> the library 'cpcwin.dll' could not be loaded\nChannel: 7",
                   "CPC_ERR_ASSIGNING_FUNCTION -> the specified function could not be assigned\nChannel: 7\n"
                   "Possible error reason: the version of cpcwin.dll installed in this PC is not up to date !\n"
                   "Solution: install ovad3172.exe !",
                   "CPC_ERR_NO_INTERFACE_PRESENT -> the specified interface is not connected\nChannel: 7"}));
  EXPECT_EQ(Captions().front(), "zelcpc2");
  EXPECT_FALSE(zelcpc2::IsInitialised());
  EXPECT_EQ(zelcpc2::ChannelHandle(), -7);
  // A read or send afterwards reaches nothing.
  T_CANMsg msg{};
  EXPECT_EQ(CAN_Read_Msg(&msg), -1);
  EXPECT_EQ(CAN_Send_Msg(&msg), -1);
  EXPECT_EQ(CAN_Exit(), 0);
}

// Every failure after a successful open closes channel 0 and releases the library. The handle goes
// back to -1 and the configured bitrate is not changed. A missing init block fails with no box. A
// negative CPC_CANInit result is returned as it is. A positive one returns -1 with its text,
// "SUCCESS", in the box.
TEST_F(Init, LaterFailuresCloseTheChannel) {
  struct {
    const char *what;
    std::uint8_t type;
    bool noParams;
    int bitrate;
    int canInit;
    int result;
    const char *box;  // null: none
  } cases[] = {
      {"no block", 2, true, 125, 0, -1, nullptr},
      {"controller type", 3, false, 125, 0, -1, "zelcpc2.dll: Hardware type not supported !"},
      {"bitrate", 2, false, 400, 0, -1, "zelcpc2.dll: Invalid Bitrate (check zelcpc2.ini)!"},
      {"CANInit", 2, false, 125, -16, -16, "CPC_ERR_NO_CAN_ACCESS -> the CAN controller could not be accessed"},
      // A positive result of CPC_CANInit is a failure as well.
      {"CANInit positive", 1, false, 125, 3, -1, "SUCCESS"},
  };
  for (const auto &c : cases) {
    FakeCpc_Reset();
    boxes_->Clear();
    FakeCpc_SetControllerType(c.type);
    FakeCpc_SetNoInitParams(c.noParams);
    FakeCpc_SetCANInitResult(c.canInit);
    Settings().bitrate = c.bitrate;
    EXPECT_EQ(CAN_Init(), c.result) << c.what;
    EXPECT_EQ(BoxTexts(), c.box ? Lines{c.box} : Lines{}) << c.what;
    EXPECT_EQ(FakeLog().back(), "CPC_CloseChannel 0") << c.what;
    EXPECT_EQ(loader.held, 0) << c.what;
    EXPECT_EQ(zelcpc2::ChannelHandle(), -1) << c.what;
    EXPECT_FALSE(zelcpc2::IsInitialised()) << c.what;
    EXPECT_EQ(Settings().bitrate, c.bitrate) << c.what;
  }
}

// CAN_Bitrate closes and re-initialises the channel with the new timing, which lands at offsets
// 3/4 for type 1 or 10/11 for type 2. The new rate shows in status word 9.
TEST_F(Init, BitrateAndReset) {
  for (std::uint8_t type : {1, 2}) {
    FakeCpc_Reset();
    FakeCpc_SetControllerType(type);
    Settings().bitrate = 125;
    ASSERT_EQ(CAN_Init(), 0);
    EXPECT_EQ(CAN_Bitrate(250), 0);
    T_CANStatus status{};
    EXPECT_EQ(CAN_Status(&status), 0);
    EXPECT_EQ(status.words[9], 250);
    Lines expected = kInitSequence;
    expected.push_back("CPC_CloseChannel 0");
    expected.insert(expected.end(), kInitSequence.begin(), kInitSequence.end());
    EXPECT_EQ(FakeLog(), expected);
    const std::vector<std::uint8_t> p = InitParams();
    EXPECT_EQ(type == 1 ? p[3] : p[10], 0x01);
    EXPECT_EQ(type == 1 ? p[4] : p[11], 0x1C);
    // Invalid: the channel closes, the bitrate stays.
    EXPECT_EQ(CAN_Bitrate(400), -1);
    EXPECT_EQ(BoxTexts().back(), "zelcpc2.dll: Invalid Bitrate (check zelcpc2.ini)!");
    EXPECT_EQ(Settings().bitrate, 250);
    EXPECT_EQ(loader.held, 0);
    // Only the low 16 bits count.
    EXPECT_EQ(CAN_Bitrate(0x10000 + 500), 0);
    EXPECT_EQ(Settings().bitrate, 500);
    CAN_Exit();
  }
}

// Acceptance of an identifier by an SJA1000 single filter: a mask bit 1 is "don't care".
bool SjaAccepts(const std::vector<std::uint8_t> &p, std::uint32_t id, bool extended) {
  // Builds the four bytes the filter compares, for checking the filter bytes CAN_Init_One_ID
  // writes.
  std::uint8_t frame[4];
  // The 29 identifier bits are left-aligned: bits 28..21, 20..13 and 12..5, then bits 4..0 in the
  // top five bits of the last byte.
  if (extended) {
    frame[0] = static_cast<std::uint8_t>(id >> 21);
    frame[1] = static_cast<std::uint8_t>(id >> 13);
    frame[2] = static_cast<std::uint8_t>(id >> 5);
    frame[3] = static_cast<std::uint8_t>((id << 3) & 0xF8);
  } else {
    // An 11-bit identifier fills byte 0 and the top three bits of byte 1. For 0x123 that gives
    // 0x24 and 0x60. Bytes 2 and 3 stand for data bytes, so a filter that compares them rejects
    // the frame.
    frame[0] = static_cast<std::uint8_t>(id >> 3);
    frame[1] = static_cast<std::uint8_t>((id << 5) & 0xE0);
    frame[2] = 0x5A;  // first data bytes
    frame[3] = 0xA5;
  }
  for (int i = 0; i < 4; ++i) {
    // Code bytes sit at offsets 2..5 and mask bytes at 6..9. A differing bit rejects the frame
    // only where its mask bit is 0.
    if (((frame[i] ^ p[2 + i]) & ~p[6 + i] & 0xFF) != 0) {
      return false;
    }
  }
  return true;
}

// For 0x123 the code bytes are 0x24, 0x60 and the masks are 0x00, 0x0F. So 0x122 gives byte 1 =
// 0x40, whose bit 0x20 differs under a zero mask bit, and it is rejected.
TEST_F(Init, SingleIdentifierFilter) {
  Settings().bitrate = 250;
  ASSERT_EQ(CAN_Init_One_ID(0, 0x123), 0);
  std::vector<std::uint8_t> p = InitParams();
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 2, p.begin() + 10),
            (std::vector<std::uint8_t>{0x24, 0x60, 0, 0, 0x00, 0x0F, 0xFF, 0xFF}));
  EXPECT_EQ(p[10], 0x01);  // bitrate 0: the configured 250
  EXPECT_TRUE(SjaAccepts(p, 0x123, false));
  EXPECT_FALSE(SjaAccepts(p, 0x122, false));
  CAN_Exit();

  FakeCpc_Reset();
  FakeCpc_SetControllerType(1);
  ASSERT_EQ(CAN_Init_One_ID(500, 0x123), 0);
  p = InitParams();
  // Type 1 holds only 0x123 >> 3 = 0x24 as code, with mask 0, followed by the 500 kbit/s timing
  // byte.
  EXPECT_EQ(p[1], 0x24);
  EXPECT_EQ(p[2], 0x00);
  EXPECT_EQ(p[3], 0x00);  // 500 kbit/s
  CAN_Exit();

  // -1: the configured acceptance settings.
  FakeCpc_Reset();
  Settings().accCodeN[1] = 0x77;
  // An identifier of -1 keeps the configured acceptance bytes, so accCodeN[1] shows at offset 3.
  ASSERT_EQ(CAN_Init_One_ID(0, -1), 0);
  p = InitParams();
  EXPECT_EQ(std::vector<std::uint8_t>(p.begin() + 2, p.begin() + 10),
            (std::vector<std::uint8_t>{0, 0x77, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  CAN_Exit();
}

// Bit 31 of the argument marks an extended identifier. The filter has to pass that exact
// identifier and reject it with its lowest or highest bit flipped.
TEST_F(Init, SingleExtendedIdentifierPassesThatIdentifier) {
  const std::uint32_t ids[] = {0x1ABCDEF5u, 0x00000123u, 0x1FFFFFFFu, 0u};
  for (std::uint32_t id : ids) {
    FakeCpc_Reset();
    ASSERT_EQ(CAN_Init_One_ID(0, static_cast<std::int32_t>(id | 0x80000000u)), 0);
    std::vector<std::uint8_t> p = InitParams();
    EXPECT_TRUE(SjaAccepts(p, id, true)) << std::hex << id;
    EXPECT_FALSE(SjaAccepts(p, id ^ 1u, true)) << std::hex << id;
    EXPECT_FALSE(SjaAccepts(p, id ^ 0x10000000u, true)) << std::hex << id;
    CAN_Exit();

    // The 82C200 filters 11-bit identifiers only: it passes everything.
    FakeCpc_Reset();
    FakeCpc_SetControllerType(1);
    ASSERT_EQ(CAN_Init_One_ID(0, static_cast<std::int32_t>(id | 0x80000000u)), 0);
    p = InitParams();
    EXPECT_EQ(p[1], 0x00);
    EXPECT_EQ(p[2], 0xFF);
    CAN_Exit();
  }
}

TEST_F(Init, ResetReturnsToTheConfiguredFilter) {
  ASSERT_EQ(CAN_Init_One_ID(0, 0x123), 0);
  ASSERT_EQ(CAN_Reset(), 0);
  std::vector<std::uint8_t> p = InitParams();
  EXPECT_EQ(p[2], 0x00);
  EXPECT_EQ(p[6], 0xFF);
  // Reset re-initialises with the configured filter and loads the library a second time.
  EXPECT_EQ(loader.loads, 2);
  Lines expected = kInitSequence;
  expected.push_back("CPC_CloseChannel 0");
  expected.insert(expected.end(), kInitSequence.begin(), kInitSequence.end());
  EXPECT_EQ(FakeLog(), expected);
  // Exit closes the channel and releases the library.
  EXPECT_EQ(CAN_Exit(), 0);
  EXPECT_EQ(FakeLog().back(), "CPC_CloseChannel 0");
  EXPECT_EQ(loader.held, 0);
  EXPECT_EQ(zelcpc2::ChannelHandle(), -1);
  EXPECT_FALSE(zelcpc2::IsInitialised());
}

// Exit with nothing open makes no driver call and loads nothing, even when called twice.
TEST_F(Init, ExitWithoutChannel) {
  EXPECT_EQ(CAN_Exit(), 0);
  EXPECT_EQ(CAN_Exit(), 0);
  EXPECT_TRUE(FakeLog().empty());
  EXPECT_EQ(loader.loads, 0);
}

// --- messages -----------------------------------------------------------------------------------

using Messages = CpcTest;

const std::uint8_t kData[8] = {1, 2, 3, 4, 5, 6, 7, 8};

// The second round checks the state after CAN_Exit. The 0xCC fill of msg must survive a failed
// read.
TEST_F(Messages, NothingBeforeInitOrAfterExit) {
  for (int round = 0; round < 2; ++round) {
    T_CANMsg msg;
    std::memset(&msg, 0xCC, sizeof msg);
    T_CANExtMsg ext{};
    EXPECT_EQ(CAN_Read_Msg(&msg), -1);
    EXPECT_EQ(msg.id, 0xCCCC);
    EXPECT_EQ(CAN_Read_extMsg(&ext), -1);
    EXPECT_EQ(CAN_Send_Msg(&msg), -1);
    EXPECT_EQ(CAN_Send_RTR(&msg), -1);
    EXPECT_EQ(CAN_Send_extMsg(&ext), -1);
    EXPECT_EQ(CAN_Send_extRTR(&ext), -1);
    EXPECT_TRUE(FakeLog().empty());
    ASSERT_EQ(CAN_Init(), 0);
    CAN_Exit();
    FakeCpc_Reset();
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// Types 1, 8, 16 and 17 are delivered and type 5 is skipped. For 16 and 17 bit 31 is set on the
// identifier (0x1ABCDEF5 becomes 0x9ABCDEF5). Reserved is zeroed.
TEST_F(Messages, ReadEachKind) {
  ASSERT_EQ(CAN_Init(), 0);
  FakeCpc_QueueMessage(1, 0x123, 2, kData);
  FakeCpc_QueueMessage(8, 0x7FF, 0, kData);
  FakeCpc_QueueMessage(5, 0x55, 1, kData);  // another kind of message: skipped
  FakeCpc_QueueMessage(16, 0x1ABCDEF5, 8, kData);
  FakeCpc_QueueMessage(17, 0x12, 3, kData);
  T_CANExtMsg ext;
  struct {
    std::uint32_t id;
    std::uint8_t length;
  } expected[] = {{0x123, 2}, {0x7FF, 0}, {0x9ABCDEF5u, 8}, {0x80000012u, 3}};
  for (const auto &e : expected) {
    std::memset(&ext, 0xCC, sizeof ext);
    ASSERT_EQ(CAN_Read_extMsg(&ext), 0);
    EXPECT_EQ(ext.id, e.id);
    EXPECT_EQ(ext.length, e.length);
    EXPECT_EQ(ext.reserved, 0);
    EXPECT_EQ(std::memcmp(ext.data, kData, 8), 0);  // all 8 bytes whatever the length
  }
  EXPECT_EQ(CAN_Read_extMsg(&ext), -1);
}

// A standard read discards extended frames (types 16 and 17) and type 2 instead of leaving them
// queued. A delivered identifier keeps only its low 16 bits, so 0x10345 reads as 0x0345.
TEST_F(Messages, StandardReadDropsOtherFrames) {
  ASSERT_EQ(CAN_Init(), 0);
  FakeCpc_QueueMessage(16, 0x1ABCDEF5, 8, kData);
  T_CANMsg msg;
  std::memset(&msg, 0xCC, sizeof msg);
  EXPECT_EQ(CAN_Read_Msg(&msg), -1);
  EXPECT_EQ(msg.length, 0xCC);
  T_CANExtMsg ext{};
  EXPECT_EQ(CAN_Read_extMsg(&ext), -1);  // dropped for good

  FakeCpc_QueueMessage(17, 0x1, 0, kData);
  FakeCpc_QueueMessage(2, 0x2, 0, kData);
  FakeCpc_QueueMessage(8, 0x10345, 4, kData);  // a remote frame, delivered like data
  FakeCpc_QueueMessage(1, 0x456, 1, kData);
  ASSERT_EQ(CAN_Read_Msg(&msg), 0);
  EXPECT_EQ(msg.id, 0x0345);  // low 16 bits
  EXPECT_EQ(msg.length, 4);
  EXPECT_EQ(msg.reserved, 0);
  ASSERT_EQ(CAN_Read_Msg(&msg), 0);
  EXPECT_EQ(msg.id, 0x456);
  EXPECT_EQ(CAN_Read_Msg(&msg), -1);
}

// Extended records with bit 31 go to the X calls with that bit removed. Their length is passed
// unchecked (12) and all eight bytes are sent. Records without it go to the standard calls, with
// bytes past the length zeroed.
TEST_F(Messages, SendEachKind) {
  ASSERT_EQ(CAN_Init(), 0);
  T_CANMsg msg{0x123, 3, 0x77, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
  T_CANExtMsg ext{0x80000123u, 12, 0x77, {1, 2, 3, 4, 5, 6, 7, 8}};
  T_CANExtMsg ext11{0x123, 0, 0, {9, 9, 9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(CAN_Send_Msg(&msg), 0);
  EXPECT_EQ(CAN_Send_RTR(&msg), 0);
  EXPECT_EQ(CAN_Send_extMsg(&ext), 0);
  EXPECT_EQ(CAN_Send_extRTR(&ext), 0);
  EXPECT_EQ(CAN_Send_extMsg(&ext11), 0);
  EXPECT_EQ(CAN_Send_extRTR(&ext11), 0);
  Lines log = FakeLog();
  ASSERT_EQ(log.size(), kInitSequence.size() + 6);
  // Data bytes beyond the length are not taken from the caller's record.
  EXPECT_EQ(Lines(log.begin() + static_cast<std::ptrdiff_t>(kInitSequence.size()), log.end()),
            (Lines{"CPC_SendMsg 0 0 123 3 1122330000000000", "CPC_SendRTR 0 0 123 3 1122330000000000",
                   "CPC_SendXMsg 0 0 123 12 0102030405060708", "CPC_SendXRTR 0 0 123 12 0102030405060708",
                   "CPC_SendMsg 0 0 123 0 0000000000000000", "CPC_SendRTR 0 0 123 0 0000000000000000"}));
  // Any non-zero send result, negative or positive, gives -1 and shows no box.
  FakeCpc_SetSendResult(-22);
  EXPECT_EQ(CAN_Send_Msg(&msg), -1);
  FakeCpc_SetSendResult(1);
  EXPECT_EQ(CAN_Send_extMsg(&ext), -1);
  EXPECT_TRUE(BoxTexts().empty());
}

// Info needs no open channel. Byte 0 is the interface flag, bytes 1..9 the version field and bytes
// 11..50 two zero-padded text fields. Bytes 10 and 51 stay untouched.
TEST_F(Messages, InfoAndStatus) {
  T_CANDLLInfo info;
  std::memset(&info, 0xCC, sizeof info);
  EXPECT_EQ(CAN_DLL_Info(&info), 0);
  const auto *b = reinterpret_cast<const std::uint8_t *>(&info);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(std::memcmp(b + 1, "1.05\0???\0", 9), 0);
  EXPECT_EQ(b[10], 0xCC);
  EXPECT_EQ(std::memcmp(b + 11, "CPC Dongle\0\0\0\0\0\0\0\0\0\0", 20), 0);
  EXPECT_EQ(std::memcmp(b + 31, "EMS Wuensche\0\0\0\0\0\0\0\0", 20), 0);
  EXPECT_EQ(b[51], 0xCC);

  T_CANStatus status;
  std::memset(&status, 0, sizeof status);
  Settings().bitrate = 125;
  EXPECT_EQ(CAN_Status(&status), 0);
  // Sixteen words, all -1 except word 9, the configured bitrate. They are read without any driver
  // call.
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(status.words[i], i == 9 ? 125 : -1) << i;
  }
  EXPECT_TRUE(FakeLog().empty());
}

}  // namespace
}  // namespace zelcpc2test
