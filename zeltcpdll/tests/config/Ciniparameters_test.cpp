/*
 * Checks how channel settings are read from and written to zeltcp.ini. A load reads sections
 * CHANNEL_0, CHANNEL_1 and so on up to the first missing or keyless one. It replaces counts, ports
 * and time-outs it cannot parse or that are out of range with defaults, and caps list sizes. A
 * save writes every key in a fixed order and form. When a key fails, the keys before it stay
 * written and false is returned. On Windows the password is stored protected.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/Ciniparameters.h"
#include "config/Cpasswordstore.h"
#include "tests/common/Zeltcphost.h"
#include "zelplat/inifile.h"

namespace {

using zeltcptest::TempDir;

// Writes text as zeltcp.ini, reads it with the section "zeltcp", and passes 0x123456 as the number
// the client ID is derived from.
T_IniParameters LoadText(const TempDir &dir, const std::string &text) {
  dir.Write("zeltcp.ini", text);
  const zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  T_IniParameters p;
  LoadIniParameters(file, "zeltcp", 0x123456U, p);
  return p;
}

TEST(IniParameters, NoChannelSectionGivesOneDefaultChannel) {
  TempDir dir;
  for (const char *text : {"", "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n", "[CHANNEL_0]\n", "[CHANNEL_1]\nTCP_MODE=2\n",
                           "\x01\x02garbage=\n[[[\n"}) {
    // Each of these texts has no CHANNEL_0 section with a key, so one default channel is returned.
    // That default differs from a section read with missing keys: its range goes up to 0x1FFFFFFF
    // and its client ID is "PC_0000".
    const T_IniParameters p = LoadText(dir, text);
    ASSERT_EQ(p.c_Channels.size(), 1U) << text;
    const T_IniParameterSet &c = p.c_Channels[0];
    // Error boxes stay enabled even when the "zeltcp" section turns them off, because no channel
    // section was found.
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
  // CHANNEL_2 is missing, so CHANNEL_3 is never read and only two channels are returned.
  ASSERT_EQ(p.c_Channels.size(), 2U);
  EXPECT_FALSE(p.q_ErrorBoxesEnabled);
  const T_IniParameterSet &c0 = p.c_Channels[0];
  // CLIENT_ID=ABC is ignored. The ID comes from the number passed to the load: 0x123456 & 0xFFFFF
  // = 0x23456 = 144470, giving "PC_144470".
  EXPECT_EQ(c0.c_ClientID, "PC_" + std::to_string(0x123456U & 0xFFFFFU));
  ASSERT_EQ(c0.c_IDRanges.size(), 2U);
  EXPECT_EQ(c0.c_IDRanges[0].u32_Low, 0x100U);
  EXPECT_EQ(c0.c_IDRanges[0].u32_High, 0x1FFU);
  // ID_LOW2=256 is read as decimal and ID_HIGH2=0xFFFFFFFF as hex, so both number forms are
  // accepted.
  EXPECT_EQ(c0.c_IDRanges[1].u32_Low, 0x100U);
  EXPECT_EQ(c0.c_IDRanges[1].u32_High, 0xFFFFFFFFU);
  EXPECT_EQ(c0.c_IDRanges[1].u8_Type, 3U);  // low 8 bits kept
  ASSERT_EQ(c0.c_TcpHosts.size(), 2U);
  EXPECT_EQ(c0.c_TcpHosts[0].c_Host, "127.0.0.1");
  // HOST_PORT=0x10 gives 16. The second host has no HOST_PORT2 key and gets port 0.
  EXPECT_EQ(c0.c_TcpHosts[0].u16_Port, 16U);
  EXPECT_EQ(c0.c_TcpHosts[1].c_Host, "h2");
  EXPECT_EQ(c0.c_TcpHosts[1].u16_Port, 0U);
  // Any non-zero value, 7 here, turns the listen port on.
  EXPECT_TRUE(c0.q_ListenPortEnabled);
  EXPECT_EQ(c0.u16_ListenPort, 4001U);
  const T_IniParameterSet &c1 = p.c_Channels[1];
  EXPECT_EQ(c1.u16_Mode, 2U);
  EXPECT_TRUE(c1.c_IDRanges.empty());
  ASSERT_EQ(c1.c_UdpHosts.size(), 3U);
  EXPECT_EQ(c1.c_UdpHosts[0].u16_Port, 4000U);
  // The first UDP host takes UDP_LISTENING_PORT (4000). The second, with no UDP_LISTENING_PORT2,
  // defaults to 30303. The third reads UDP_LISTENING_PORT3.
  EXPECT_EQ(c1.c_UdpHosts[1].u16_Port, 30303U);
  EXPECT_EQ(c1.c_UdpHosts[2].u16_Port, 5000U);
  EXPECT_EQ(c1.u16_UdpListeningPort, 4000U);
  EXPECT_EQ(c1.c_Password, "secret");  // a plain value of earlier versions
}

// Each case runs its keys in a CHANNEL_0 section of its own. The accepted bounds shown are 600000
// for TCPDIRECT_CMD_TIMEOUT and 65535 for RESETBUSOFFTIMEOUT, and values beyond them fall back to
// the defaults 2000, 20000 and 10.
TEST(IniParameters, MissingOrUnreadableValuesTakeTheirDefaults) {
  TempDir dir;
  struct {
    const char *keys;
    std::size_t ranges;  // 1: the default range 0 to 2047, type 0
    std::uint32_t command_timeout, gateway_timeout;
    std::uint16_t bus_off_timeout;
  } const cases[] = {
      {"TCP_MODE=0\n", 1, 2000, 20000, 10},
      {"NUM_ID_RANGES=many\n", 1, 2000, 20000, 10},
      {"NUM_ID_RANGES=\n", 1, 2000, 20000, 10},
      {"NUM_ID_RANGES=0\n", 0, 2000, 20000, 10},
      {"NUM_ID_RANGES=-3\n", 0, 2000, 20000, 10},
      {"TCPDIRECT_CMD_TIMEOUT=-1\nTRAVIK_RX_TIMEOUT=-20000\nRESETBUSOFFTIMEOUT=-1\n", 1, 2000, 20000, 10},
      {"TCPDIRECT_CMD_TIMEOUT=0xFFFFFFFF\nTRAVIK_RX_TIMEOUT=2147483647\nRESETBUSOFFTIMEOUT=65536\n", 1, 2000, 20000,
       10},
      {"TCPDIRECT_CMD_TIMEOUT=600001\nTRAVIK_RX_TIMEOUT=99999999999\n", 1, 2000, 20000, 10},
      {"TCPDIRECT_CMD_TIMEOUT=600000\nTRAVIK_RX_TIMEOUT=0\nRESETBUSOFFTIMEOUT=65535\n", 1, 600000, 0, 65535},
      {"TCPDIRECT_CMD_TIMEOUT=0x10\nTRAVIK_RX_TIMEOUT=5\nRESETBUSOFFTIMEOUT=0\n", 1, 16, 5, 0},
  };
  for (const auto &c : cases) {
    const T_IniParameters p = LoadText(dir, std::string("[CHANNEL_0]\n") + c.keys);
    ASSERT_EQ(p.c_Channels.size(), 1U) << c.keys;
    const T_IniParameterSet &set = p.c_Channels[0];
    // An unreadable or empty NUM_ID_RANGES keeps the single default range. A count of 0 or below
    // gives no ranges at all.
    ASSERT_EQ(set.c_IDRanges.size(), c.ranges) << c.keys;
    if (c.ranges == 1U) {
      EXPECT_EQ(set.c_IDRanges[0].u32_Low, 0U) << c.keys;
      EXPECT_EQ(set.c_IDRanges[0].u32_High, 2047U) << c.keys;
      EXPECT_EQ(set.c_IDRanges[0].u8_Type, 0U) << c.keys;
    }
    EXPECT_EQ(set.u32_CommandTimeoutMs, c.command_timeout) << c.keys;
    EXPECT_EQ(set.u32_GatewayRxTimeoutMs, c.gateway_timeout) << c.keys;
    EXPECT_EQ(set.u16_ResetBusOffTimeout, c.bus_off_timeout) << c.keys;
  }
}

TEST(IniParameters, AChannelSectionCountsWhenItHoldsAnyKey) {
  TempDir dir;
  const T_IniParameters p = LoadText(dir,
                                     "[CHANNEL_0]\nA_KEY_OF_A_LATER_VERSION=1\n"
                                     "[CHANNEL_1]\n; a comment only\n"
                                     "[CHANNEL_2]\nTCP_MODE=2\n");
  // CHANNEL_1 holds only a comment, which does not count as a key, so the read stops there and
  // CHANNEL_2 is never reached.
  ASSERT_EQ(p.c_Channels.size(), 1U);
  // Read as a section of its own, not as the missing-section default.
  ASSERT_EQ(p.c_Channels[0].c_IDRanges.size(), 1U);
  EXPECT_EQ(p.c_Channels[0].c_IDRanges[0].u32_High, 2047U);
  // An unknown key still makes the section count, so the channel gets the per-section defaults
  // (range up to 2047, an ID derived from the number) rather than the no-section default.
  EXPECT_NE(p.c_Channels[0].c_ClientID, "PC_0000");
}

TEST(IniParameters, HugeAndNegativeCountsAreBounded) {
  TempDir dir;
  const auto t0 = std::chrono::steady_clock::now();
  const T_IniParameters p =
      LoadText(dir, "[CHANNEL_0]\nNUM_ID_RANGES=2000000000\nNUM_HOSTS=-5\nNUM_UDP_HOSTS=99999999\n");
  // The time bound catches a load that would try to read two billion keys instead of stopping at
  // the cap.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20));
  ASSERT_EQ(p.c_Channels.size(), 1U);
  // Huge counts are capped at hs32_MAX_LIST_ENTRIES. The negative NUM_HOSTS gives no hosts.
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

  // ID_LOW is written as "0x" plus eight hex digits, so 0x100 becomes "0x00000100".
  EXPECT_EQ(file.ReadString("CHANNEL_0", "ID_LOW", ""), "0x00000100");
  EXPECT_EQ(file.ReadString("CHANNEL_1", "TCP_MODE", ""), "2");
  EXPECT_EQ(file.ReadString("zeltcp", "DLL_ERROR_MESSAGES_ENABLED", ""), "0");
  const std::string stored = file.ReadString("CHANNEL_1", "TRAVIK_PSWD", "");
#if defined(_WIN32)
  // On Windows the stored value starts with the protection mark, and the plain password appears
  // nowhere in the file text.
  EXPECT_EQ(stored.rfind(ZELPASSWORD::hpcn_PROTECTED_MARK, 0), 0U) << "stored in the clear";
  EXPECT_EQ(dir.Read("zeltcp.ini").find("pa ss"), std::string::npos);
#else
  EXPECT_EQ(stored, "pa ss");
#endif

  T_IniParameters back;
  // The loaded password matches the saved one, "pa ss", so the stored value is unprotected again
  // on load.
  LoadIniParameters(zelplat::IniFile(file.FileName()), "zeltcp", 0U, back);
  ASSERT_EQ(back.c_Channels.size(), 2U);
  EXPECT_FALSE(back.q_ErrorBoxesEnabled);
  EXPECT_EQ(back.c_Channels[0].c_IDRanges[0].u32_High, 0x1FFU);
  EXPECT_EQ(back.c_Channels[0].c_IDRanges[0].u8_Type, 2U);
  ASSERT_EQ(back.c_Channels[0].c_TcpHosts.size(), 2U);
  EXPECT_EQ(back.c_Channels[0].c_TcpHosts[1].c_Host, "localhost");
  EXPECT_EQ(back.c_Channels[0].c_TcpHosts[1].u16_Port, 5001U);
  const auto &udp = back.c_Channels[1].c_UdpHosts;
  ASSERT_EQ(udp.size(), 3U);
  // The first UDP host's port is saved only as the channel's UDP_LISTENING_PORT (4000), so it
  // comes back from that key.
  EXPECT_EQ(udp[0].u16_Port, 4000U);  // the channel's own listening port key
  EXPECT_EQ(udp[1].u16_Port, 4100U);
  EXPECT_EQ(udp[2].u16_Port, 4200U);
  EXPECT_EQ(back.c_Channels[1].c_Password, "pa ss");
}

TEST(IniParameters, SaveWritesEveryKeyInItsOrderAndForm) {
  TempDir dir;
  T_IniParameters p;
  p.c_Channels.resize(1);
  T_IniParameterSet &c = p.c_Channels[0];
  // The default set already holds the range 0 to 0x7FF, so pushing one range makes
  // NUM_ID_RANGES=2.
  c.c_IDRanges.push_back(T_MessageRange{0x80000100U, 0xFFFFFFFFU, 3U});
  c.c_TcpHosts = {T_Host{"host", 5U}};
  c.c_UdpHosts = {T_Host{"a", 4000U}, T_Host{"b", 4100U}};
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  ASSERT_TRUE(SaveIniParameters(file, "zeltcp", p));
  std::string text = dir.Read("zeltcp.ini");
  // The stored password is checked apart: on Windows it is protected, differently each time.
  const std::size_t at = text.find("TRAVIK_PSWD=");
  ASSERT_NE(at, std::string::npos);
  // The erase removes the password line together with its CR LF, so the rest can be compared
  // exactly.
  text.erase(at, text.find("\r\n", at) + 2 - at);
  // The first UDP host's own port, 4000, is not written. Only UDP_LISTENING_PORT2 and the
  // channel's UDP_LISTENING_PORT (default 30303) appear. Hex values after ID_LOW are lowercase,
  // and a blank line separates the sections.
  EXPECT_EQ(text,
            "[CHANNEL_0]\r\nNUM_ID_RANGES=2\r\nID_LOW=0x00000000\r\nID_HIGH=0x000007ff\r\nID_TYPE=0\r\n"
            "ID_LOW2=0x80000100\r\nID_HIGH2=0xffffffff\r\nID_TYPE2=3\r\nLOCAL_MESSAGE_FILTERS=1\r\n"
            "REMOTE_MESSAGE_FILTERS=0\r\nAUTORESETONBUSOFF=0\r\nAUTORETRYTXAFTERBUSOFF=0\r\nRESETBUSOFFTIMEOUT=10\r\n"
            "TCP_SERVER_ADDR=0.0.0.0\r\nTCP_SERVER_PORT=80\r\nCLIENT_GROUT_ID=ZEL\r\nCLIENT_ID=PC_0000\r\n"
            "CLIENT_INTERFACE_ID=0\r\nCLIENT_DEVICE_TYPE=ZEL_CAN_DLL\r\nCLIENT_DEVICE_PROGRAM=zeltcp_dll\r\n"
            "SELECTED_REMOTE_CLIENT_ID=\r\nSELECTED_REMOTE_CLIENT_NAME=\r\nPROXY_ENABLED=0\r\nPROXY_IP=0.0.0.0\r\n"
            "PROXY_PORT=80\r\nTCP_MODE=0\r\nNUM_HOSTS=1\r\nHOST_IP=host\r\nHOST_PORT=5\r\nNUM_UDP_HOSTS=2\r\n"
            "UDP_HOST_IP=a\r\nUDP_HOST_IP2=b\r\nUDP_LISTENING_PORT2=4100\r\nTCP_LISTEN_PORT_ENABLED=0\r\n"
            "TCP_LISTEN_PORT=0\r\nTRAVIK_USER=user\r\nTCPDIRECT_CMD_TIMEOUT=2000\r\n"
            "TRAVIK_RX_TIMEOUT=20000\r\nUDP_LISTENING_PORT=30303\r\n\r\n[zeltcp]\r\nDLL_ERROR_MESSAGES_ENABLED=1\r\n");
  T_IniParameters back;
  LoadIniParameters(zelplat::IniFile(file.FileName()), "zeltcp", 0U, back);
  ASSERT_EQ(back.c_Channels.size(), 1U);
  // The file still holds the password line erased above from the copied text, and the default
  // password comes back through the load unchanged.
  EXPECT_EQ(back.c_Channels[0].c_Password, "qbnk");
}

TEST(IniParameters, EveryFieldComesBackFromTheFile) {
  TempDir dir;
  T_IniParameters p;
  p.q_ErrorBoxesEnabled = false;
  p.c_Channels.resize(1);
  T_IniParameterSet &c = p.c_Channels[0];
  c.q_AutoResetOnBusOff = true;
  c.q_AutoRetryTxAfterBusOff = true;
  c.u16_ResetBusOffTimeout = 11U;
  c.c_IDRanges = {T_MessageRange{1U, 2U, 1U}, T_MessageRange{3U, 4U, 2U}};
  c.q_LocalMessageFilters = false;
  c.q_RemoteMessageFilters = true;
  c.c_ServerAddress = "server";
  c.u16_ServerPort = 81U;
  c.c_GroupID = "group";
  c.c_InterfaceID = "if";
  c.c_DeviceType = "type";
  c.c_ClientProgram = "program";
  c.c_SelectedRemoteClientID = "remote id";
  c.c_SelectedRemoteClientName = "remote name";
  c.q_ProxyEnabled = true;
  c.c_ProxyAddress = "proxy";
  c.u16_ProxyPort = 82U;
  c.u16_Mode = 1U;
  c.c_TcpHosts = {T_Host{"h1", 1U}, T_Host{"h2", 2U}};
  c.c_UdpHosts = {T_Host{"u1", 83U}, T_Host{"u2", 3U}};
  c.q_ListenPortEnabled = true;
  c.u16_ListenPort = 84U;
  c.c_User = "who";
  c.c_Password = "secret";
  c.u32_CommandTimeoutMs = 85U;
  c.u32_GatewayRxTimeoutMs = 86U;
  // This has to equal the first UDP host's port, because only one key stores both, and the
  // comparison below would otherwise fail.
  c.u16_UdpListeningPort = 83U;  // the first UDP host's port as well
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  ASSERT_TRUE(SaveIniParameters(file, "zeltcp", p));
  T_IniParameters back;
  LoadIniParameters(zelplat::IniFile(file.FileName()), "zeltcp", 0U, back);
  ASSERT_EQ(back.c_Channels.size(), 1U);
  EXPECT_FALSE(back.q_ErrorBoxesEnabled);
  // The load always derives the client ID from its number, so the expected set copies it before
  // the whole-set comparison.
  c.c_ClientID = back.c_Channels[0].c_ClientID;  // never taken from the file
  EXPECT_TRUE(back.c_Channels[0] == c);
}

TEST(IniParameters, KeysBeforeAFailingOneAreWritten) {
  TempDir dir;
  T_IniParameters p;
  p.c_Channels.resize(1);
  p.c_Channels[0].u16_ListenPort = 4321U;
  p.c_Channels[0].c_User = "two\nlines";
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  // The newline in the user name makes the save fail and return false.
  EXPECT_FALSE(SaveIniParameters(file, "zeltcp", p));
  const zelplat::IniFile written(file.FileName());
  // Keys written before the failing one, such as TCP_LISTEN_PORT, stay in the file. TRAVIK_USER
  // itself is not written, and neither is TRAVIK_PSWD.
  EXPECT_EQ(written.ReadString("CHANNEL_0", "TCP_LISTEN_PORT", ""), "4321");
  EXPECT_EQ(written.ReadString("CHANNEL_0", "TRAVIK_USER", "none"), "none");
  EXPECT_EQ(written.ReadString("CHANNEL_0", "TRAVIK_PSWD", "none"), "none");
}

TEST(IniParameters, SaveReportsAnUnwritableFile) {
  TempDir dir;
  // A folder with the file's name makes the file impossible to write, so the save must return
  // false rather than claim success.
  std::filesystem::create_directories(dir.Path() / "zeltcp.ini");  // a folder in its place
  zelplat::IniFile file((dir.Path() / "zeltcp.ini").string());
  T_IniParameters p;
  p.c_Channels.resize(1);
  EXPECT_FALSE(SaveIniParameters(file, "zeltcp", p));
}

}  // namespace
