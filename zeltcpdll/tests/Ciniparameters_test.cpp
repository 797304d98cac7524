/*
 * Tests loading and saving the driver's ini parameters. LoadText writes the given text into
 * zeltcp.ini, opens it and loads it with section "zeltcp" and the number 0x123456, which feeds the
 * generated client identifier. The cases cover the single default channel, reading consecutive
 * CHANNEL_n sections, hex and decimal values, per-entry defaults and bounds on list counts. They
 * also cover a save that the next load reads back, with the password stored protected only on
 * Windows.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "Ciniparameters.h"
#include "Cpasswordstore.h"
#include "Zeltcphost.h"
#include "zelplat/inifile.h"

namespace {

using zeltcptest::TempDir;

T_IniParameters LoadText(const TempDir &dir, const std::string &text) {
  dir.Write("zeltcp.ini", text);
  const zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  T_IniParameters p;
  LoadIniParameters(file, "zeltcp", 0x123456U, p);
  return p;
}

// Every text here yields exactly one default channel: empty or malformed text, an empty
// [CHANNEL_0], and a [CHANNEL_1] with no channel 0. That channel has mode 0, no hosts, listening
// off, one type-0 range from 0 to 0x1FFFFFFF, local filtering on and client "PC_0000".
TEST(IniParameters, NoChannelSectionGivesOneDefaultChannel) {
  TempDir dir;
  for (const char *text : {"", "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n", "[CHANNEL_0]\n",
                           "[CHANNEL_1]\nTCP_MODE=2\n", "\x01\x02garbage=\n[[[\n"}) {
    const T_IniParameters p = LoadText(dir, text);
    ASSERT_EQ(p.c_Channels.size(), 1U) << text;
    const T_IniParameterSet &c = p.c_Channels[0];
    EXPECT_TRUE(p.q_ErrorBoxesEnabled);
    EXPECT_EQ(c.u16_Mode, 0U);
    EXPECT_TRUE(c.c_TcpHosts.empty());
    EXPECT_FALSE(c.q_ListenPortEnabled);
    ASSERT_EQ(c.c_IDRanges.size(), 1U);
    EXPECT_EQ(c.c_IDRanges[0].u32_Low, 0U);
    EXPECT_EQ(c.c_IDRanges[0].u32_High, 0x1FFFFFFFU);
    EXPECT_EQ(c.c_IDRanges[0].u8_Type, 0U);
    EXPECT_TRUE(c.q_LocalMessageFilters);
    EXPECT_EQ(c.c_ClientID, "PC_0000");
  }
}

TEST(IniParameters, ReadsChannelsUpToTheFirstMissingSection) {
  TempDir dir;
  // Sections are read from CHANNEL_0 until one is missing, so CHANNEL_3, which follows the absent
  // CHANNEL_2, is ignored and two channels result.
  const T_IniParameters p = LoadText(dir,
                                     "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n"
                                     "[CHANNEL_0]\nTCP_MODE=0\nCLIENT_ID=ABC\nNUM_ID_RANGES=2\nID_LOW=0x100\n"
                                     "ID_HIGH=0x1FF\nID_LOW2=256\nID_HIGH2=0xFFFFFFFF\nID_TYPE2=0x103\n"
                                     "NUM_HOSTS=2\nHOST_IP=127.0.0.1\nHOST_PORT=0x10\nHOST_IP2=h2\n"
                                     "TCP_LISTEN_PORT_ENABLED=7\nTCP_LISTEN_PORT=4001\n"
                                     "[CHANNEL_1]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=3\n"
                                     "UDP_HOST_IP=a\nUDP_HOST_IP2=b\nUDP_HOST_IP3=c\nUDP_LISTENING_PORT=4000\n"
                                     "UDP_LISTENING_PORT3=5000\nTRAVIK_PSWD=secret\n"
                                     "[CHANNEL_3]\nTCP_MODE=1\n");
  ASSERT_EQ(p.c_Channels.size(), 2U);
  EXPECT_FALSE(p.q_ErrorBoxesEnabled);
  const T_IniParameterSet &c0 = p.c_Channels[0];
  // CLIENT_ID=ABC is not used. The identifier is "PC_" plus the low 20 bits of the number in
  // decimal: 0x123456 & 0xFFFFF = 0x23456 = 144470, giving "PC_144470".
  EXPECT_EQ(c0.c_ClientID, "PC_" + std::to_string(0x123456U & 0xFFFFFU));
  ASSERT_EQ(c0.c_IDRanges.size(), 2U);
  EXPECT_EQ(c0.c_IDRanges[0].u32_Low, 0x100U);
  EXPECT_EQ(c0.c_IDRanges[0].u32_High, 0x1FFU);
  // Values may be decimal or hex: ID_LOW2=256 reads as 0x100, and ID_HIGH2 keeps the full 32-bit
  // 0xFFFFFFFF.
  EXPECT_EQ(c0.c_IDRanges[1].u32_Low, 0x100U);
  EXPECT_EQ(c0.c_IDRanges[1].u32_High, 0xFFFFFFFFU);
  EXPECT_EQ(c0.c_IDRanges[1].u8_Type, 3U);  // low 8 bits kept
  ASSERT_EQ(c0.c_TcpHosts.size(), 2U);
  EXPECT_EQ(c0.c_TcpHosts[0].c_Host, "127.0.0.1");
  // HOST_PORT=0x10 gives 16; the second host has no port key and gets 0.
  EXPECT_EQ(c0.c_TcpHosts[0].u16_Port, 16U);
  EXPECT_EQ(c0.c_TcpHosts[1].c_Host, "h2");
  EXPECT_EQ(c0.c_TcpHosts[1].u16_Port, 0U);
  // Any nonzero value, here 7, enables the listening port.
  EXPECT_TRUE(c0.q_ListenPortEnabled);
  EXPECT_EQ(c0.u16_ListenPort, 4001U);
  const T_IniParameterSet &c1 = p.c_Channels[1];
  EXPECT_EQ(c1.u16_Mode, 2U);
  // NUM_ID_RANGES=0 leaves no range at all, unlike the default channel's single full range.
  EXPECT_TRUE(c1.c_IDRanges.empty());
  ASSERT_EQ(c1.c_UdpHosts.size(), 3U);
  // The first UDP host takes UDP_LISTENING_PORT, the second has no key and gets 30303, and the
  // third takes UDP_LISTENING_PORT3.
  EXPECT_EQ(c1.c_UdpHosts[0].u16_Port, 4000U);
  EXPECT_EQ(c1.c_UdpHosts[1].u16_Port, 30303U);
  EXPECT_EQ(c1.c_UdpHosts[2].u16_Port, 5000U);
  EXPECT_EQ(c1.u16_UdpListeningPort, 4000U);
  EXPECT_EQ(c1.c_Password, "secret");  // a plain value of earlier versions
}

TEST(IniParameters, HugeAndNegativeCountsAreBounded) {
  TempDir dir;
  const auto t0 = std::chrono::steady_clock::now();
  // Counts far beyond the limit stop at hs32_MAX_LIST_ENTRIES entries, and a negative count gives
  // none. The 20 s bound checks that loading does not run anywhere near the stated count.
  const T_IniParameters p =
      LoadText(dir, "[CHANNEL_0]\nNUM_ID_RANGES=2000000000\nNUM_HOSTS=-5\nNUM_UDP_HOSTS=99999999\n");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  ASSERT_EQ(p.c_Channels.size(), 1U);
  EXPECT_EQ(p.c_Channels[0].c_IDRanges.size(), static_cast<size_t>(hs32_MAX_LIST_ENTRIES));
  EXPECT_EQ(p.c_Channels[0].c_UdpHosts.size(), static_cast<size_t>(hs32_MAX_LIST_ENTRIES));
  EXPECT_TRUE(p.c_Channels[0].c_TcpHosts.empty());
}

TEST(IniParameters, SaveWritesWhatTheNextLoadReads) {
  TempDir dir;
  T_IniParameters p;
  p.q_ErrorBoxesEnabled = false;
  p.c_Channels.resize(2);
  p.c_Channels[0].c_IDRanges = {T_MessageRange{0x100U, 0x1FFU, 2U}};
  p.c_Channels[0].c_TcpHosts = {T_Host{"127.0.0.1", 5000U}, T_Host{"localhost", 5001U}};
  p.c_Channels[1].u16_Mode = 2U;
  p.c_Channels[1].u16_UdpListeningPort = 4000U;
  p.c_Channels[1].c_UdpHosts = {T_Host{"10.0.0.1", 4000U}, T_Host{"10.0.0.2", 4100U}, T_Host{"10.0.0.3", 4200U}};
  p.c_Channels[1].c_Password = "pa ss";
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  ASSERT_TRUE(SaveIniParameters(file, "zeltcp", p));

  // Range bounds are written as 0x plus eight hex digits, the mode and the flag as decimal.
  EXPECT_EQ(file.ReadString("CHANNEL_0", "ID_LOW", ""), "0x00000100");
  EXPECT_EQ(file.ReadString("CHANNEL_1", "TCP_MODE", ""), "2");
  EXPECT_EQ(file.ReadString("zeltcp", "DLL_ERROR_MESSAGES_ENABLED", ""), "0");
  const std::string stored = file.ReadString("CHANNEL_1", "TRAVIK_PSWD", "");
#if defined(_WIN32)
  EXPECT_EQ(stored.rfind(ZELPASSWORD::hpcn_PROTECTED_MARK, 0), 0U) << "stored in the clear";
  EXPECT_EQ(dir.Read("zeltcp.ini").find("pa ss"), std::string::npos);
#else
  EXPECT_EQ(stored, "pa ss");
#endif

  T_IniParameters back;
  LoadIniParameters(file, "zeltcp", 0U, back);
  ASSERT_EQ(back.c_Channels.size(), 2U);
  EXPECT_FALSE(back.q_ErrorBoxesEnabled);
  EXPECT_EQ(back.c_Channels[0].c_IDRanges[0].u32_High, 0x1FFU);
  EXPECT_EQ(back.c_Channels[0].c_IDRanges[0].u8_Type, 2U);
  ASSERT_EQ(back.c_Channels[0].c_TcpHosts.size(), 2U);
  EXPECT_EQ(back.c_Channels[0].c_TcpHosts[1].c_Host, "localhost");
  EXPECT_EQ(back.c_Channels[0].c_TcpHosts[1].u16_Port, 5001U);
  const auto &udp = back.c_Channels[1].c_UdpHosts;
  ASSERT_EQ(udp.size(), 3U);
  EXPECT_EQ(udp[0].u16_Port, 4000U);  // the channel's own listening port key
  EXPECT_EQ(udp[1].u16_Port, 4100U);
  EXPECT_EQ(udp[2].u16_Port, 4200U);
  EXPECT_EQ(back.c_Channels[1].c_Password, "pa ss");
}

TEST(IniParameters, SaveReportsAnUnwritableFile) {
  TempDir dir;
  // A folder at the file's path makes the write fail, which SaveIniParameters reports with false.
  std::filesystem::create_directories(dir.Path() / "zeltcp.ini");  // a folder in its place
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  T_IniParameters p;
  p.c_Channels.resize(1);
  EXPECT_FALSE(SaveIniParameters(file, "zeltcp", p));
}

}  // namespace
