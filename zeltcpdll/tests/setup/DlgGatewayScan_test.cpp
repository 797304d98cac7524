// The setup dialog's gateway server scan, worked by a user without a screen, through the real
// gateway client against the fake gateway on the loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "driver/Ccandlltcp.h"
#include "setup/DlgInterfaceSetup.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "tests/gateway/Fakegatewayrun.h"
#include "tests/setup/Fakedialog.h"
#include "zeltest/ports.h"

namespace {

using dialogtest::C_FakeRunner;
using dialogtest::C_FakeUser;
using dialogtest::C_FakeView;
using F = TFInterfaceSetup;
using namespace gatewaytest;

// Runs the setup dialog's gateway scan through the real driver and gateway client against a fake
// gateway on the loopback, with a fake runner playing the user. SetUp writes an ini whose channel
// 0 has TCP_MODE 1, a user, a password and an old selected device, attaches the driver and hands
// it the runner, so CANext_InterfaceSetup(0) shows the dialog and runs the queued lambda. Each
// test scripts the gateway's side, then checks the bytes it received, the recorded boxes and the
// channel's parameters.
class GatewayScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mc_Dir.Write("zeltcp.ini",
                 "[CHANNEL_0]\nTCP_MODE=1\nTCP_SERVER_ADDR=127.0.0.1\nTRAVIK_USER=alice\nTRAVIK_PSWD=s3cret\n"
                 "SELECTED_REMOTE_CLIENT_ID=old\nSELECTED_REMOTE_CLIENT_NAME=Old one\n");
    mpc_Driver = std::make_unique<C_CANDLLTcp>("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(mpc_Driver->ProcessAttach(nullptr), 0);
    mpc_Driver->SetSetupDialog(mc_Runner, C_SetupNetwork::System());
  }
  void TearDown() override { mpc_Driver->ProcessDetach(false); }
  // Channel 0 as the driver holds it, read after the dialog closes.
  T_IniParameterSet &Set() { return mpc_Driver->GetParameters().c_Channels[0]; }

  zeltcptest::TempDir mc_Dir;
  looppeers::BoxRecorder mc_Boxes;
  C_FakeRunner mc_Runner;
  std::unique_ptr<C_CANDLLTcp> mpc_Driver;
};

TEST_F(GatewayScanTest, RowsSplitAtTheFirstBlankSortedByIdAndOkTakesTheSelectedOne) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  c_Gw.Start(Script(Join(Join(LoginSteps(), {"await listName\\r\\n",
                                             "send b10 x\\r\\n17 Test bench 2\\r\\nABC\\r\\na2 second device\\r\\n"
                                             "ctl\\x01x Name\\x1b[2J\\r\\n\\r\\n->\\s"}),
                         LogoutSteps())));
  // Read before the dialog opens, since the login the gateway receives carries this client ID.
  const std::string c_ClientID = Set().c_ClientID;
  mc_Runner.Then([&](C_FakeUser &orc_User) {
    C_FakeView &rc_V = orc_User.View();
    // The fields as they stand are what the scan logs in with, whatever they were loaded as.
    orc_User.Type(F::EdtServerPort, std::to_string(c_Gw.Port()));
    orc_User.Type(F::EdtTravikPassword, "typed pw");
    orc_User.Click(F::BtnGetDevicesTravik);
    // The scan finishes inside the click, and the button is enabled again afterwards.
    EXPECT_TRUE(rc_V.Enabled(F::BtnGetDevicesTravik));
    // Network text shows without its control characters.
    EXPECT_EQ(rc_V.Rows(F::ListViewDevices), (std::vector<std::string>{"17 | Test bench 2", "a2 | second device",
                                                                       "ABC | ", "b10 | x", "ctl.x | Name.[2J"}));
    // Row 0 is "17"; "a2" sorts before "ABC", so the order is not by byte value, and "ABC", with
    // no blank, gets an empty name.
    orc_User.Select(F::ListViewDevices, 0);
    orc_User.Click(F::BitBtn1);
  });
  // 1 means the dialog closed with OK.
  EXPECT_EQ(mpc_Driver->CANext_InterfaceSetup(0), 1);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  // The login carries the typed password, not the ini's.
  EXPECT_EQ(c_Gw.Received(), LoginBytes("ZEL", c_ClientID, "alice", "typed pw") + "listName\r\nlogout\r\n");
  EXPECT_TRUE(mc_Boxes.Boxes().empty());
  EXPECT_EQ(Set().c_SelectedRemoteClientID, "17");
  EXPECT_EQ(Set().c_SelectedRemoteClientName, "Test bench 2");
  EXPECT_EQ(Set().c_Password, "typed pw");
  // OK also saves the selection to the ini file.
  EXPECT_NE(mc_Dir.Read("zeltcp.ini").find("SELECTED_REMOTE_CLIENT_NAME=Test bench 2"), std::string::npos);
}

TEST_F(GatewayScanTest, AFailedScanShowsTheClientsBoxThenItsOwnAndLeavesNoRows) {
  FakeGateway c_Gw(mc_Dir.Path(), "gw");
  // Two sessions: the first lists one device, the second answers listName with an error line.
  c_Gw.Start(
      Script(Join(Join(Join(LoginSteps(), {"await listName\\r\\n", "send 23 B\\r\\n\\r\\n->\\s"}), LogoutSteps()),
                  Join(Join(LoginSteps(), {"await listName\\r\\n", "send 17 A\\r\\nERROR: no access\\r\\n"}),
                       LogoutSteps()))));
  const zeltest::RefusedTcpPort c_Refused;
  const uint16_t u16_Nobody = c_Refused.Port();
  mc_Runner.Then([&](C_FakeUser &orc_User) {
    C_FakeView &rc_V = orc_User.View();
    orc_User.Type(F::EdtServerPort, std::to_string(c_Gw.Port()));
    orc_User.Click(F::BtnGetDevicesTravik);
    EXPECT_EQ(rc_V.Rows(F::ListViewDevices), std::vector<std::string>{"23 | B"});
    // The rows of the scan before go, also when the next one fails.
    orc_User.Select(F::ListViewDevices, 0);
    orc_User.Click(F::BtnGetDevicesTravik);
    EXPECT_EQ(rc_V.GetItemCount(F::ListViewDevices), 0);
    // Nobody at the server's port.
    orc_User.Type(F::EdtServerPort, std::to_string(u16_Nobody));
    orc_User.Click(F::BtnGetDevicesTravik);
    EXPECT_TRUE(rc_V.Enabled(F::BtnGetDevicesTravik));
    // A port that is no number stops the scan before it starts.
    orc_User.Click(F::CheckUseProxy);
    orc_User.Type(F::EdtProxyPort, "");
    orc_User.Click(F::BtnGetDevicesTravik);
    // The gateway mode still needs a selected device.
    orc_User.Click(F::BitBtn1);
    // With the rows cleared nothing is selected, so OK is refused and the dialog stays open.
    EXPECT_EQ(orc_User.Result(), hs32_RESULT_NONE);
    orc_User.Click(F::BitBtn2);
  });
  EXPECT_EQ(mpc_Driver->CANext_InterfaceSetup(0), 0);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  // Each failed scan shows the client's box, with an empty title, before the dialog's own; the
  // proxy port box stands alone, as no connection is tried.
  EXPECT_EQ(mc_Boxes.Boxes(),
            (std::vector<std::string>{"|GetDeviceListFromServer: Server response: ERROR: no access",
                                      "Error|Could not read device list",
                                      "|ConnectToServer: Could not open connection!",
                                      "Error|Could not read device list", "Error|Proxy port must be numeric !",
                                      "Error|Travik mode: Select a \"Device to Connect to\"!"}));
  // Cancel keeps the selection loaded from the ini.
  EXPECT_EQ(Set().c_SelectedRemoteClientID, "old");
}

}  // namespace
