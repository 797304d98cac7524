// The interface setup dialog of the driver object, worked by a user without a screen: what
// the controls show, what OK and Cancel leave behind, the list handlers with their edit
// dialogs, the OK checks, the two scans (the Lumesh search against the fake device on the
// loopback) and the setup operation around the dialog (results, reopening, saving).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/Ccandlltcp.h"
#include "protocolfile/Ccandllprotocol.h"
#include "setup/DlgEditHost.h"
#include "setup/DlgEditIPAdr.h"
#include "setup/DlgEditMessageRange.h"
#include "setup/DlgInterfaceSetup.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/discovery/Fakelumeshpeer.h"
#include "tests/setup/Fakedialog.h"
#include "zeltest/ports.h"

namespace {

using dialogtest::C_FakeRunner;
using dialogtest::C_FakeUser;
using dialogtest::C_FakeView;
using F = TFInterfaceSetup;
using zeltcptest::CrLfLines;
using zeltcptest::TempDir;

// The exact caption the fake runner records for the setup dialog. It repeats the version string
// given to the driver's constructor in Attach and in the per-mode test, so a change to one needs
// the others.
const char *const hpcn_CAPTION = "CAN Setup   zeltcp.dll  DLL-Version: V1.00r2";

// Channel 0 in direct mode with everything filled, channel 1 in UDP mode.
const std::string hc_INI =
    "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=1\nDEBUG_FILE_CREATE=0\nDEBUG_FILE_MODE=1\nDEBUG_FILE_TIMESTAMP=2\n"
    "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=2\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=0\n"
    "ID_LOW2=0\nID_HIGH2=0x1FFFFFFF\nID_TYPE2=3\nLOCAL_MESSAGE_FILTERS=1\nREMOTE_MESSAGE_FILTERS=0\n"
    "NUM_HOSTS=2\nHOST_IP=10.0.0.1\nHOST_PORT=5020\nHOST_IP2=plc.local\nHOST_PORT2=6000\n"
    "NUM_UDP_HOSTS=1\nUDP_HOST_IP=10.0.0.9\nUDP_LISTENING_PORT=4000\n"
    "TCP_SERVER_ADDR=gw.example\nTCP_SERVER_PORT=8080\nCLIENT_GROUT_ID=GRP\nCLIENT_INTERFACE_ID=3\n"
    "PROXY_ENABLED=0\nPROXY_IP=10.0.0.254\nPROXY_PORT=3128\nTRAVIK_USER=alice\nTRAVIK_PSWD=s3cret\n"
    "SELECTED_REMOTE_CLIENT_ID=old\nSELECTED_REMOTE_CLIENT_NAME=Old device\n"
    "TCP_LISTEN_PORT_ENABLED=0\nTCP_LISTEN_PORT=45000\nAUTORESETONBUSOFF=1\nRESETBUSOFFTIMEOUT=77\n"
    "TCPDIRECT_CMD_TIMEOUT=1234\nTRAVIK_RX_TIMEOUT=4321\n"
    "[CHANNEL_1]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=0\nUDP_LISTENING_PORT=4100\n";

// Every field of a parameter set, one per line, for comparisons; the password only as a hash.
std::string Describe(const T_IniParameterSet &orc_Set) {
  // Bools go to the stream without std::boolalpha, so flags print as 0 or 1. Two sets are equal
  // for these tests when their texts match.
  std::ostringstream c_Out;
  c_Out << "bus-off " << orc_Set.q_AutoResetOnBusOff << orc_Set.q_AutoRetryTxAfterBusOff << ' '
        << orc_Set.u16_ResetBusOffTimeout << "\nranges";
  for (const T_MessageRange &rt_Range : orc_Set.c_IDRanges) {
    // u8_Type is cast to int so it prints as a number and not as a character; a 29-bit range
    // loaded with type 3 prints as "/3".
    c_Out << ' ' << rt_Range.u32_Low << '-' << rt_Range.u32_High << '/' << int(rt_Range.u8_Type);
  }
  c_Out << "\nfilters " << orc_Set.q_LocalMessageFilters << orc_Set.q_RemoteMessageFilters << "\nserver "
        << orc_Set.c_ServerAddress << ':' << orc_Set.u16_ServerPort << "\nclient " << orc_Set.c_GroupID << ','
        << orc_Set.c_ClientID << ',' << orc_Set.c_InterfaceID << ',' << orc_Set.c_DeviceType << ','
        << orc_Set.c_ClientProgram << "\nselected " << orc_Set.c_SelectedRemoteClientID << ','
        << orc_Set.c_SelectedRemoteClientName << "\nproxy " << orc_Set.q_ProxyEnabled << ' ' << orc_Set.c_ProxyAddress
        << ':' << orc_Set.u16_ProxyPort << "\nmode " << orc_Set.u16_Mode << "\nhosts";
  // TCP hosts print as host:port in list order, so a reordered list counts as a change.
  for (const T_Host &rc_Host : orc_Set.c_TcpHosts) {
    c_Out << ' ' << rc_Host.c_Host << ':' << rc_Host.u16_Port;
  }
  c_Out << "\nudp hosts";
  for (const T_Host &rc_Host : orc_Set.c_UdpHosts) {
    c_Out << ' ' << rc_Host.c_Host << ':' << rc_Host.u16_Port;
  }
  // Only the std::hash of the password goes into the text. A failing comparison then never prints
  // the password itself, but a changed password still changes the text.
  c_Out << "\nlisten " << orc_Set.q_ListenPortEnabled << ' ' << orc_Set.u16_ListenPort << "\nlogin " << orc_Set.c_User
        << ", password hash " << std::hash<std::string>{}(orc_Set.c_Password) << "\ntimeouts "
        << orc_Set.u32_CommandTimeoutMs << ',' << orc_Set.u32_GatewayRxTimeoutMs << "\nudp port "
        << orc_Set.u16_UdpListeningPort << '\n';
  return c_Out.str();
}

// The network of the tests: the Lumesh search goes to the fake device on the loopback (the
// gateway scan runs against the fake gateway in the gateway tests).
class C_TestNetwork : public C_SetupNetwork {
 public:
  // Two local addresses that are fixed for every test. The memo of the first test expects both,
  // after its "Listening on all IPs" line and joined by CR LF.
  std::vector<std::string> GetLocalAddresses() override { return {"127.0.0.1", "192.0.2.7"}; }
  // Order of one search: mc_During runs first, while the dialog still shows its busy state. Then
  // one of three searches runs, the count it reports is stored, and mc_After runs last.
  int32_t SearchLumesh(C_Lumesh &orc_Lumesh, int32_t &ors32_Count) override {
    if (mc_During) {
      mc_During();
    }
    int32_t s32_Result = hs32_ERR_NO_ANSWER;
    // mq_System takes the base class's search, mc_Search a test's own search. Otherwise the search
    // runs on the picked port, which is the default for the Lumesh tests.
    if (mq_System) {
      s32_Result = C_SetupNetwork::SearchLumesh(orc_Lumesh, ors32_Count);
    } else if (mc_Search) {
      s32_Result = mc_Search(orc_Lumesh, ors32_Count);
    } else {
      // The search listens on mu16_SearchPort and sends straight to the fake device's port on the
      // loopback. mc_Repick lets the helper move both to fresh ports when the picked search port
      // is taken in the meantime.
      s32_Result = lumeshtest::SearchOnPickedPort(
          orc_Lumesh, mu16_SearchPort,
          [&](const std::uint16_t ou16_Port) {
            return orc_Lumesh.Search(ou16_Port, ms32_TimeoutMs, &ors32_Count, {"127.0.0.1"},
                                     zelplat::Endpoint{0x7F000001U, mu16_DevicePort});
          },
          mc_Repick);
    }
    // Stored after the search returns, so a script can check the count once the scan click is
    // done; the flood test compares it with the answer cap.
    ms32_Count = ors32_Count;
    if (mc_After) {
      mc_After();
    }
    return s32_Result;
  }

  // Both ports stay 0 until StartDevice or a test sets them.
  std::uint16_t mu16_SearchPort = 0U;
  std::uint16_t mu16_DevicePort = 0U;
  // The quiet time that ends the search: long enough for a loaded machine to deliver every
  // answer of the device, which answers at once.
  int32_t ms32_TimeoutMs = 2000;
  // -1 means no search has run yet.
  int32_t ms32_Count = -1;          // the answers the last search reported
  bool mq_System = false;           // the dialog's own search instead (port 5588, the system's addresses)
  std::function<void()> mc_Repick;  // a picked search port taken meanwhile: moves the search to a new one
  std::function<int32_t(C_Lumesh &, int32_t &)> mc_Search;  // in place of the search on the picked port
  std::function<void()> mc_During;
  std::function<void()> mc_After;
};

class SetupDialogTest : public ::testing::Test {
 protected:
  // The INI goes into the test's own temporary directory before ProcessAttach, so the driver
  // starts from exactly this text. Tests that need other channels pass a longer text.
  void Attach(const std::string &orc_Ini = hc_INI) {
    mc_Dir.Write("zeltcp.ini", orc_Ini);
    mpc_Driver = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(mpc_Driver->ProcessAttach(nullptr), 0);
    // From here on every dialog the driver opens goes to the fake runner, and every local-address
    // query and Lumesh search goes to mc_Network.
    mpc_Driver->SetSetupDialog(mc_Runner, mc_Network);
  }
  void TearDown() override {
    // The driver is detached before the runner is checked. AllScriptsRun then fails the test when
    // a script was queued for a dialog that never opened.
    Detach();
    EXPECT_TRUE(mc_Runner.AllScriptsRun());
  }
  // Unloads the driver; its protocol file can be read then (Windows shares it with nobody).
  void Detach() {
    if (mpc_Driver) {
      // Detach can run twice, from a test and from TearDown; the reset makes the second call a
      // no-op.
      mpc_Driver->ProcessDetach(false);
      mpc_Driver.reset();
    }
  }
  // Runs the setup of a channel with the user's script for the setup dialog and, in the
  // order they open, for the edit dialogs opened from it.
  int32_t Setup(const uint8_t ou8_Channel, C_FakeRunner::PR_Script oc_Script,
                std::vector<C_FakeRunner::PR_Script> oc_EditDialogs = {}) {
    // The runner takes the scripts in the order dialogs open: the setup dialog first, then each
    // edit dialog opened from it. A script given for an edit dialog that never opens is caught by
    // TearDown.
    mc_Runner.Then(std::move(oc_Script));
    for (C_FakeRunner::PR_Script &rc_Script : oc_EditDialogs) {
      mc_Runner.Then(std::move(rc_Script));
    }
    // The tests expect 1 after OK, 0 after Cancel or when nothing changed, and -1 for a channel
    // out of range.
    return mpc_Driver->CANext_InterfaceSetup(ou8_Channel);
  }
  // A reference into the driver's live parameters, so a check made during a script sees what the
  // dialog has written so far.
  T_IniParameterSet &Set(const uint8_t ou8_Channel = 0U) { return mpc_Driver->GetParameters().c_Channels[ou8_Channel]; }
  std::vector<std::string> Errors(const std::vector<std::string> &orc_Texts) {
    std::vector<std::string> c_Boxes;
    for (const std::string &rc_Text : orc_Texts) {
      // The box recorder records an error box as "Error|" followed by its text. This builds the
      // expected list in that form.
      c_Boxes.push_back("Error|" + rc_Text);
    }
    return c_Boxes;
  }

  // Members are destroyed in reverse order. The runner and the network are declared before
  // mpc_Driver, so they outlive the driver they were handed to.
  TempDir mc_Dir;
  looppeers::BoxRecorder mc_Boxes;
  C_FakeRunner mc_Runner;
  C_TestNetwork mc_Network;
  std::unique_ptr<C_CANDLLTcp> mpc_Driver;
};

// ---- what the dialog shows ----

TEST_F(SetupDialogTest, ShowsTheChannelsParametersAndTheSimpleView) {
  Attach();
  // The INI has no client ID, so the expected text is whatever the driver put into the set on
  // loading.
  const std::string c_ClientID = Set().c_ClientID;
  EXPECT_EQ(
      Setup(0,
            [&](C_FakeUser &orc_User) {
              C_FakeView &rc_V = orc_User.View();
              EXPECT_EQ(orc_User.Caption(), hpcn_CAPTION);
              EXPECT_EQ(rc_V.GetText(F::GroupBox5), "Setup of communication channel 0");
              EXPECT_EQ(rc_V.GetText(F::EdtServerUrl), "gw.example");
              EXPECT_EQ(rc_V.GetText(F::EdtServerPort), "8080");
              EXPECT_EQ(rc_V.GetText(F::EdtGroupId), "GRP");
              EXPECT_EQ(rc_V.GetText(F::EdtClientId), c_ClientID);
              EXPECT_EQ(rc_V.GetText(F::EdtInterfaceId), "3");
              EXPECT_EQ(rc_V.GetText(F::EdtDeviceType), "ZEL_CAN_DLL");
              EXPECT_EQ(rc_V.GetText(F::EdtClientProgram), "zeltcp_dll");
              EXPECT_EQ(rc_V.GetText(F::EdtProxyIp), "10.0.0.254");
              EXPECT_EQ(rc_V.GetText(F::EdtProxyPort), "3128");
              EXPECT_EQ(rc_V.GetText(F::EdtTravikUsername), "alice");
              // The password field holds the plain text; only its control kind, checked next,
              // hides it.
              EXPECT_EQ(rc_V.GetText(F::EdtTravikPassword), "s3cret");
              EXPECT_EQ(rc_V.Get(F::EdtTravikPassword).t_Def.e_Kind, e_ControlKind::ePASSWORD);
              EXPECT_EQ(rc_V.GetText(F::EdtListenPort), "45000");
              EXPECT_EQ(rc_V.GetText(F::EdtUdpListeningPort), "4000");
              EXPECT_FALSE(rc_V.GetChecked(F::CheckUseProxy));
              EXPECT_FALSE(rc_V.GetChecked(F::CheckBoxCreateListeningSocket));
              EXPECT_TRUE(rc_V.GetChecked(F::CheckBoxRxFiltersLocal));
              EXPECT_FALSE(rc_V.GetChecked(F::CheckBoxRxFiltersRemote));
              EXPECT_TRUE(rc_V.GetChecked(F::CBErrorMessagesEnabled));
              // Each range shows as eight-digit hex low and high with its width. Type 0 shows as
              // 11Bit, and type 3 from the INI as 29Bit.
              EXPECT_EQ(rc_V.Lines(F::LBRXIDs),
                        (std::vector<std::string>{"0x00000100 / 0x000001FF 11Bit", "0x00000000 / 0x1FFFFFFF 29Bit"}));
              // TCP hosts show as host::port, in INI order.
              EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect),
                        (std::vector<std::string>{"10.0.0.1::5020", "plc.local::6000"}));
              // UDP hosts show without a port, unlike the TCP list.
              EXPECT_EQ(rc_V.Lines(F::ListBoxUdpHostsToConn), std::vector<std::string>{"10.0.0.9"});
              EXPECT_EQ(rc_V.GetItemCount(F::ListViewDevices), 0);
              EXPECT_TRUE(rc_V.Nodes(F::TreeViewLumeshDevices).empty());
              EXPECT_EQ(rc_V.GetText(F::MemoIpList), "Listening on all IPs:\r\n127.0.0.1\r\n192.0.2.7");
              // The protocol-file settings of the driver section.
              EXPECT_FALSE(rc_V.GetChecked(F::CBCreateProtocol));
              // The combo index equals the INI value: DEBUG_FILE_MODE=1 selects index 1 and
              // DEBUG_FILE_TIMESTAMP=2 selects index 2. The OK test shows the same mapping on
              // saving.
              EXPECT_EQ(rc_V.Lines(F::CBProtocolType).size(), 7U);
              EXPECT_EQ(rc_V.GetSelection(F::CBProtocolType), 1);
              EXPECT_EQ(rc_V.Lines(F::CBTSFormat).size(), 3U);
              EXPECT_EQ(rc_V.GetSelection(F::CBTSFormat), 2);
              // Hints.
              EXPECT_EQ(rc_V.Get(F::CheckBoxRxFiltersLocal).c_Hint,
                        "Filters are applied to recived messages on this machine");
              EXPECT_EQ(rc_V.Get(F::CheckBoxRxFiltersRemote).c_Hint,
                        "Filter settings are sent to the remote machine and apply there.\n"
                        "This prevents from sending messages that do not pass the filter.\n"
                        "Can be used to reduce data traffic, but remote machine must\nsupport this feature.");
              EXPECT_EQ(rc_V.HintPause(), 60000);
              // The simple view.
              EXPECT_FALSE(rc_V.Shown(F::ListViewLumeshProperties));
              EXPECT_FALSE(rc_V.Shown(F::GroupBoxTCPDirect));
              EXPECT_FALSE(rc_V.Shown(F::ListBoxHostsToConnect));
              // Width 270 belongs to the simple view; the advanced view widens the group to 485.
              EXPECT_EQ(rc_V.Get(F::GroupBoxLumesh).s32_Width, 270);
              EXPECT_EQ(rc_V.GetText(F::BtnTcpDirectAdvanced), "Advanced options >>>");
              // Fields shown but never editable.
              for (const int32_t s32_Id : {F::EdtClientId, F::EdtInterfaceId, F::EdtDeviceType, F::EdtClientProgram}) {
                EXPECT_FALSE(rc_V.Enabled(s32_Id)) << s32_Id;
              }
              // BitBtn2 is Cancel, so Setup returns 0.
              orc_User.Click(F::BitBtn2);
            }),
      0);
  // Only the setup dialog opened; no edit dialog or other window appeared.
  EXPECT_EQ(mc_Runner.Shown(), std::vector<std::string>{hpcn_CAPTION});
}

TEST_F(SetupDialogTest, EachModeEnablesItsControlsAndShowsItsPage) {
  // Controls of each mode (a few of each group of the Part) and the page of the mode.
  const std::vector<int32_t> c_Direct = {F::GroupBoxTCPDirect,     F::CheckBoxCreateListeningSocket,
                                         F::BtnHostToConnAdd,      F::ListBoxHostsToConnect,
                                         F::LabelHostsToConnect,   F::BtnLumeshScan,
                                         F::TreeViewLumeshDevices, F::BtnTcpDirectAdvanced};
  const std::vector<int32_t> c_Travik = {F::GroupBoxTravikSetup, F::LabelServerUrl, F::EdtServerUrl,
                                         F::EdtServerPort,       F::CheckUseProxy,  F::BtnGetDevicesTravik,
                                         F::ListViewDevices,     F::EdtGroupId,     F::EdtTravikUsername,
                                         F::EdtTravikPassword};
  const std::vector<int32_t> c_Udp = {F::GroupBoxUdpSettings,  F::EdtUdpListeningPort,   F::LabelUdpListeningPort,
                                      F::GroupBoxUdpHosts,     F::ListBoxUdpHostsToConn, F::BtnUdpHostsToConnAdd,
                                      F::BtnUdpHostsToConnEdt, F::BtnUdpHostsToConnDel};
  const std::vector<int32_t> c_Proxy = {F::EdtProxyIp, F::EdtProxyPort, F::GroupBoxProxySettings, F::LabelProxyIp,
                                        F::LabelProxyPort};
  // Each case gives an INI mode and proxy flag, the radio button that must be checked, and the
  // page that must show. Mode 5 is outside the three known modes and opens as UDP.
  struct {
    const char *pcn_Mode;
    const char *pcn_Proxy;
    int32_t s32_Radio;
    int32_t s32_Page;
  } const at_Cases[] = {
      {"0", "0", F::RadioBtnTCPDirect, F::TSTCPDirect},       {"1", "0", F::RadioBtnTCPviaTravik, F::TSTravikServer},
      {"1", "1", F::RadioBtnTCPviaTravik, F::TSTravikServer}, {"2", "1", F::RadioButtonUDP, F::TSUdpConnection},
      {"5", "0", F::RadioButtonUDP, F::TSUdpConnection},  // any other mode shows as UDP
  };
  // Exactly the given radio button is checked. Each mode's controls are enabled only in that mode,
  // and the proxy fields follow oq_Proxy alone.
  auto c_Expect = [&](C_FakeView &orc_V, const int32_t os32_Radio, const bool oq_Proxy) {
    for (const int32_t s32_Radio : {F::RadioBtnTCPDirect, F::RadioBtnTCPviaTravik, F::RadioButtonUDP}) {
      EXPECT_EQ(orc_V.GetChecked(s32_Radio), s32_Radio == os32_Radio) << s32_Radio;
    }
    for (const int32_t s32_Id : c_Direct)
      EXPECT_EQ(orc_V.Enabled(s32_Id), os32_Radio == F::RadioBtnTCPDirect) << s32_Id;
    for (const int32_t s32_Id : c_Travik)
      EXPECT_EQ(orc_V.Enabled(s32_Id), os32_Radio == F::RadioBtnTCPviaTravik) << s32_Id;
    for (const int32_t s32_Id : c_Udp) EXPECT_EQ(orc_V.Enabled(s32_Id), os32_Radio == F::RadioButtonUDP) << s32_Id;
    for (const int32_t s32_Id : c_Proxy) EXPECT_EQ(orc_V.Enabled(s32_Id), oq_Proxy) << s32_Id;
  };
  for (const auto &rt_Case : at_Cases) {
    SCOPED_TRACE(std::string("mode ") + rt_Case.pcn_Mode + " proxy " + rt_Case.pcn_Proxy);
    // Every case has its own directory, driver and runner, so the INI can differ per case without
    // touching the fixture's driver. It still uses the fixture's network.
    TempDir c_Dir;
    c_Dir.Write("zeltcp.ini", std::string("[CHANNEL_0]\nTCP_MODE=") + rt_Case.pcn_Mode +
                                  "\nPROXY_ENABLED=" + rt_Case.pcn_Proxy + "\nNUM_UDP_HOSTS=1\n");
    C_CANDLLTcp c_Driver("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(c_Driver.ProcessAttach(nullptr), 0);
    C_FakeRunner c_Runner;
    c_Driver.SetSetupDialog(c_Runner, mc_Network);
    c_Runner.Then([&](C_FakeUser &orc_User) {
      C_FakeView &rc_V = orc_User.View();
      EXPECT_EQ(rc_V.Page(), rt_Case.s32_Page);
      // On opening the proxy fields follow their check box whatever the mode.
      c_Expect(rc_V, rt_Case.s32_Radio, rt_Case.pcn_Proxy[0] == '1');
      // Each radio button switches the modes over; the gateway keeps the proxy rule, the
      // direct mode the listening-socket rule.
      orc_User.Click(F::RadioBtnTCPDirect);
      EXPECT_EQ(rc_V.Page(), F::TSTCPDirect);
      // Outside the gateway mode the proxy fields are disabled whatever their check box shows.
      c_Expect(rc_V, F::RadioBtnTCPDirect, false);
      // The listening-port field stays disabled until its check box is ticked.
      EXPECT_FALSE(rc_V.Enabled(F::EdtListenPort));
      EXPECT_FALSE(rc_V.Enabled(F::LabelListenPort));
      orc_User.Click(F::RadioBtnTCPviaTravik);
      EXPECT_EQ(rc_V.Page(), F::TSTravikServer);
      // Back in the gateway mode the proxy fields again follow their check box, which still holds
      // the INI value.
      c_Expect(rc_V, F::RadioBtnTCPviaTravik, rt_Case.pcn_Proxy[0] == '1');
      orc_User.Click(F::CheckUseProxy);
      // The click toggled the check box, so the fields now take the opposite state.
      c_Expect(rc_V, F::RadioBtnTCPviaTravik, rt_Case.pcn_Proxy[0] != '1');
      orc_User.Click(F::RadioButtonUDP);
      EXPECT_EQ(rc_V.Page(), F::TSUdpConnection);
      c_Expect(rc_V, F::RadioButtonUDP, false);
      orc_User.Click(F::RadioBtnTCPDirect);
      // The advanced view is opened before the listening-socket check box is used, as in every
      // test that ticks it.
      orc_User.Click(F::BtnTcpDirectAdvanced);
      orc_User.Click(F::CheckBoxCreateListeningSocket);
      EXPECT_TRUE(rc_V.Enabled(F::EdtListenPort));
      EXPECT_TRUE(rc_V.Enabled(F::LabelListenPort));
      orc_User.Click(F::BitBtn2);
    });
    EXPECT_EQ(c_Driver.CANext_InterfaceSetup(0), 0);
    // Detached while the case's directory still exists; c_Dir is destroyed at the end of the loop
    // body.
    c_Driver.ProcessDetach(false);
  }
}

// ---- OK and Cancel ----

TEST_F(SetupDialogTest, OkTakesEveryFieldAndSavesAClosedChannel) {
  Attach();
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    // Values are typed on the pages of all three modes before the direct mode is
                    // chosen; OK takes every field, not only those of the final mode.
                    orc_User.Click(F::RadioButtonUDP);
                    orc_User.Type(F::EdtUdpListeningPort, "0x1234");
                    orc_User.Click(F::RadioBtnTCPviaTravik);
                    orc_User.Type(F::EdtServerUrl, "gateway.test");
                    orc_User.Type(F::EdtServerPort, "70000");  // the low 16 bits: 4464
                    orc_User.Type(F::EdtGroupId, "G2");
                    orc_User.Type(F::EdtTravikUsername, "bob");
                    orc_User.Type(F::EdtTravikPassword, "n3w pass");
                    orc_User.Click(F::CheckUseProxy);
                    orc_User.Type(F::EdtProxyIp, "10.9.9.9");
                    orc_User.Type(F::EdtProxyPort, "8888");
                    orc_User.Click(F::RadioBtnTCPDirect);
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.Click(F::CheckBoxCreateListeningSocket);
                    orc_User.Type(F::EdtListenPort, "46000");
                    orc_User.Page(F::TSCommonOptions);
                    orc_User.Click(F::CheckBoxRxFiltersLocal);
                    orc_User.Click(F::CheckBoxRxFiltersRemote);
                    orc_User.Click(F::CBErrorMessagesEnabled);
                    orc_User.Click(F::CBCreateProtocol);
                    orc_User.Select(F::CBProtocolType, 4);
                    orc_User.Select(F::CBTSFormat, 0);
                    orc_User.Click(F::BitBtn1);
                    // After OK the dialog's result reads OK inside the script, and the setup call
                    // returns 1.
                    EXPECT_EQ(orc_User.Result(), hs32_RESULT_OK);
                  }),
            1);
  const T_IniParameterSet &rc_Set = Set();
  EXPECT_EQ(rc_Set.u16_Mode, hu16_MODE_TCP_DIRECT);
  EXPECT_EQ(rc_Set.c_ServerAddress, "gateway.test");
  // 70000 does not fit in 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(rc_Set.u16_ServerPort, 4464U);
  EXPECT_EQ(rc_Set.c_GroupID, "G2");
  EXPECT_EQ(rc_Set.c_User, "bob");
  EXPECT_EQ(rc_Set.c_Password, "n3w pass");
  EXPECT_TRUE(rc_Set.q_ProxyEnabled);
  EXPECT_EQ(rc_Set.c_ProxyAddress, "10.9.9.9");
  EXPECT_EQ(rc_Set.u16_ProxyPort, 8888U);
  EXPECT_TRUE(rc_Set.q_ListenPortEnabled);
  EXPECT_EQ(rc_Set.u16_ListenPort, 46000U);
  // The field accepts hex: 0x1234 is 4660, which the INI check below expects as
  // UDP_LISTENING_PORT=4660.
  EXPECT_EQ(rc_Set.u16_UdpListeningPort, 0x1234U);
  EXPECT_FALSE(rc_Set.q_LocalMessageFilters);
  EXPECT_TRUE(rc_Set.q_RemoteMessageFilters);
  // Outside the gateway mode the selected remote device stays; fields not shown keep theirs.
  EXPECT_EQ(rc_Set.c_SelectedRemoteClientID, "old");
  EXPECT_TRUE(rc_Set.q_AutoResetOnBusOff);
  EXPECT_EQ(rc_Set.u16_ResetBusOffTimeout, 77U);
  EXPECT_EQ(rc_Set.u32_CommandTimeoutMs, 1234U);
  EXPECT_EQ(rc_Set.u32_GatewayRxTimeoutMs, 4321U);
  // Turning error messages off reaches both the stored flag and the live error reporter.
  EXPECT_FALSE(mpc_Driver->GetParameters().q_ErrorBoxesEnabled);
  EXPECT_FALSE(mpc_Driver->GetErrorReporter()->GetEnabled());

  // Saved at once: the next load reads what the dialog set, the writer's keys with it.
  const std::string c_Ini = mc_Dir.Read("zeltcp.ini");
  // DEBUG_FILE_MODE=4 and DEBUG_FILE_TIMESTAMP=0 are the combo indices selected in the script,
  // written as they are.
  for (const char *const pcn_Line :
       {"TCP_SERVER_ADDR=gateway.test", "TCP_SERVER_PORT=4464", "TRAVIK_USER=bob", "PROXY_ENABLED=1",
        "TCP_LISTEN_PORT_ENABLED=1", "TCP_LISTEN_PORT=46000", "UDP_LISTENING_PORT=4660", "REMOTE_MESSAGE_FILTERS=1",
        "DLL_ERROR_MESSAGES_ENABLED=0", "DEBUG_FILE_CREATE=1", "DEBUG_FILE_MODE=4", "DEBUG_FILE_TIMESTAMP=0"}) {
    EXPECT_NE(c_Ini.find(pcn_Line), std::string::npos) << pcn_Line << "\n" << c_Ini;
  }
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
  // The protocol file is switched on anew: created empty, without a header, and then the
  // setup call's line; the new kind waits for the next load.
  Detach();
  const std::vector<std::string> c_Lines = CrLfLines(mc_Dir.Read("zeltcp.txt"));
  // Only three lines are written: the timestamp-format line, the setup call, and the detach.
  ASSERT_EQ(c_Lines.size(), 3U);
  EXPECT_NE(c_Lines[0].find("Timestamp format changed to: Calendar time absolute"), std::string::npos);
  EXPECT_NE(c_Lines[1].find("CANext_InterfaceSetup[CH0]; OK; CHG: YES"), std::string::npos);
  EXPECT_NE(c_Lines[2].find("DLL_PROCESS_DETACH"), std::string::npos);
  // The password typed in the dialog never reaches the protocol file.
  EXPECT_EQ(mc_Dir.Read("zeltcp.txt").find("n3w pass"), std::string::npos);
}

TEST_F(SetupDialogTest, CancelAfterListEditsLeavesNoTrace) {
  // A third channel with only a mode is added for the cancelled setup of channel 2 at the end.
  Attach(hc_INI + "[CHANNEL_2]\nTCP_MODE=0\n");
  const std::string c_Before = Describe(Set());
  const std::string c_Other = Describe(Set(1));
  const std::string c_File = mc_Dir.Read("zeltcp.ini");
  // One OK click for each of the three edit dialogs the script opens, in order: the message range,
  // the TCP host and the UDP address.
  const auto c_Confirm = [](C_FakeUser &orc_User) { orc_User.Click(hs32_ID_OK); };
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    orc_User.Page(F::TSCommonOptions);
                    orc_User.Click(F::BAll);
                    orc_User.Click(F::BAdd);
                    orc_User.Select(F::LBRXIDs, 0);
                    orc_User.Click(F::BDelete);
                    orc_User.Click(F::CBErrorMessagesEnabled);
                    orc_User.Click(F::CBCreateProtocol);
                    orc_User.Select(F::CBTSFormat, 0);
                    orc_User.Click(F::RadioBtnTCPDirect);
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.Select(F::ListBoxHostsToConnect, 1);
                    orc_User.Click(F::BtnHostToConnDelete);
                    orc_User.Click(F::BtnHostToConnAdd);
                    orc_User.Click(F::RadioButtonUDP);
                    orc_User.Click(F::BtnUdpHostsToConnAdd);
                    orc_User.Type(F::EdtUdpListeningPort, "1");
                    orc_User.Click(F::BitBtn2);
                  },
                  {c_Confirm, c_Confirm, c_Confirm}),
            0);
  // The edit dialogs did open and were confirmed. Their results still vanish when the setup dialog
  // is cancelled.
  EXPECT_EQ(mc_Runner.Shown(), (std::vector<std::string>{hpcn_CAPTION, "Edit message range", "Enter host parameters",
                                                         "Enter IP Address"}));
  EXPECT_EQ(Describe(Set()), c_Before);
  EXPECT_EQ(Describe(Set(1)), c_Other);
  EXPECT_TRUE(mpc_Driver->GetParameters().q_ErrorBoxesEnabled);
  // The INI is byte for byte unchanged, and no protocol file appears although its check box was
  // ticked.
  EXPECT_EQ(mc_Dir.Read("zeltcp.ini"), c_File);
  EXPECT_FALSE(std::filesystem::exists(mc_Dir.Path() / "zeltcp.txt"));
  // A cancelled setup of another channel leaves the first one alone too.
  EXPECT_EQ(Setup(2, [](C_FakeUser &orc_User) { orc_User.Click(F::BitBtn2); }), 0);
  EXPECT_EQ(Describe(Set()), c_Before);
}

TEST_F(SetupDialogTest, OkChecksKeepTheDialogOpen) {
  Attach(hc_INI + "[CHANNEL_2]\nTCP_MODE=0\n");
  struct {
    const char *pcn_What;
    std::function<void(C_FakeUser &)> c_Do;
    const char *pcn_Box;
  } const at_Cases[] = {
      {"gateway mode without a scan", [](C_FakeUser &orc_U) { orc_U.Click(F::RadioBtnTCPviaTravik); },
       "Travik mode: Select a \"Device to Connect to\"!"},
      {"direct mode without hosts or listening socket",
       [](C_FakeUser &orc_U) {
         // Both INI hosts are removed. The second delete selects index 0 again because the list
         // moved up, and the listening socket is still off.
         orc_U.Click(F::BtnTcpDirectAdvanced);
         orc_U.Select(F::ListBoxHostsToConnect, 0);
         orc_U.Click(F::BtnHostToConnDelete);
         orc_U.Select(F::ListBoxHostsToConnect, 0);
         orc_U.Click(F::BtnHostToConnDelete);
       },
       "TCP direct mode: Select a host to connect or enbale the listening socket!"},
      {"UDP mode without hosts",
       [](C_FakeUser &orc_U) {
         orc_U.Click(F::RadioButtonUDP);
         orc_U.Select(F::ListBoxUdpHostsToConn, 0);
         orc_U.Click(F::BtnUdpHostsToConnDel);
       },
       "UDP Connection mode: Select a host to connect!"},
      {"server port no number",
       [](C_FakeUser &orc_U) {
         orc_U.Click(F::RadioBtnTCPviaTravik);
         orc_U.Type(F::EdtServerPort, "80a");
         orc_U.Click(F::RadioBtnTCPDirect);
       },
       "Server port must be numeric !"},
      {"proxy port no number",
       [](C_FakeUser &orc_U) {
         orc_U.Click(F::RadioBtnTCPviaTravik);
         orc_U.Click(F::CheckUseProxy);
         // An empty proxy port counts as not numeric.
         orc_U.Type(F::EdtProxyPort, "");
         orc_U.Click(F::RadioBtnTCPDirect);
       },
       "Proxy port must be numeric !"},
      {"listening port no number",
       [](C_FakeUser &orc_U) {
         orc_U.Click(F::BtnTcpDirectAdvanced);
         orc_U.Click(F::CheckBoxCreateListeningSocket);
         // A blank inside the number makes it not numeric.
         orc_U.Type(F::EdtListenPort, "4 5");
       },
       "Listening port must be numeric !"},
      {"UDP port no number",
       [](C_FakeUser &orc_U) {
         orc_U.Click(F::RadioButtonUDP);
         orc_U.Type(F::EdtUdpListeningPort, "x");
       },
       "UDP port must be numeric !"},
  };
  for (const auto &rt_Case : at_Cases) {
    SCOPED_TRACE(rt_Case.pcn_What);
    const std::string c_Before = Describe(Set());
    // Boxes pile up over the loop, so only the boxes after this count belong to the case.
    const std::size_t un_Boxes = mc_Boxes.Boxes().size();
    EXPECT_EQ(Setup(0,
                    [&](C_FakeUser &orc_User) {
                      rt_Case.c_Do(orc_User);
                      // A failing check leaves the result at none and the dialog open. Cancel then
                      // closes it, and the set must be unchanged.
                      orc_User.Click(F::BitBtn1);
                      EXPECT_EQ(orc_User.Result(), hs32_RESULT_NONE);
                      orc_User.Click(F::BitBtn2);
                    }),
              0);
    const std::vector<std::string> c_All = mc_Boxes.Boxes();
    EXPECT_EQ(std::vector<std::string>(c_All.begin() + static_cast<std::ptrdiff_t>(un_Boxes), c_All.end()),
              Errors({rt_Case.pcn_Box}));
    EXPECT_EQ(Describe(Set()), c_Before);
  }
  // A listening socket alone is enough for the direct mode.
  EXPECT_EQ(Setup(2,
                  [](C_FakeUser &orc_User) {
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.Click(F::CheckBoxCreateListeningSocket);
                    orc_User.Click(F::BitBtn1);
                  }),
            1);
  EXPECT_TRUE(Set(2).q_ListenPortEnabled);
}

// ---- the lists ----

TEST_F(SetupDialogTest, RangeListReceiveAllAddEditDelete) {
  Attach();
  // Scripts are taken in opening order: BAdd, BEdit, then the second BAdd, which is cancelled.
  const auto c_Add = [](C_FakeUser &orc_User) {  // BAdd: preset 0 to 0x7FF, 11 bits
    EXPECT_EQ(orc_User.View().GetText(TDlgMessageRange::EIDLow), "0x00000000");
    EXPECT_EQ(orc_User.View().GetText(TDlgMessageRange::EIDHigh), "0x000007FF");
    EXPECT_FALSE(orc_User.View().GetChecked(TDlgMessageRange::CheckBoxExtId));
    orc_User.Type(TDlgMessageRange::EIDLow, "0x300");
    orc_User.Type(TDlgMessageRange::EIDHigh, "0x3FF");
    orc_User.Click(TDlgMessageRange::BitBtn1);
  };
  const auto c_Edit = [](C_FakeUser &orc_User) {  // BEdit of the second line: preset with it
    EXPECT_EQ(orc_User.View().GetText(TDlgMessageRange::EIDLow), "0x00000000");
    EXPECT_EQ(orc_User.View().GetText(TDlgMessageRange::EIDHigh), "0x1FFFFFFF");
    EXPECT_TRUE(orc_User.View().GetChecked(TDlgMessageRange::CheckBoxExtId));
    orc_User.Type(TDlgMessageRange::EIDHigh, "0x1000");
    orc_User.Click(TDlgMessageRange::BitBtn1);
  };
  const auto c_AddCancelled = [](C_FakeUser &orc_User) {
    orc_User.Type(TDlgMessageRange::EIDLow, "0x5");
    orc_User.Click(TDlgMessageRange::BitBtn2);
  };
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    C_FakeView &rc_V = orc_User.View();
                    orc_User.Page(F::TSCommonOptions);
                    // BAll replaces the list with the two receive-all ranges, 11 bits up to 0x7FF
                    // and 29 bits up to 0x1FFFFFFF.
                    orc_User.Click(F::BAll);
                    EXPECT_EQ(rc_V.Lines(F::LBRXIDs), (std::vector<std::string>{"0x00000000 / 0x000007FF 11Bit",
                                                                                "0x00000000 / 0x1FFFFFFF 29Bit"}));
                    orc_User.Click(F::BAdd);
                    orc_User.Select(F::LBRXIDs, 1);
                    orc_User.Click(F::BEdit);
                    orc_User.Click(F::BAdd);
                    // The edited line keeps its place and the new range goes to the end. The
                    // cancelled add leaves three lines.
                    EXPECT_EQ(rc_V.Lines(F::LBRXIDs), (std::vector<std::string>{"0x00000000 / 0x000007FF 11Bit",
                                                                                "0x00000000 / 0x00001000 29Bit",
                                                                                "0x00000300 / 0x000003FF 11Bit"}));
                    orc_User.Select(F::LBRXIDs, 0);
                    orc_User.Click(F::BDelete);
                    EXPECT_EQ(rc_V.Lines(F::LBRXIDs), (std::vector<std::string>{"0x00000000 / 0x00001000 29Bit",
                                                                                "0x00000300 / 0x000003FF 11Bit"}));
                    orc_User.Click(F::BitBtn1);
                  },
                  {c_Add, c_Edit, c_AddCancelled}),
            1);
  ASSERT_EQ(Set().c_IDRanges.size(), 2U);
  EXPECT_EQ(Set().c_IDRanges[0].u32_High, 0x1000U);
  // The range edited with the extended check box is stored as type 2, where the INI's range had
  // type 3; both show as 29Bit.
  EXPECT_EQ(Set().c_IDRanges[0].u8_Type, 2U);
  EXPECT_EQ(Set().c_IDRanges[1].u32_Low, 0x300U);
  EXPECT_NE(mc_Dir.Read("zeltcp.ini").find("NUM_ID_RANGES=2"), std::string::npos);
}

TEST_F(SetupDialogTest, HostListsAndTheUdpPortTakenAtAddTime) {
  Attach();
  // A new host opens with an empty name and port "0".
  const auto c_TcpAdd = [](C_FakeUser &orc_User) {  // a new host
    EXPECT_EQ(orc_User.View().GetText(TDlgEditHost::EdtIp), "");
    EXPECT_EQ(orc_User.View().GetText(TDlgEditHost::EdtPort), "0");
    orc_User.Type(TDlgEditHost::EdtIp, "new.host");
    orc_User.Type(TDlgEditHost::EdtPort, "7000");
    orc_User.Click(TDlgEditHost::BitBtn1);
  };
  const auto c_TcpEdit = [](C_FakeUser &orc_User) {  // the first host
    EXPECT_EQ(orc_User.View().GetText(TDlgEditHost::EdtIp), "10.0.0.1");
    EXPECT_EQ(orc_User.View().GetText(TDlgEditHost::EdtPort), "5020");
    orc_User.Type(TDlgEditHost::EdtPort, "5021");
    orc_User.Click(TDlgEditHost::BitBtn1);
  };
  const auto c_UdpAdd = [](C_FakeUser &orc_User) {  // while the port field shows 4000
    EXPECT_EQ(orc_User.View().GetText(TDlgEdtIpAdr::EdtIpAdr), "");
    orc_User.Type(TDlgEdtIpAdr::EdtIpAdr, "10.0.0.10");
    orc_User.Click(TDlgEdtIpAdr::BitBtnOK);
  };
  const auto c_UdpEdit = [](C_FakeUser &orc_User) {  // the first host, after the field changed
    EXPECT_EQ(orc_User.View().GetText(TDlgEdtIpAdr::EdtIpAdr), "10.0.0.9");
    orc_User.Type(TDlgEdtIpAdr::EdtIpAdr, "10.0.0.8");
    orc_User.Click(TDlgEdtIpAdr::BitBtnOK);
  };
  EXPECT_EQ(
      Setup(0,
            [&](C_FakeUser &orc_User) {
              C_FakeView &rc_V = orc_User.View();
              orc_User.Click(F::BtnTcpDirectAdvanced);
              orc_User.Click(F::BtnHostToConnAdd);
              orc_User.Select(F::ListBoxHostsToConnect, 0);
              orc_User.Click(F::BtnHostToConnEdit);
              orc_User.Select(F::ListBoxHostsToConnect, 1);
              orc_User.Click(F::BtnHostToConnDelete);
              EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect),
                        (std::vector<std::string>{"10.0.0.1::5021", "new.host::7000"}));
              orc_User.Click(F::RadioButtonUDP);
              orc_User.Click(F::BtnUdpHostsToConnAdd);
              // The port field changes after the UDP host was added.
              orc_User.Type(F::EdtUdpListeningPort, "5000");
              // The added host is already in the live set while the dialog is open, with the port
              // the field held at that moment. The Cancel test shows that Cancel removes such
              // entries again.
              EXPECT_EQ(Set().c_UdpHosts.back().u16_Port, 4000U);
              orc_User.Select(F::ListBoxUdpHostsToConn, 0);
              orc_User.Click(F::BtnUdpHostsToConnEdt);
              EXPECT_EQ(rc_V.Lines(F::ListBoxUdpHostsToConn), (std::vector<std::string>{"10.0.0.8", "10.0.0.10"}));
              orc_User.Click(F::BitBtn1);
            },
            {c_TcpAdd, c_TcpEdit, c_UdpAdd, c_UdpEdit}),
      1);
  ASSERT_EQ(Set().c_UdpHosts.size(), 2U);
  EXPECT_EQ(Set().c_UdpHosts[0].u16_Port, 5000U);  // set again from the field by its edit
  EXPECT_EQ(Set().c_UdpHosts[1].u16_Port, 4000U);  // the field's value when it was added
  ASSERT_EQ(Set().c_TcpHosts.size(), 2U);
  EXPECT_EQ(Set().c_TcpHosts[1].c_Host, "new.host");
}

TEST_F(SetupDialogTest, EditAndDeleteWithoutASelectionAskForOne) {
  Attach();
  const std::string c_Before = Describe(Set());
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.Click(F::BtnHostToConnEdit);
                    orc_User.Click(F::BtnHostToConnDelete);
                    orc_User.Click(F::RadioButtonUDP);
                    orc_User.Click(F::BtnUdpHostsToConnEdt);
                    orc_User.Click(F::BtnUdpHostsToConnDel);
                    orc_User.Page(F::TSCommonOptions);
                    orc_User.Click(F::BEdit);
                    orc_User.Click(F::BDelete);
                    // A UDP host is added only while the port field holds a number.
                    orc_User.Page(F::TSUdpConnection);
                    orc_User.Type(F::EdtUdpListeningPort, "udp");
                    orc_User.Click(F::BtnUdpHostsToConnAdd);
                    orc_User.Click(F::BitBtn2);
                  }),
            0);
  // Each of the six edit or delete clicks without a selection gives the same box. The UDP add with
  // a non-number port gives one more box, and no edit dialog opens.
  std::vector<std::string> c_Expected(6U, "Select an entry from the list first !");
  c_Expected.push_back("UDP port must be numeric !");
  EXPECT_EQ(mc_Boxes.Boxes(), Errors(c_Expected));
  EXPECT_EQ(mc_Runner.Shown(), std::vector<std::string>{hpcn_CAPTION});
  EXPECT_EQ(Describe(Set()), c_Before);
}

// ---- the two scans ----

TEST(SetupDialogText, DeviceLinesSplitAtTheFirstBlank) {
  // Only the first blank splits the line. Further blanks stay in the name, a trailing blank leaves
  // an empty name, and both outputs are overwritten even for an empty line.
  struct {
    const char *pcn_Line;
    const char *pcn_ID;
    const char *pcn_Name;
  } const at_Cases[] = {
      {"17 Test bench 2", "17", "Test bench 2"},
      {"ABC", "ABC", ""},
      {"x  two blanks", "x", " two blanks"},
      {"trailing ", "trailing", ""},
      {"", "", ""},
  };
  for (const auto &rt_Case : at_Cases) {
    std::string c_ID = "?", c_Name = "?";
    TFInterfaceSetup::SplitDeviceLine(rt_Case.pcn_Line, c_ID, c_Name);
    EXPECT_EQ(c_ID, rt_Case.pcn_ID) << rt_Case.pcn_Line;
    EXPECT_EQ(c_Name, rt_Case.pcn_Name) << rt_Case.pcn_Line;
  }
}

class SetupLumeshTest : public SetupDialogTest {
 protected:
  // The fake device on the loopback, answering with oc_Replies (its options) to a search port
  // of this test.
  void StartDevice(std::vector<std::string> oc_Replies = {
                       "--reply",
                       "MeetMeReply\\nClient_ID 7\\nClient_Name Box\\nDevice_Type T1\\nAPP:11 canif 5020 x v1.0 can\\n"
                       "APP:12 web 80 x v2 http\\nAPP:13 other 5030 x v3 CAN\\n",
                       "--reply",
                       "MeetMeReply\\nClient_ID 8\\nClient_Name Ctl\\x07Unit\\nAPP:21 p\\x1blc 6000 a b can\\n"}) {
    // The repick callback gets its own copy of the replies, so it can restart the device on new
    // ports during any later search.
    mc_Network.mc_Repick = [this, oc_Replies] { prv_StartDevice(oc_Replies); };
    prv_StartDevice(oc_Replies);
  }
  lumeshtest::C_FakeDevice mc_Device;

 private:
  void prv_StartDevice(std::vector<std::string> oc_Replies) {
    // A free UDP port becomes the search port. The device binds port 0 on the loopback, answers to
    // the search port, and its own port is read back once it has started.
    mc_Network.mu16_SearchPort = zeltest::FreeUdpPort();
    oc_Replies.insert(oc_Replies.end(), {"--bind", "127.0.0.1", "--port", "0", "--answer-port",
                                         std::to_string(mc_Network.mu16_SearchPort), "--lifetime", "60000"});
    ASSERT_TRUE(mc_Device.Start(oc_Replies, mc_Dir.Path())) << mc_Device.Errors();
    mc_Network.mu16_DevicePort = mc_Device.Port();
  }
};

// The default replies hold two devices. The first lists three applications: one of another kind,
// and one whose kind is written in capitals; the expected tree drops both.
TEST_F(SetupLumeshTest, SearchFillsTheTreeAndClicksReplaceTheHosts) {
  Attach();
  StartDevice();
  bool q_BusyDuringSearch = false;
  C_FakeView *pc_View = nullptr;
  // Runs inside the search, so it sees the dialog mid-scan: busy, with the scan button disabled.
  // pc_View is set by the script before the click.
  mc_Network.mc_During = [&] { q_BusyDuringSearch = pc_View->Busy() && !pc_View->Enabled(F::BtnLumeshScan); };
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    C_FakeView &rc_V = orc_User.View();
                    pc_View = &rc_V;
                    orc_User.Click(F::BtnLumeshScan);
                    EXPECT_TRUE(q_BusyDuringSearch);
                    EXPECT_FALSE(rc_V.Busy());
                    EXPECT_TRUE(rc_V.Enabled(F::BtnLumeshScan));
                    // Only applications of the "can" kind that have a name; network text without
                    // control characters.
                    EXPECT_EQ(rc_V.Nodes(F::TreeViewLumeshDevices),
                              (std::vector<std::string>{"Box (7)", "  canif", "Ctl.Unit (8)", "  p.lc"}));
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    // The property list is shown only in the advanced view. Clicking the first
                    // application fills its nine rows and replaces the host list with the device
                    // address and that application's port.
                    orc_User.ClickNode(F::TreeViewLumeshDevices, 1);
                    EXPECT_EQ(rc_V.Rows(F::ListViewLumeshProperties),
                              (std::vector<std::string>{"Client_Name | Box", "Client_Id | 7", "Client_Type | T1",
                                                        "Client_IP | 127.0.0.1", "IfPID | 11", "IfName | canif",
                                                        "IfPort | 5020", "IfSoftware | can", "IfVersion | v1.0"}));
                    EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect), std::vector<std::string>{"127.0.0.1::5020"});
                    // A device node empties only the list box.
                    orc_User.ClickNode(F::TreeViewLumeshDevices, 2);
                    EXPECT_EQ(rc_V.Rows(F::ListViewLumeshProperties),
                              (std::vector<std::string>{"Client_Name | Ctl.Unit", "Client_Id | 8", "Client_Type | ",
                                                        "Client_IP | 127.0.0.1"}));
                    EXPECT_TRUE(rc_V.Lines(F::ListBoxHostsToConnect).empty());
                    // The live set still holds the one host from the earlier click; a device node
                    // clears only the list box.
                    EXPECT_EQ(Set().c_TcpHosts.size(), 1U);
                    // No row of the property list stays selected.
                    orc_User.ClickRow(F::ListViewLumeshProperties, 1);
                    // Neither a mouse click nor a key press leaves a property row selected.
                    EXPECT_EQ(rc_V.GetSelection(F::ListViewLumeshProperties), -1);
                    orc_User.Select(F::ListViewLumeshProperties, 2);
                    orc_User.KeyDown(F::ListViewLumeshProperties);
                    EXPECT_EQ(rc_V.GetSelection(F::ListViewLumeshProperties), -1);
                    // A double click on the second device's application.
                    orc_User.ClickNode(F::TreeViewLumeshDevices, 3, true);
                    EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect), std::vector<std::string>{"127.0.0.1::6000"});
                    orc_User.Click(F::BitBtn1);
                  }),
            1);
  ASSERT_EQ(Set().c_TcpHosts.size(), 1U);
  EXPECT_EQ(Set().c_TcpHosts[0].c_Host, "127.0.0.1");
  EXPECT_EQ(Set().c_TcpHosts[0].u16_Port, 6000U);
  // The host taken from the tree is the one saved, in the INI's first host slot.
  EXPECT_NE(mc_Dir.Read("zeltcp.ini").find("HOST_PORT=6000"), std::string::npos);
}

TEST_F(SetupLumeshTest, ATreeThatTakesNoMoreNodesShowsTheOnesItHas) {
  Attach();
  StartDevice();
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    C_FakeView &rc_V = orc_User.View();
                    // The tree takes one node, so only the first device shows, without its
                    // application. Clicking it gives the four device rows seen for a device node.
                    rc_V.LimitNodes(1);
                    orc_User.Click(F::BtnLumeshScan);
                    EXPECT_EQ(rc_V.Nodes(F::TreeViewLumeshDevices), std::vector<std::string>{"Box (7)"});
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.ClickNode(F::TreeViewLumeshDevices, 0);
                    EXPECT_EQ(rc_V.Rows(F::ListViewLumeshProperties).size(), 4U);
                    orc_User.Click(F::BitBtn2);
                  }),
            0);
}

TEST_F(SetupLumeshTest, ASearchWithoutAnswersLeavesAnEmptyTree) {
  Attach();
  mc_Network.ms32_TimeoutMs = 300;  // nobody answers: the time-out is all the search waits
  mc_Network.mc_Repick = [this] { mc_Network.mu16_SearchPort = zeltest::FreeUdpPort(); };
  mc_Network.mu16_SearchPort = zeltest::FreeUdpPort();
  // The socket gives the search a real destination that never replies, so the search ends only by
  // its time-out.
  zelplat::UdpSocket c_Nobody;  // bound and never read: nobody answers there
  ASSERT_TRUE(c_Nobody.Bind("127.0.0.1", 0));
  mc_Network.mu16_DevicePort = c_Nobody.LocalPort();
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    orc_User.Click(F::BtnLumeshScan);
                    EXPECT_TRUE(orc_User.View().Nodes(F::TreeViewLumeshDevices).empty());
                    // A click beside the nodes opens no box and changes nothing.
                    orc_User.ClickNode(F::TreeViewLumeshDevices, -1);  // a click beside the nodes
                    orc_User.Click(F::BitBtn2);
                  }),
            0);
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
}

// The largest answers a datagram holds: a device, then application lines up to the last byte.
std::string MaximalAnswer(const std::string &orc_AppLines, const std::string &orc_LastLine) {
  // 65507 is the largest UDP payload over IPv4: 65535 minus the 20-byte IP header and the 8-byte
  // UDP header.
  constexpr std::size_t hun_MAX_UDP_PAYLOAD = 65507U;
  std::string c_Answer = "MeetMeReply\nClient_ID 7\nClient_Name Box\n";
  // Application lines are added only while one more, plus the last line, still fits. After the
  // loop the last line fits and nothing beyond it does.
  while ((c_Answer.size() + orc_AppLines.size() + orc_LastLine.size()) <= hun_MAX_UDP_PAYLOAD) {
    c_Answer += orc_AppLines;
  }
  c_Answer += orc_LastLine;
  // The answer is padded with dots to exactly 65507 bytes.
  c_Answer.resize(hun_MAX_UDP_PAYLOAD, '.');
  return c_Answer;
}

// A flood of the largest answers: the applications of each answer are read once, and the tree
// is given a bounded number of nodes, the last of them saying that some were left out; it is
// drawn once they are all there. The device answers without end, so the search ends at its cap
// of answers; its time-out is long, so that no deadline of a few time-outs ends it first on a
// machine too busy to take the answers quickly.
TEST_F(SetupLumeshTest, AFloodOfLargestAnswersFillsTheTreeSoonAfterTheSearch) {
  const std::string c_Can = "APP:11 canif 5020 x v1.0 can\n";
  const std::string c_Web = "APP:12 web 80 x v2 http\n";
  struct {
    const char *pcn_What;
    std::string c_Answer;
    bool q_Cut;
  } const at_Cases[] = {
      {"applications to show, more than the tree takes", MaximalAnswer(c_Can, ""), true},
      {"applications of another kind but one", MaximalAnswer(c_Web, c_Can), false},
  };
  // The number of application lines in one answer of the first case. It sets how many application
  // nodes follow each device in the expected tree.
  const std::size_t un_CanLines = static_cast<std::size_t>(C_Lumesh::AppCount(at_Cases[0].c_Answer));
  Attach();
  // A long time-out, so that the cap on answers and not a time-out ends the search.
  mc_Network.ms32_TimeoutMs = 60000;
  for (const auto &rt_Case : at_Cases) {
    SCOPED_TRACE(rt_Case.pcn_What);
    mc_Dir.Write("answer.txt", rt_Case.c_Answer);
    // The device sends the answer file a million times, far more than the cap, and starts on fresh
    // ports for each case.
    StartDevice({"--reply-file", (mc_Dir.Path() / "answer.txt").string(), "--repeat", "1000000"});
    std::chrono::steady_clock::time_point c_SearchEnd;
    // The flood stops as soon as the search returns, and the time is taken then. The check below
    // thus measures how long filling the tree took after the search.
    mc_Network.mc_After = [&] {
      mc_Device.Stop();
      c_SearchEnd = std::chrono::steady_clock::now();
    };
    EXPECT_EQ(Setup(0,
                    [&](C_FakeUser &orc_User) {
                      C_FakeView &rc_V = orc_User.View();
                      orc_User.Click(F::BtnLumeshScan);
                      // The search stopped at its cap of answers.
                      ASSERT_EQ(mc_Network.ms32_Count, static_cast<int32_t>(C_Lumesh::hu32_MAX_ANSWERS));
                      // A bound against minutes, as a quadratic reading took; the figure itself is the
                      // benchmark's (BM_LumeshScanFill).
                      EXPECT_LT(looppeers::MsSince(c_SearchEnd), 30000);
                      const std::vector<std::string> c_Nodes = rc_V.Nodes(F::TreeViewLumeshDevices);
                      std::vector<std::string> c_Expected;
                      if (rt_Case.q_Cut) {
                        // Whole devices with their applications until the bound, then the note.
                        ASSERT_GT(un_CanLines * C_Lumesh::hu32_MAX_ANSWERS, F::hu32_LUMESH_MAX_NODES);
                        // The expected tree has whole devices, each followed by up to un_CanLines
                        // application nodes, until the bound is reached; the note comes last. Its
                        // size is the bound plus one.
                        while (c_Expected.size() < F::hu32_LUMESH_MAX_NODES) {
                          c_Expected.push_back("Box (7)");
                          for (std::size_t un_App = 0U;
                               (un_App < un_CanLines) && (c_Expected.size() < F::hu32_LUMESH_MAX_NODES); ++un_App) {
                            c_Expected.push_back("  canif");
                          }
                        }
                        c_Expected.push_back(F::hpcn_LUMESH_MORE_NODE);
                      } else {
                        // In the second case each answer has a single application of the shown
                        // kind, its last line, so each answer gives two nodes.
                        for (std::uint32_t u32_Answer = 0U; u32_Answer < C_Lumesh::hu32_MAX_ANSWERS; ++u32_Answer) {
                          c_Expected.insert(c_Expected.end(), {"Box (7)", "  canif"});
                        }
                      }
                      ASSERT_EQ(c_Nodes.size(), c_Expected.size());
                      EXPECT_TRUE(c_Nodes == c_Expected);
                      // The tree is drawn once, when it holds them all.
                      EXPECT_EQ(rc_V.Get(F::TreeViewLumeshDevices).un_NodesDrawnOneByOne, 0U);
                      EXPECT_TRUE(rc_V.Get(F::TreeViewLumeshDevices).q_Redraw);
                      // The last application node stands for its own line; the note for nothing.
                      orc_User.Click(F::BtnTcpDirectAdvanced);
                      const int32_t s32_Last = static_cast<int32_t>(c_Nodes.size()) - 1;
                      // In the cut case the last node is the note, so the last application node
                      // sits just before it.
                      orc_User.ClickNode(F::TreeViewLumeshDevices, rt_Case.q_Cut ? (s32_Last - 1) : s32_Last);
                      EXPECT_EQ(rc_V.Rows(F::ListViewLumeshProperties).size(), 9U);
                      EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect), std::vector<std::string>{"127.0.0.1::5020"});
                      if (rt_Case.q_Cut) {
                        // A double click on the note changes neither the property rows nor the
                        // host list set by the previous click.
                        orc_User.ClickNode(F::TreeViewLumeshDevices, s32_Last, true);
                        EXPECT_EQ(rc_V.Rows(F::ListViewLumeshProperties).size(), 9U);
                        EXPECT_EQ(rc_V.Lines(F::ListBoxHostsToConnect), std::vector<std::string>{"127.0.0.1::5020"});
                      }
                      orc_User.Click(F::BitBtn2);
                    }),
              0);
    // Cleared so that a later search in this test does not stop a device or overwrite the time.
    mc_Network.mc_After = nullptr;
  }
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
}

// Another program holds the search port: the search cannot start, a box says so, and the
// dialog goes on; once the port is free again the search finds the device.
TEST_F(SetupLumeshTest, ASearchThatCannotListenSaysSoAndTheDialogGoesOn) {
  Attach();
  StartDevice();
  // Without a repick the search stays on the held port instead of moving away from it.
  mc_Network.mc_Repick = nullptr;  // the port is held on purpose
  zelplat::UdpSocket c_Holder;
  ASSERT_TRUE(c_Holder.Bind("0.0.0.0", mc_Network.mu16_SearchPort));
  const std::string c_Box =
      "Lumesh search: UDP port " + std::to_string(mc_Network.mu16_SearchPort) + " is in use by another program!";
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    C_FakeView &rc_V = orc_User.View();
                    const auto c_Start = std::chrono::steady_clock::now();
                    orc_User.Click(F::BtnLumeshScan);
                    // The box comes at once, well within the search's time-out.
                    EXPECT_LT(looppeers::MsSince(c_Start), mc_Network.ms32_TimeoutMs);  // at once, not after a time-out
                    EXPECT_EQ(mc_Boxes.Boxes(), Errors({c_Box}));
                    EXPECT_TRUE(rc_V.Nodes(F::TreeViewLumeshDevices).empty());
                    EXPECT_TRUE(rc_V.Enabled(F::BtnLumeshScan));
                    EXPECT_FALSE(rc_V.Busy());
                    c_Holder.Close();
                    // With the port free again the same dialog scans and finds both devices with
                    // their applications.
                    orc_User.Click(F::BtnLumeshScan);
                    EXPECT_EQ(rc_V.Nodes(F::TreeViewLumeshDevices).size(), 4U);
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.ClickNode(F::TreeViewLumeshDevices, 3);
                    orc_User.Click(F::BitBtn1);
                  }),
            1);
  EXPECT_EQ(mc_Boxes.Boxes(), Errors({c_Box}));
  // The device logged one request, from the second scan, so the first scan sent nothing.
  EXPECT_EQ(mc_Device.Lines("request").size(), 1U);  // nothing was sent while the port was held
  ASSERT_EQ(Set().c_TcpHosts.size(), 1U);
  EXPECT_EQ(Set().c_TcpHosts[0].u16_Port, 6000U);
}

// The system refuses the search port for another reason than that another program holds it:
// the box names the port and the system's reason.
TEST_F(SetupLumeshTest, ASearchPortTheSystemRefusesIsNamedWithTheReason) {
  // The first call only probes whether any port is forbidden here; without one the test is
  // skipped.
  if (!zeltest::RunWithAForbiddenPort([](std::uint16_t) {})) {
    GTEST_SKIP() << "no port is forbidden to a program here";
  }
  Attach();
  std::string c_Box;
  // Binds a probe to the forbidden port first, to learn the system's reason text for the expected
  // box, then searches on that same port.
  mc_Network.mc_Search = [&](C_Lumesh &orc_Lumesh, int32_t &ors32_Count) {
    int32_t s32_Result = 0;
    (void)zeltest::RunWithAForbiddenPort([&](const std::uint16_t ou16_Port) {
      zelplat::UdpSocket c_Probe;
      std::string c_Reason;
      EXPECT_FALSE(c_Probe.Bind("0.0.0.0", ou16_Port, &c_Reason));
      c_Box = "Lumesh search: Could not open UDP port " + std::to_string(ou16_Port) + " (" + c_Reason + ")!";
      s32_Result = orc_Lumesh.Search(ou16_Port, 300, &ors32_Count, {"127.0.0.1"}, zelplat::Endpoint{0x7F000001U, 0U});
    });
    return s32_Result;
  };
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    C_FakeView &rc_V = orc_User.View();
                    orc_User.Click(F::BtnLumeshScan);
                    EXPECT_EQ(mc_Boxes.Boxes(), Errors({c_Box}));
                    EXPECT_TRUE(rc_V.Nodes(F::TreeViewLumeshDevices).empty());
                    EXPECT_TRUE(rc_V.Enabled(F::BtnLumeshScan));
                    EXPECT_FALSE(rc_V.Busy());
                    orc_User.Click(F::BitBtn2);
                  }),
            0);
  // The system's reason starts with "bind: " inside the parentheses.
  EXPECT_NE(c_Box.find(" (bind: "), std::string::npos) << c_Box;
}

// The dialog's own search names its port. The PC has no addresses for it here, so that nothing
// could be broadcast even if it listened.
TEST_F(SetupLumeshTest, TheDialogsOwnSearchNamesItsPort) {
  // No local addresses, so nothing is broadcast. The previous hook is kept so it can be put back.
  const zelplat::LocalAddressHook c_Previous = zelplat::SetLocalAddressHook([] { return std::vector<std::string>(); });
  zelplat::UdpSocket c_Holder;
  zelplat::UdpSocket c_Second;
  // The port counts as held only when the holder binds it and a second bind then fails. If the
  // holder itself cannot bind, another program has the port and the test is skipped.
  const bool q_Held =
      c_Holder.Bind("0.0.0.0", C_Lumesh::hu16_SEARCH_PORT) && !c_Second.Bind("0.0.0.0", C_Lumesh::hu16_SEARCH_PORT);
  if (q_Held) {
    Attach();
    mc_Network.mq_System = true;
    EXPECT_EQ(Setup(0,
                    [&](C_FakeUser &orc_User) {
                      orc_User.Click(F::BtnLumeshScan);
                      EXPECT_TRUE(orc_User.View().Nodes(F::TreeViewLumeshDevices).empty());
                      EXPECT_TRUE(orc_User.View().Enabled(F::BtnLumeshScan));
                      orc_User.Click(F::BitBtn2);
                    }),
              0);
    EXPECT_EQ(mc_Boxes.Boxes(), Errors({"Lumesh search: UDP port 5588 is in use by another program!"}));
  }
  (void)zelplat::SetLocalAddressHook(c_Previous);
  if (!q_Held) {
    GTEST_SKIP() << "UDP port 5588 is held by another program of this machine";
  }
}

TEST_F(SetupDialogTest, TheAdvancedViewDoesNotCarryOverToTheNextDialog) {
  Attach();
  // Round 0 ends in the advanced view. Round 1 checks that the next dialog still opens in the
  // simple view.
  for (int s32_Round = 0; s32_Round < 2; ++s32_Round) {
    EXPECT_EQ(Setup(0,
                    [&](C_FakeUser &orc_User) {
                      C_FakeView &rc_V = orc_User.View();
                      EXPECT_FALSE(rc_V.Shown(F::GroupBoxTCPDirect));
                      orc_User.Click(F::BtnTcpDirectAdvanced);
                      EXPECT_TRUE(rc_V.Shown(F::GroupBoxTCPDirect));
                      EXPECT_TRUE(rc_V.Shown(F::ListViewLumeshProperties));
                      EXPECT_TRUE(rc_V.Shown(F::MemoIpList));
                      EXPECT_EQ(rc_V.Get(F::GroupBoxLumesh).s32_Width, 485);
                      EXPECT_EQ(rc_V.GetText(F::BtnTcpDirectAdvanced), "Simple options <<<");
                      if (s32_Round == 0) {
                        orc_User.Click(F::BtnTcpDirectAdvanced);
                        EXPECT_FALSE(rc_V.Shown(F::GroupBoxTCPDirect));
                        EXPECT_EQ(rc_V.Get(F::GroupBoxLumesh).s32_Width, 270);
                        orc_User.Click(F::BtnTcpDirectAdvanced);  // left open in the advanced view
                      }
                      orc_User.Click(F::BitBtn2);
                    }),
              0);
  }
}

// ---- the setup operation ----

TEST_F(SetupDialogTest, ChannelOutOfRangeShowsNothing) {
  Attach();
  // hc_INI has sections for channels 0 and 1 only, so there are two channels.
  EXPECT_EQ(mpc_Driver->CANext_Get_Num_Channels(), 2);
  // Out-of-range channels return -1 without opening any dialog.
  EXPECT_EQ(mpc_Driver->CANext_InterfaceSetup(2), -1);
  EXPECT_EQ(mpc_Driver->CANext_InterfaceSetup(255), -1);
  EXPECT_TRUE(mc_Runner.Shown().empty());
  // The standard call shows channel 0.
  mc_Runner.Then([](C_FakeUser &orc_User) {
    EXPECT_EQ(orc_User.View().GetText(F::GroupBox5), "Setup of communication channel 0");
    orc_User.Click(F::BitBtn2);
  });
  // The standard setup call is expected to open the dialog of channel 0.
  mpc_Driver->CAN_InterfaceSetup(0);
  mc_Runner.Then([](C_FakeUser &orc_User) {
    EXPECT_EQ(orc_User.View().GetText(F::GroupBox5), "Setup of communication channel 1");
    // Channel 1 shows its own UDP port, 4100, not channel 0's 4000.
    EXPECT_EQ(orc_User.View().GetText(F::EdtUdpListeningPort), "4100");
    orc_User.Click(F::BitBtn2);
  });
  EXPECT_EQ(mpc_Driver->CANext_InterfaceSetup(1), 0);
  EXPECT_EQ(mc_Runner.Shown().size(), 2U);
}

TEST_F(SetupDialogTest, OkOnAnOpenChannelReopensItWithTheNewValuesThenSaves) {
  // A port on which connections are refused; the second setup adds it as a host so that reopening
  // the channel fails.
  const zeltest::RefusedTcpPort c_Refused;
  const uint16_t u16_Refusing = c_Refused.Port();
  // The driver binds both listening ports itself, so nothing holds them for the test: while an
  // opening fails and another program holds one of the ports now (it took it since it was
  // picked) the case starts again on new ports.
  uint16_t u16_Old = 0U;
  uint16_t u16_Failed = 0U;  // the port of the step that failed
  // The first lambda runs one attempt with the offered new port and returns whether it worked,
  // FreeTcpPort offers the ports, and the last lambda decides after a failure whether to try
  // again. 0 comes back when no attempt worked.
  const uint16_t u16_New = zeltest::OpenOnFreePort(
      [&](const uint16_t ou16_New) {
        // Every attempt starts with no driver and no recorded boxes.
        Detach();
        mc_Boxes.Clear();
        u16_Old = zeltest::FreeTcpPort();
        // Old and new ports must differ, or the test could not tell them apart.
        if (u16_Old == ou16_New) {
          return false;
        }
        // Direct mode listening on the old port, with the protocol file switched on for the log
        // checked at the end.
        Attach(
            "[zeltcp]\nDEBUG_FILE_CREATE=1\n[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\n"
            "TCP_LISTEN_PORT=" +
            std::to_string(u16_Old) + "\n");
        u16_Failed = u16_Old;
        // CAN_Init opens the channel, which then listens on the old port. A failure is blamed on
        // that port.
        if (!mpc_Driver || (mpc_Driver->CAN_Init() != 0)) {
          return false;
        }
        u16_Failed = ou16_New;
        looppeers::TcpPeer c_Before;
        // A peer is connected to the old port, so the setup runs on an open channel with a live
        // connection.
        EXPECT_TRUE(c_Before.ConnectTo(u16_Old));
        EXPECT_EQ(Setup(0,
                        [&](C_FakeUser &orc_User) {
                          orc_User.Click(F::BtnTcpDirectAdvanced);
                          orc_User.Type(F::EdtListenPort, std::to_string(ou16_New));
                          orc_User.Click(F::BitBtn1);
                        }),
                  1);
        // A reopening that failed leaves the file as it was.
        return mc_Dir.Read("zeltcp.ini").find("TCP_LISTEN_PORT=" + std::to_string(ou16_New)) != std::string::npos;
      },
      zeltest::FreeTcpPort,
      [&](const uint16_t ou16_New) {
        // The driver is detached first so that its own listening ports do not count as taken by
        // another program.
        Detach();  // lets go of its ports before they are probed
        return u16_Old == ou16_New || zeltest::TcpPortTaken(u16_Failed);
      });
  ASSERT_NE(u16_New, 0U);
  looppeers::TcpPeer c_After;
  EXPECT_TRUE(c_After.ConnectTo(u16_New));
  looppeers::TcpPeer c_Old;
  // After the reopening the old port no longer accepts connections.
  EXPECT_FALSE(c_Old.ConnectTo(u16_Old));
  EXPECT_NE(mc_Dir.Read("zeltcp.ini").find("TCP_LISTEN_PORT=" + std::to_string(u16_New)), std::string::npos);

  // A reopening that fails leaves the channel closed and the file as it was; still 1.
  const std::string c_File = mc_Dir.Read("zeltcp.ini");
  // The listening socket is switched off and a host with the refusing port is added. Reopening
  // fails, yet the setup still returns 1.
  EXPECT_EQ(Setup(0,
                  [&](C_FakeUser &orc_User) {
                    orc_User.Click(F::BtnTcpDirectAdvanced);
                    orc_User.Click(F::CheckBoxCreateListeningSocket);
                    orc_User.Click(F::BtnHostToConnAdd);
                    orc_User.Click(F::BitBtn1);
                  },
                  {[&](C_FakeUser &orc_User) {
                    orc_User.Type(TDlgEditHost::EdtIp, "127.0.0.1");
                    orc_User.Type(TDlgEditHost::EdtPort, std::to_string(u16_Refusing));
                    orc_User.Click(TDlgEditHost::BitBtn1);
                  }}),
            1);
  // The file is unchanged, but the live set keeps the added host.
  EXPECT_EQ(mc_Dir.Read("zeltcp.ini"), c_File);
  EXPECT_EQ(Set().c_TcpHosts.size(), 1U);
  looppeers::TcpPeer c_Gone;
  // The failed reopening left the channel closed, so the new port no longer accepts connections.
  EXPECT_FALSE(c_Gone.ConnectTo(u16_New));
  Detach();
  const std::string c_Log = mc_Dir.Read("zeltcp.txt");
  // The log records the setup call as OK with a change.
  EXPECT_NE(c_Log.find("CANext_InterfaceSetup[CH0]; OK; CHG: YES"), std::string::npos);
}

}  // namespace
