// zelcanhost run as a child program against the real zeltcp library, each instance in a
// folder of its own with its own zeltcp.ini; frames pass over 127.0.0.1 only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Childprocess.h"
#include "Fakegatewayrun.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/ports.h"
#include "zeltest/tempdir.h"
#include "zeltest/waituntil.h"

namespace {

using zelcanhosttest::C_ChildProcess;
using zelcanhosttest::SystemPath;
using zeltest::BoxWatcher;
using zeltest::TempDir;

// Lines and Errors call this each time, so they see whatever the child has written up to that
// moment.
std::string ReadFile(const std::filesystem::path &orc_Path) { return zeltest::ReadBytes(orc_Path); }

// One zelcanhost run in its own folder; a box watcher, when given, answers the message boxes of
// the library it loads.
class Host {
 public:
  // Each Host gets its own subfolder of the temporary folder, which is also the child's working
  // folder. The zeltcp.ini is written only when orc_Ini is not empty, so an empty text leaves the
  // folder without one.
  Host(const TempDir &orc_Dir, const std::string &orc_Name, const std::string &orc_Ini,
       BoxWatcher *const opc_Boxes = nullptr)
      : mc_Folder(orc_Dir.Path() / orc_Name), mpc_Boxes(opc_Boxes) {
    std::filesystem::create_directories(mc_Folder);
    if (!orc_Ini.empty()) {
      zeltest::WriteBytes(mc_Folder / "zeltcp.ini", orc_Ini);
    }
  }

  // The command line is: host program, then library (the built zeltcp unless orc_Library is
  // given), then the commands. ASSERT_TRUE leaves only this helper on failure, not the calling
  // test.
  void Start(const std::vector<std::string> &orc_Args, const std::string &orc_Library = "") {
    std::vector<std::string> c_Args = {SystemPath(ZELCANHOST_PATH)};
    c_Args.push_back(orc_Library.empty() ? SystemPath(ZELTCP_DLL_PATH) : orc_Library);
    c_Args.insert(c_Args.end(), orc_Args.begin(), orc_Args.end());
    ASSERT_TRUE(
        mc_Child.Start(c_Args, mc_Folder.string(), (mc_Folder / "out.txt").string(), (mc_Folder / "err.txt").string()));
    if (mpc_Boxes != nullptr) {
      mpc_Boxes->WatchProcess(mc_Child.ProcessId());
      mpc_Boxes->WatchStderrFile((mc_Folder / "err.txt").string());
    }
  }

  // The bare arguments, no library added.
  void StartRaw(const std::vector<std::string> &orc_Args) {
    // Unlike Start, no library path is inserted, so a case can leave it out or put an option
    // first; no box watcher is told of this child.
    std::vector<std::string> c_Args = {SystemPath(ZELCANHOST_PATH)};
    c_Args.insert(c_Args.end(), orc_Args.begin(), orc_Args.end());
    ASSERT_TRUE(
        mc_Child.Start(c_Args, mc_Folder.string(), (mc_Folder / "out.txt").string(), (mc_Folder / "err.txt").string()));
  }

  // The exit code, or -1000 after killing a child that overran ou32_Ms.
  int Finish(std::uint32_t ou32_Ms = 60000U) {
    int s32_Code = 0;
    // On a time-out the child is killed and reaped before the failure is recorded, so an
    // overrunning host does not outlive the test.
    if (!mc_Child.Wait(ou32_Ms, s32_Code)) {
      mc_Child.Kill();
      ADD_FAILURE() << "zelcanhost in " << mc_Folder << " did not end within " << ou32_Ms << " ms";
      return -1000;
    }
    return s32_Code;
  }

  // The output lines, "\r" and the time stamps removed (a time stamp must be there and not 0).
  std::vector<std::string> Lines() const {
    std::vector<std::string> c_Lines;
    std::istringstream c_In(ReadFile(mc_Folder / "out.txt"));
    std::string c_Line;
    while (std::getline(c_In, c_Line)) {
      if (!c_Line.empty() && (c_Line.back() == '\r')) c_Line.pop_back();
      // Example: "read 0 id=0x123 ext=0 rtr=0 dlc=3 data=010203 time=1500" is checked for a time
      // above 0 and cut to end at data=010203. The 6 skips the text " time=", and everything after
      // the stamp goes too.
      const std::size_t un_Time = c_Line.find(" time=");
      if (un_Time != std::string::npos) {
        EXPECT_GT(std::strtoull(c_Line.c_str() + un_Time + 6, nullptr, 10), 0ULL) << c_Line;
        c_Line.erase(un_Time);
      }
      c_Lines.push_back(c_Line);
    }
    return c_Lines;
  }
  std::string Errors() const { return ReadFile(mc_Folder / "err.txt"); }

  // True when the output holds the result line "open -1": the library could not open the channel.
  bool OpenFailed() const {
    const std::vector<std::string> c_Lines = Lines();
    return std::find(c_Lines.begin(), c_Lines.end(), "open -1") != c_Lines.end();
  }

  // Waits until the output holds that line.
  bool WaitForLine(const std::string &orc_Line, std::uint32_t ou32_Ms) const {
    // The whole output file is read again each time the condition is checked.
    return zeltest::WaitUntil(
        [&] {
          const std::vector<std::string> c_Lines = Lines();
          return std::find(c_Lines.begin(), c_Lines.end(), orc_Line) != c_Lines.end();
        },
        static_cast<long>(ou32_Ms), 20);
  }

 private:
  std::filesystem::path mc_Folder;
  // Not owned and may be null, in which case nothing is reported to a watcher.
  BoxWatcher *mpc_Boxes;
  // Destroyed with the Host: a child still running then is killed.
  C_ChildProcess mc_Child;
};

// Put in front of every instance's ini; the tests then expect no box text starting with "zeltcp:
// ".
const char *const hpcn_NO_BOXES = "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n";
// The status of an open, idle channel at 125: nothing lost, no transmit errors. The tenth word
// follows the bit rate and reads 0 before open, as the next test shows.
const std::string hc_IDLE_STATUS =
    "status 0 lost=0 txerror=0 bitrate=125 words=0,0,-1,-1,0,-1,-1,-1,-1,125,-1,-1,-1,-1,-1,-1";

TEST(Zelcanhost, TwoInstancesPassFramesBothWaysOverLoopback) {
  TempDir c_Dir;
  BoxWatcher c_Boxes;
  // The listener binds the port itself, so nothing holds it for the test: while it could not
  // open (another program may have taken the port since it was picked) it runs again on a new
  // port.
  std::unique_ptr<Host> pc_Listener;
  // OpenOnFreePort hands the callback a port to try and takes false as a reason to try another; a
  // result of 0 fails the ASSERT below.
  const std::uint16_t u16_Port = zeltest::OpenOnFreePort([&](const std::uint16_t ou16_Port) {
    // A listener from an earlier try is finished first, so its child has ended before the
    // unique_ptr replaces it.
    if (pc_Listener != nullptr) {
      (void)pc_Listener->Finish();
    }
    pc_Listener = std::make_unique<Host>(c_Dir, "listener",
                                         std::string(hpcn_NO_BOXES) +
                                             "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\n"
                                             "TCP_LISTEN_PORT=" +
                                             std::to_string(ou16_Port) + "\n",
                                         &c_Boxes);
    // The listener waits for the client's two frames; a supervision tick then sees the peer
    // (until one has, the listening side counts as disconnected and refuses to send): the
    // 1000 ms tick comes within three seconds, however late a busy machine runs it.
    pc_Listener->Start({"open",   "wait-read", "20000",    "wait-read",        "5000",  "sleep", "3000",
                        "status", "send",      "18ABCDEF", "1122334455667788", "--ext", "send",  "7ff",
                        "--rtr",  "--dlc",     "2",        "wait-read",        "20000", "close"});
    (void)zeltest::WaitUntil([&] { return pc_Listener->OpenFailed() || pc_Listener->WaitForLine("open 0", 0U); }, 30000,
                             20);
    // Open failed, which means the port was taken. If neither line came within 30 s, the try still
    // counts as good, and the later WaitForLine assertion reports the problem with the error
    // output.
    if (pc_Listener->OpenFailed()) {
      (void)pc_Listener->Finish();  // ends before its port is probed
      return false;
    }
    return true;
  });
  ASSERT_NE(u16_Port, 0U);
  const std::string c_Port = std::to_string(u16_Port);
  // Only the last try's listener is used; the listeners of earlier tries have already ended.
  Host &c_Listener = *pc_Listener;
  Host c_Client(c_Dir, "client",
                std::string(hpcn_NO_BOXES) +
                    "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=1\n"
                    "HOST_IP=127.0.0.1\nHOST_PORT=" +
                    c_Port + "\n",
                &c_Boxes);
  // The client starts only after the listener has reported its open, so the listener's port is in
  // use before the client tries it.
  ASSERT_TRUE(c_Listener.WaitForLine("open 0", 30000U)) << c_Listener.Errors();
  // After both of the listener's frames have arrived, read finds nothing and prints read -1. The
  // final send with identifier 0 is the frame the listener's last wait-read receives.
  c_Client.Start({"--timeout", "20000", "open", "send", "123", "010203", "send", "0x1FFFFFFF", "--ext", "--rtr",
                  "wait-read", "wait-read", "5000", "read", "status", "send", "0", "close"});
  // The client is finished first; the listener ends only after its last wait-read has the client's
  // final frame.
  EXPECT_EQ(c_Client.Finish(), 0) << c_Client.Errors();
  EXPECT_EQ(c_Listener.Finish(), 0) << c_Listener.Errors();

  // The remote frame sent with --dlc 2 and no data shows as two zero bytes. Identifiers are
  // printed in upper case with at least three digits: 7ff as 0x7FF and 0 as 0x000.
  const std::vector<std::string> c_ListenerLines = {
      "open 0",
      "wait-read 0 id=0x123 ext=0 rtr=0 dlc=3 data=010203",
      "wait-read 0 id=0x1FFFFFFF ext=1 rtr=1 dlc=0 data=",
      "sleep 3000",
      hc_IDLE_STATUS,
      "send 0 id=0x18ABCDEF ext=1 rtr=0 dlc=8 data=1122334455667788",
      "send 0 id=0x7FF ext=0 rtr=1 dlc=2 data=0000",
      "wait-read 0 id=0x000 ext=0 rtr=0 dlc=0 data=",
      "close 0",
  };
  EXPECT_EQ(c_Listener.Lines(), c_ListenerLines);
  const std::vector<std::string> c_ClientLines = {
      "open 0",
      "send 0 id=0x123 ext=0 rtr=0 dlc=3 data=010203",
      "send 0 id=0x1FFFFFFF ext=1 rtr=1 dlc=0 data=",
      "wait-read 0 id=0x18ABCDEF ext=1 rtr=0 dlc=8 data=1122334455667788",
      "wait-read 0 id=0x7FF ext=0 rtr=1 dlc=2 data=0000",
      "read -1",
      hc_IDLE_STATUS,
      "send 0 id=0x000 ext=0 rtr=0 dlc=0 data=",
      "close 0",
  };
  EXPECT_EQ(c_Client.Lines(), c_ClientLines);
  // Covers both instances, since they share the one watcher.
  EXPECT_FALSE(c_Boxes.Contains("zeltcp: ")) << ::testing::PrintToString(c_Boxes.Boxes());
}

TEST(Zelcanhost, InfoChannelsAndStatusLines) {
  TempDir c_Dir;
  BoxWatcher c_Boxes;
  // The host binds the port itself: while it could not open (the port taken since it was
  // picked) it runs again on a new port.
  std::unique_ptr<Host> pc_Host;
  int s32_Code = 0;
  // Each try runs the host to its end before the open result is checked, so there is no earlier
  // child to finish here.
  const std::uint16_t u16_Port = zeltest::OpenOnFreePort([&](const std::uint16_t ou16_Port) {
    pc_Host = std::make_unique<Host>(c_Dir, "host",
                                     std::string(hpcn_NO_BOXES) +
                                         "[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=0\nTCP_LISTEN_PORT_ENABLED=1\n"
                                         "TCP_LISTEN_PORT=" +
                                         std::to_string(ou16_Port) + "\n",
                                     &c_Boxes);
    // The commands work on channel 1, the section with the listening port; channels reports the
    // two sections of the ini.
    pc_Host->Start({"--channel", "1", "channels", "info", "status", "open", "status", "read", "3", "wait-read", "0",
                    "close", "status"});
    s32_Code = pc_Host->Finish();
    return !pc_Host->OpenFailed();
  });
  ASSERT_NE(u16_Port, 0U);
  Host &c_Host = *pc_Host;
  EXPECT_EQ(s32_Code, 0) << c_Host.Errors();
  // Before open the status shows bitrate 0. read 3 prints a single read -1 because nothing is
  // waiting, and wait-read 0 fails at once with timeout=0.
  const std::vector<std::string> c_Lines = {
      "channels 2",
      "info 0 flag=1 version=\"1.00\" unknown=\"???\" device=\"CAN via TCP\" maker=\"ZEL\" last=50",
      "status 0 lost=0 txerror=0 bitrate=0 words=0,0,-1,-1,0,-1,-1,-1,-1,0,-1,-1,-1,-1,-1,-1",
      "open 0",
      hc_IDLE_STATUS,
      "read -1",
      "wait-read -1 timeout=0",
      "close 0",
      hc_IDLE_STATUS,
  };
  EXPECT_EQ(c_Host.Lines(), c_Lines);

  // Failed driver calls: a result line, a message, exit code 1 and nothing run after them.
  struct {
    std::vector<std::string> c_Args;
    std::vector<std::string> c_Lines;
    const char *pcn_Error;
  } const ac_Failures[] = {
      {{"--channel", "2", "info", "status"}, {"info -1"}, "CANext_DLL_Info failed on channel 2"},
      {{"--channel", "2", "status"}, {"status -1"}, "CANext_Status failed on channel 2"},
      {{"open", "status"}, {"open -1"}, "CANext_Init failed on channel 0"},  // no host, no listening socket
  };
  int s32_Case = 0;
  for (const auto &rc_Case : ac_Failures) {
    // Every case gets its own folder, failing0 to failing2, so their output files do not mix.
    Host c_Failing(c_Dir, "failing" + std::to_string(s32_Case++),
                   std::string(hpcn_NO_BOXES) + "[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=0\n", &c_Boxes);
    c_Failing.Start(rc_Case.c_Args);
    EXPECT_EQ(c_Failing.Finish(), 1) << rc_Case.pcn_Error;
    EXPECT_EQ(c_Failing.Lines(), rc_Case.c_Lines) << rc_Case.pcn_Error;
    EXPECT_NE(c_Failing.Errors().find(rc_Case.pcn_Error), std::string::npos) << c_Failing.Errors();
  }
  EXPECT_FALSE(c_Boxes.Contains("zeltcp: ")) << ::testing::PrintToString(c_Boxes.Boxes());
}

TEST(Zelcanhost, DeviceListOfAGatewayServer) {
  TempDir c_Dir;
  BoxWatcher c_Boxes;
  gatewaytest::FakeGateway c_Gw(c_Dir.Path(), "gw");
  // Between the login and logout steps the fake gateway answers listName with two names, a blank
  // line ending the list, and the prompt.
  c_Gw.Start(gatewaytest::Script(
      gatewaytest::Join(gatewaytest::Join(gatewaytest::LoginSteps(),
                                          {"await listName\\r\\n", "send 17 Remote one\\r\\n9 B\\r\\n\\r\\n->\\s"}),
                        gatewaytest::LogoutSteps())));
  Host c_Host(c_Dir, "host",
              std::string(hpcn_NO_BOXES) + "[CHANNEL_0]\nTCP_MODE=1\nTCP_SERVER_ADDR=127.0.0.1\nTCP_SERVER_PORT=" +
                  std::to_string(c_Gw.Port()) + "\n",
              &c_Boxes);
  // devices prints its count line and then one line per name; device-name 1 repeats index 1, and
  // device-name 2 is past the end of the list.
  c_Host.Start({"devices", "device-name", "1", "device-name", "2"});
  EXPECT_EQ(c_Host.Finish(), 1) << c_Host.Errors();  // the last index is not in the list
  // maxlen=14 is one more than the 13 characters of "17 Remote one", the longer name.
  const std::vector<std::string> c_Lines = {
      "devices 0 count=2 maxlen=14",
      "device-name 0 index=0 name=\"17 Remote one\"",
      "device-name 0 index=1 name=\"9 B\"",
      "device-name 0 index=1 name=\"9 B\"",
      "device-name -1 index=2",
  };
  EXPECT_EQ(c_Host.Lines(), c_Lines);
  EXPECT_NE(c_Host.Errors().find("CANtcp_GetDeviceName failed on channel 0 index=2"), std::string::npos);
  EXPECT_EQ(c_Gw.Finish(), 0) << c_Gw.Events();
  EXPECT_FALSE(c_Boxes.Contains("zeltcp: ")) << ::testing::PrintToString(c_Boxes.Boxes());
}

TEST(Zelcanhost, BadArgumentsGiveAMessageAndRunNothing) {
  TempDir c_Dir;
  const std::string c_Library = SystemPath(ZELTCP_DLL_PATH);
  // Exit code 2 marks an argument error and 3 a library that cannot be used; in both cases the
  // output file must stay empty.
  struct {
    std::vector<std::string> c_Args;
    int s32_Exit;
    const char *pcn_Error;
  } const ac_Cases[] = {
      {{}, 2, "usage: zelcanhost <library>"},
      {{c_Library}, 2, "no command given"},
      {{"--channel", "1", "info"}, 2, "first argument must be the driver library"},
      {{c_Library, "info", "frobnicate"}, 2, "unknown command \"frobnicate\""},
      {{c_Library, "--verbose", "info"}, 2, "unknown command or option \"--verbose\""},
      {{c_Library, "--channel", "256", "info"}, 2, "bad channel number \"256\""},
      {{c_Library, "--channel"}, 2, "--channel needs a channel number"},
      {{c_Library, "--timeout", "600001", "info"}, 2, "bad time-out"},
      {{c_Library, "info", "sleep"}, 2, "sleep needs milliseconds"},
      {{c_Library, "info", "wait-read", "-5"}, 2, "bad time for wait-read \"-5\""},
      {{c_Library, "info", "read", "0"}, 2, "bad read count \"0\""},
      {{c_Library, "info", "send"}, 2, "send needs an identifier"},
      {{c_Library, "info", "send", "12g"}, 2, "bad identifier \"12g\""},
      {{c_Library, "info", "send", "800"}, 2, "an 11-bit identifier is at most 7FF"},
      {{c_Library, "info", "send", "20000000", "--ext"}, 2, "a 29-bit identifier is at most 1FFFFFFF"},
      {{c_Library, "info", "send", "123", "010"}, 2, "bad data \"010\""},
      {{c_Library, "info", "send", "123", "010203040506070809"}, 2, "bad data"},
      {{c_Library, "info", "send", "123", "--dlc", "9"}, 2, "--dlc needs a data length code from 0 to 8"},
      {{c_Library, "info", "send", "123", "--fd"}, 2, "unknown send option \"--fd\""},
      {{c_Library, "devices", "device-name"}, 2, "device-name needs an index"},
      {{c_Library, "device-name", "x"}, 2, "device-name needs an index"},
      {{SystemPath((c_Dir.Path() / "missing.dll").string()), "info"}, 3, "cannot load"},
      {{zelcanhosttest::ForeignLibraryPath(), "info"}, 3, "has no export CANext_DLL_Info"},
  };
  int s32_Case = 0;
  for (const auto &rc_Case : ac_Cases) {
    // No box watcher here, though the ini still turns boxes off. Each case has its own folder,
    // case0 onward.
    Host c_Host(c_Dir, "case" + std::to_string(s32_Case++), hpcn_NO_BOXES);
    c_Host.StartRaw(rc_Case.c_Args);
    // A shorter limit than the default 60 s, since no case gets as far as running a command.
    EXPECT_EQ(c_Host.Finish(30000U), rc_Case.s32_Exit) << rc_Case.pcn_Error;
    EXPECT_EQ(c_Host.Lines(), std::vector<std::string>()) << rc_Case.pcn_Error;  // nothing was run
    EXPECT_NE(c_Host.Errors().find(rc_Case.pcn_Error), std::string::npos)
        << "expected \"" << rc_Case.pcn_Error << "\" in: " << c_Host.Errors();
  }
}

}  // namespace
