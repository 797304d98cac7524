// The protocol file zeltcp.txt as the real library writes it, loaded by file name, with a
// loopback host (127.0.0.1 only); and the driver object's error reports from a second thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Childprocess.h"
#include "driver/Ccandlltcp.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/smalldisk.h"
#include "zeltest/waituntil.h"
#include "zeltest/ports.h"

namespace {

using looppeers::TcpHostPeer;
using looppeers::TcpPeer;
using looppeers::Wire;
using zeltcptest::TempDir;
using zeltcptest::ZeltcpDll;
using Bytes = std::vector<uint8_t>;

std::vector<std::string> FileLines(const TempDir &dir) { return zeltcptest::CrLfLines(dir.Read("zeltcp.txt")); }

// The lines without their 14-character stamp and "; " (time-stamp mode 1).
std::vector<std::string> Texts(const TempDir &dir) {
  std::vector<std::string> texts;
  for (const std::string &line : FileLines(dir)) {
    texts.push_back(line.size() >= 16 && line.substr(14, 2) == "; " ? line.substr(16) : "bad stamp: " + line);
  }
  return texts;
}

// Every exported call, in its OK and its failure form, through the real library into the real
// file: each row is one call (or a few) and the lines it must add. A host peer answers for
// channel 0; channel 1 listens without a peer.
TEST(ZeltcpProtocolFile, EveryCallWritesItsLine) {
  TempDir dir;
  auto host = std::make_unique<TcpHostPeer>();
  const std::string host_port = std::to_string(host->Port());
  const zeltest::RefusedTcpPort refused_gateway;
  const std::string gateway_port = std::to_string(refused_gateway.Port());
  // Channel 1 listens on a port it binds itself: it opens and closes once first, and while that
  // fails (another program may have taken the port since it was picked) the library is loaded
  // again on a new port. The file then begins with these two lines.
  std::unique_ptr<ZeltcpDll> dll;
  std::vector<std::string> opening_boxes;
  const uint16_t listen_port = zeltcptest::LoadOnFreePort(
      dll, dir,
      [&](const uint16_t port) {
        return "[zeltcp]\nDEBUG_FILE_CREATE=1\nDLL_ERROR_MESSAGES_ENABLED=0\n"
               "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" +
               host_port + "\nTCP_SERVER_ADDR=127.0.0.1\nTCP_SERVER_PORT=" + gateway_port +
               "\n[CHANNEL_1]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\n"
               "TCP_LISTEN_PORT=" +
               std::to_string(port) + "\n";
      },
      [](ZeltcpDll &opened) { return opened.CANext_Init(1) == 0 && opened.CANext_Exit(1) == 0; }, zeltest::FreeTcpPort,
      zeltest::TcpPortTaken, &opening_boxes);
  ASSERT_NE(listen_port, 0);
  EXPECT_TRUE(opening_boxes.empty());
  zeltest::BoxWatcher boxes;  // the rest of the run
  ZeltcpDll &d = *dll;
  std::unique_ptr<TcpPeer> peer;

  // Calls a read until it takes a valid frame (an empty poll writes no line).
  auto read_until_ok = [&](const std::function<int32_t()> &read) {
    EXPECT_TRUE(looppeers::WaitUntil([&] { return read() == 0; }));
  };
  T_CANMsg std_msg{0x123, 2, 0xEE, {1, 2}};
  T_CANExtMsg ext_msg{0x80000456U, 1, 0xEE, {0xAA}};
  T_CANExtMsg ext_rtr{0x456U, 0, 0, {}};
  T_ZELCAN_Msg_TX tx{0x7FF, 0, 8, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  T_CANMsg m;
  T_CANExtMsg e;
  T_ZELCAN_Msg_RX rx;
  T_CANStatus st;
  T_CANDLLInfo info;
  uint64_t time = 0;
  int32_t count = 0, length = 0;
  char name[64] = {};
  const std::string no_frame = "0x000007FF; 11B; RTR; 8; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; ";
  const std::string std_columns = "0x00000123; 11B; STD; 2; 0x01; 0x02; ;;;;;;";
  const std::string ext_columns = "0x00000456; 29B; STD; 1; 0xAA; ;;;;;;;";
  const std::string rtr_columns = "0x00000456; 11B; STD; 0; ;;;;;;;;";
  const std::string refused = "Additional log message: Could not connect to host 127.0.0.1::" + host_port + "!";

  // Lines a row's call adds beyond its fixed ones (the status calls of a wait).
  std::vector<std::string> extra;
  struct Row {
    std::function<void()> call;
    std::vector<std::string> lines;
  };
  const std::vector<Row> rows = {
      // Channel 0 opens to the host peer: every call succeeds.
      {[&] {
         EXPECT_EQ(d.CAN_Init(), 0);
         peer = host->Accept();
       },
       {"CAN_Init; OK"}},
      {[&] { EXPECT_EQ(d.CAN_Send_Msg(&std_msg), 0); }, {"CAN_Send_Msg; OK; " + std_columns}},
      // A remote frame's line shows a data frame: only the name tells.
      {[&] { EXPECT_EQ(d.CAN_Send_RTR(&std_msg), 0); }, {"CAN_Send_RTR; OK; " + std_columns}},
      {[&] { EXPECT_EQ(d.CAN_Send_extMsg(&ext_msg), 0); }, {"CAN_Send_ExtMsg; OK; " + ext_columns}},
      {[&] { EXPECT_EQ(d.CAN_Send_extRTR(&ext_rtr), 0); }, {"CAN_Send_ExtRTR; OK; " + rtr_columns}},
      {[&] { EXPECT_EQ(d.CANext_Send_Msg(1, &tx), 0); }, {"CANext_Send_Msg[CH1]; OK; " + no_frame}},
      // Empty polls leave no line; so does a send without a record.
      {[&] {
         EXPECT_EQ(d.CAN_Read_Msg(&m), -1);
         EXPECT_EQ(d.CAN_Read_extMsg(&e), -1);
         EXPECT_EQ(d.CANext_Read_Msg(0, &rx), -1);
         EXPECT_EQ(d.CANext_Read_Msg_Timeout(0, 0, &rx), -1);
         EXPECT_EQ(d.CAN_Send_Msg(nullptr), -1);
       },
       {}},
      // The host answers with frames; one with invalid flags (a failure with its line) comes
      // before a valid one, so that the read of the valid one has taken it.
      {[&] {
         Bytes frames;
         for (const Bytes &f :
              {Wire(0x321, 0, 3, 1), Wire(0x300, 4, 8, 0), Wire(0x322, 0, 1, 0x30), Wire(0x1234567, 2, 2, 9),
               Wire(0x301, 5, 8, 0), Wire(0x323, 0, 1, 0x31), Wire(0x100, 0, 1, 0x20), Wire(0x302, 6, 8, 0),
               Wire(0x324, 0, 1, 0x32), Wire(0x101, 1, 0, 0), Wire(0x303, 7, 8, 0)}) {
           frames.insert(frames.end(), f.begin(), f.end());
         }
         ASSERT_TRUE(peer->Send(frames));
         read_until_ok([&] { return d.CAN_Read_Msg(&m); });
       },
       {"CAN_Read_Msg; OK; 0x00000321; 11B; STD; 3; 0x01; 0x02; 0x03; ;;;;;"}},
      {[&] { read_until_ok([&] { return d.CAN_Read_Msg(&m); }); },
       {"CAN_Read_Msg; ERR", "CAN_Read_Msg; OK; 0x00000322; 11B; STD; 1; 0x30; ;;;;;;;"}},
      {[&] { read_until_ok([&] { return d.CAN_Read_extMsg(&e); }); },
       {"CAN_Read_ExtMsg; OK; 0x01234567; 29B; STD; 2; 0x09; 0x0A; ;;;;;;"}},
      {[&] { read_until_ok([&] { return d.CAN_Read_extMsg(&e); }); },
       {"CAN_Read_ExtMsg; ERR", "CAN_Read_ExtMsg; OK; 0x00000323; 11B; STD; 1; 0x31; ;;;;;;;"}},
      {[&] { read_until_ok([&] { return d.CANext_Read_Msg(1, &rx); }); },
       {"CANext_Read_Msg[CH1]; OK; 0x00000100; 11B; STD; 1; 0x20; ;;;;;;;"}},
      {[&] { read_until_ok([&] { return d.CANext_Read_Msg(0, &rx); }); },
       {"CANext_Read_Msg[CH0]; ERROR", "CANext_Read_Msg[CH0]; OK; 0x00000324; 11B; STD; 1; 0x32; ;;;;;;;"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg_Timeout(0, 2000, &rx), 0); },
       {"CANext_Read_MsgTimeout[CH0][TO:002000ms]; OK; 0x00000101; 11B; RTR; 0; ;;;;;;;;"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg_Timeout(0, 1000, &rx), -1); },
       {"CANext_Read_MsgTimeout[CH0][TO:1000d; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Status(&st), 0); }, {"CAN_Status; OK"}},
      {[&] { EXPECT_EQ(d.CAN_DLL_Info(&info), 0); }, {"CAN_DLL_Info; OK"}},
      // The setup dialogs, cancelled.
      {[&] {
         const zeltcptest::SetupCanceller canceller;
         d.CAN_InterfaceSetup(7);
       },
       {"CAN_InterfaceSetup"}},
      {[&] {
         const zeltcptest::SetupCanceller canceller;
         EXPECT_EQ(d.CANext_InterfaceSetup(1), 0);
       },
       {"CANext_InterfaceSetup[CH1]; OK; CHG: NO"}},
      {[&] { EXPECT_EQ(d.CANext_Status(1, &st), 0); }, {"CANext_Status[CH1]; OK"}},
      {[&] { EXPECT_EQ(d.CANext_DLL_Info(1, &info), 0); }, {"CANext_DLL_Info[CH1]; OK"}},
      {[&] { EXPECT_EQ(d.CANext_Get_Num_Channels(), 2); }, {"CANext_Get_Num_Channels; CHANNELS: 2"}},
      {[&] {
         time = 0;
         EXPECT_EQ(d.CANext_Get_System_Time(&time), 0);
       },
       {"time"}},
      // Failures: a null pointer, a channel out of range.
      {[&] { EXPECT_EQ(d.CANext_Get_System_Time(nullptr), -1); }, {"CANext_Get_System_Time; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Status(nullptr), -1); }, {"CAN_Status; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_DLL_Info(nullptr), -1); }, {"CAN_DLL_Info; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Read_Msg(nullptr), -1); }, {"CAN_Read_Msg; ERR"}},
      {[&] { EXPECT_EQ(d.CANext_Init(9), -1); }, {"CANext_Init[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Exit(9), -1); }, {"CANext_Exit[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Bitrate(9, 250), -1); }, {"CANext_Bitrate[CH9]; Bitrate: 250; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg(9, &rx), -1); }, {"CANext_Read_Msg[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg_Timeout(9, 100, &rx), -1); }, {"CANext_Read_MsgTimeout[CH9][TO:100d; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Send_Msg(9, &tx), -1); }, {"CANext_Send_Msg[CH9]; ERR; " + no_frame}},
      {[&] { EXPECT_EQ(d.CANext_InterfaceSetup(9), -1); }, {"CANext_InterfaceSetup[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Status(9, &st), -1); }, {"CANext_Status[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Init_One_ID(9, 500, static_cast<int32_t>(0x80000123U)), -1); },
       {"CANext_InitOneID[CH9]; Bitrate: 500d; ID: 0x80000123; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_DLL_Info(9, &info), -1); }, {"CANext_DLL_Info[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANtcp_ReadDeviceListFromServer(9, &count, &length), -1); },
       {"CANtcp_ReadDeviceListFromServer[CH9]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANtcp_GetDeviceName(9, 3, name), -1); }, {"CANtcpGetOneDeviceName[CH9]; Index: 3; ERROR"}},
      // The gateway server cannot be reached: the error reporter's lines come first.
      {[&] { EXPECT_EQ(d.CANtcp_ReadDeviceListFromServer(0, &count, &length), -1); },
       {"Additional log message: ConnectToServer: Could not open connection!",
        "Additional log message: Could not read device list", "CANtcp_ReadDeviceListFromServer[CH0]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANtcp_GetDeviceName(0, 3, name), -1); }, {"CANtcpGetOneDeviceName[CH0]; Index: 3; ERROR"}},
      // The openings, each on its channel's configuration.
      {[&] { EXPECT_EQ(d.CAN_Init_One_ID(125, 0x123), 0); }, {"CAN_InitOneID; Bitrate: 125; ID: 0x00000123; OK"}},
      {[&] { EXPECT_EQ(d.CANext_Init_One_ID(1, 250, static_cast<int32_t>(0x80000124U)), 0); },
       {"CANext_InitOneID[CH1]; Bitrate: 250d; ID: 0x80000124; OK"}},
      {[&] { EXPECT_EQ(d.CAN_Bitrate(500), 0); }, {"CAN_Bitrate; Bitrate: 500; OK"}},
      {[&] { EXPECT_EQ(d.CANext_Bitrate(1, 1000), 0); }, {"CANext_Bitrate[CH1]; Bitrate: 1000; OK"}},
      {[&] { EXPECT_EQ(d.CAN_Reset(), 0); }, {"CAN_Reset; OK"}},
      {[&] { EXPECT_EQ(d.CAN_Exit(), 0); }, {"CAN_Exit; OK"}},
      // Channel 1 listens without a peer: the tick marks the connection lost, and sends and
      // reads fail.
      {[&] {
         EXPECT_EQ(d.CANext_Init(1), 0);
         ASSERT_TRUE(looppeers::WaitUntil([&] {
           d.Pump(50);
           T_CANStatus s;
           EXPECT_EQ(d.CANext_Status(0, &s), 0);
           extra.push_back("CANext_Status[CH0]; OK");
           return s.as32_Words[0] == 1;
         }));
       },
       {"CANext_Init[CH1]; OK"}},
      {[&] { EXPECT_EQ(d.CAN_Send_Msg(&std_msg), -1); }, {"CAN_Send_Msg; ERR; " + std_columns}},
      {[&] { EXPECT_EQ(d.CAN_Send_RTR(&std_msg), -1); }, {"CAN_Send_RTR; ERR; " + std_columns}},
      {[&] { EXPECT_EQ(d.CAN_Send_extMsg(&ext_msg), -1); }, {"CAN_Send_ExtMsg; ERR; " + ext_columns}},
      {[&] { EXPECT_EQ(d.CAN_Send_extRTR(&ext_rtr), -1); }, {"CAN_Send_ExtRTR; ERR; " + rtr_columns}},
      {[&] { EXPECT_EQ(d.CANext_Send_Msg(0, &tx), -1); }, {"CANext_Send_Msg[CH0]; ERR; " + no_frame}},
      // An empty queue of a lost connection is a failure and has its line.
      {[&] { EXPECT_EQ(d.CAN_Read_Msg(&m), -1); }, {"CAN_Read_Msg; ERR"}},
      {[&] { EXPECT_EQ(d.CAN_Read_extMsg(&e), -1); }, {"CAN_Read_ExtMsg; ERR"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg(0, &rx), -1); }, {"CANext_Read_Msg[CH0]; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Read_Msg_Timeout(0, 20, &rx), -1); }, {"CANext_Read_MsgTimeout[CH0][TO:20d; ERROR"}},
      {[&] { EXPECT_EQ(d.CANext_Exit(1), 0); }, {"CANext_Exit[CH1]; OK"}},
      // The host is gone: the openings of channel 0 fail, after the reporter's line.
      {[&] {
         peer.reset();
         host.reset();
         EXPECT_EQ(d.CAN_Init(), -1);
       },
       {refused, "CAN_Init; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Reset(), -1); }, {refused, "CAN_Reset; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Bitrate(250), -1); }, {refused, "CAN_Bitrate; Bitrate: 250; ERROR"}},
      {[&] { EXPECT_EQ(d.CAN_Init_One_ID(250, 0x10), -1); },
       {refused, "CAN_InitOneID; Bitrate: 250; ID: 0x00000010; ERROR"}},
  };

  // The file is read once the library has let go of it (Windows lets nobody else open it).
  std::vector<std::string> expected = {"ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start",
                                       "DLL_PROCESS_ATTACH", "CANext_Init[CH1]; OK", "CANext_Exit[CH1]; OK"};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    extra.clear();
    rows[i].call();
    for (const std::string &line : rows[i].lines) {
      expected.push_back(line == "time" ? "CANext_Get_System_Time; TIME: " + std::to_string(time) : line);
    }
    expected.insert(expected.end(), extra.begin(), extra.end());
  }
  dll.reset();
  expected.push_back("DLL_PROCESS_DETACH");
  const std::vector<std::string> texts = Texts(dir);
  for (size_t i = 0; i < expected.size() || i < texts.size(); ++i) {
    ASSERT_EQ(i < texts.size() ? texts[i] : "(missing)", i < expected.size() ? expected[i] : "(none)") << "line " << i;
  }
  EXPECT_TRUE(boxes.Boxes().empty());  // boxes are off; the reports went only to the file
}

TEST(ZeltcpProtocolFile, HeaderAndStampsOfEachModeAndTheInterpretedColumns) {
  TempDir dir;
  const std::regex number_stamp("^\\d{10}\\.\\d{3}; .*");
  const std::regex calendar_stamp("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d:\\d{3}\\.\\d{3}; ; .*");
  struct {
    const char *keys;
    const char *header_mode;
    const std::regex &stamp;
    std::string columns;  // of CANext_Send_Msg of a QVB get_snr request on the INI's send identifier
  } const cases[] = {
      {"DEBUG_FILE_TIMESTAMP=1\nDEBUG_FILE_MODE=3\nPP_QVB_SEND_ID=0x60\n",
       "Milliseconds.microseconds from system start", number_stamp,
       "0x00000060; 11B; STD; 2; 0x03; 0x21; ;;;;;;" + std::string(30, ' ') + "REQ Node  03 get_snr ;"},
      {"DEBUG_FILE_TIMESTAMP=0\nDEBUG_FILE_MODE=200\nPP_QVB_SEND_ID=0x60\n", "Calendar time absolute", calendar_stamp,
       "0x00000060; 11B; STD; 2; 0x03; 0x21; ;;;;;;"},
      {"DEBUG_FILE_TIMESTAMP=2\nDEBUG_FILE_MODE=-1\nPP_QVB_SEND_ID=0x60\n",
       "Milliseconds.microseconds between individual function calls", number_stamp,
       "0x00000060; 11B; STD; 2; 0x03; 0x21; ;;;;;;"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    dir.Write("zeltcp.ini", std::string("[zeltcp]\nDEBUG_FILE_CREATE=1\n") + c.keys + "[CHANNEL_0]\nTCP_MODE=0\n");
    dir.Write("zeltcp.txt", "a file of an earlier run\r\n");
    {
      ZeltcpDll dll;
      T_ZELCAN_Msg_TX tx{0x60, 0, 2, 0, 0, {0x03, 0x21}};
      EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), 0);  // no transport open: handed to none
    }
    const std::vector<std::string> lines = FileLines(dir);
    ASSERT_EQ(lines.size(), 4U);
    for (const std::string &line : lines) {
      EXPECT_TRUE(std::regex_match(line, c.stamp)) << line;
    }
    const size_t text = lines[0].find("ZELTCP.DLL");
    ASSERT_NE(text, std::string::npos);
    EXPECT_EQ(lines[0].substr(text), std::string("ZELTCP.DLL V1.00r2; Timestamps: ") + c.header_mode);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 20), "; DLL_PROCESS_ATTACH");
    EXPECT_EQ(lines[2].substr(lines[2].find("CANext_Send_Msg")), "CANext_Send_Msg[CH0]; OK; " + c.columns);
    EXPECT_EQ(lines[3].substr(lines[3].size() - 20), "; DLL_PROCESS_DETACH");
  }
}

TEST(ZeltcpProtocolFile, ADriverWithoutItsFileWorksOnSilently) {
  TempDir dir;
  std::filesystem::create_directories(dir.Path() / "zeltcp.txt");  // cannot be created
  // The library binds the port itself: while the init fails (another program may have taken the
  // port since it was picked; its box is answered) the library is loaded again on a new port.
  const uint16_t port = zeltest::OpenOnFreePort([&](const uint16_t listen_port) {
    dir.Write("zeltcp.ini",
              "[zeltcp]\nDEBUG_FILE_CREATE=1\n[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\n"
              "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                  std::to_string(listen_port) + "\n");
    zeltest::BoxWatcher boxes;
    {
      ZeltcpDll dll;
      EXPECT_TRUE(dll.Loaded());
      if (!dll.Loaded() || (dll.CAN_Init() != 0)) {
        return false;
      }
      EXPECT_EQ(dll.CANext_Get_Num_Channels(), 1);
      EXPECT_EQ(dll.CAN_Exit(), 0);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    return true;
  });
  ASSERT_NE(port, 0);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "zeltcp.txt"));
}

// A host that returns from main with the library still loaded: the detach step runs after the
// host's exit handlers, and still writes its line with the driver's clocks, without a sanitizer
// report (native builds) or a crash.
TEST(ZeltcpProtocolFile, AHostThatExitsWithTheLibraryLoadedGetsItsDetachLine) {
  TempDir dir;
  dir.Write("zeltcp.ini",
            "[zeltcp]\nDEBUG_FILE_CREATE=1\nDEBUG_FILE_TIMESTAMP=1\nDLL_ERROR_MESSAGES_ENABLED=0\n"
            "[CHANNEL_0]\nTCP_MODE=0\n");
  const std::string out = (dir.Path() / "host.out").string();
  const std::string err = (dir.Path() / "host.err").string();
  zelcanhosttest::C_ChildProcess host;
  ASSERT_TRUE(host.Start({zelcanhosttest::SystemPath(ZELTCP_EXIT_HOST_PATH), zeltcptest::DllPath()},
                         dir.Path().string(), out, err));
  int code = -1;
  if (!host.Wait(60000U, code)) {
    host.Kill();
    FAIL() << "the host did not end";
  }
  const std::string said = dir.Read("host.err");
  EXPECT_EQ(code, 0) << said;
  EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
  EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
  const std::vector<std::string> texts = Texts(dir);
  ASSERT_EQ(texts.size(), 3U) << said;
  EXPECT_EQ(texts[1], "DLL_PROCESS_ATTACH");
  EXPECT_EQ(texts[2], "DLL_PROCESS_DETACH");
}

// True when the line is a proper beginning of a line with that text (time-stamp mode 1).
bool IsCutLineOf(const std::string &line, const std::string &text) {
  const std::string whole = "0000000000.000; " + text;
  if (line.size() >= whole.size()) {
    return false;
  }
  for (size_t i = 0; i < line.size(); ++i) {
    const bool matches = (i < 10 || (i > 10 && i < 14)) ? (line[i] >= '0' && line[i] <= '9') : line[i] == whole[i];
    if (!matches) {
      return false;
    }
  }
  return true;
}

// The disk fills up while the host calls the library: a line that the system takes only in part
// is cut off again, or, where the file system cannot cut a file, stays on a line of its own.
// No line is glued to a cut one, the lines that find room come out whole, and the calls work
// and return as usual meanwhile.
TEST(ZeltcpProtocolFile, AFullDiskLeavesNoLineGluedToACutOne) {
  TempDir dir;
  zeltest::BoxWatcher boxes;
  const std::filesystem::path disk = dir.Path() / "disk";
  std::filesystem::create_directories(disk);
  const std::regex whole_line("^\\d{10}\\.\\d{3}; (.*)$");
  constexpr size_t kCallsWithRoom = 10;  // before the disk runs full and after it has room again
  struct {
    const char *name;
    bool refuse_truncation;
  } const cases[] = {{"the cut part is cut off again", false}, {"the file system cannot cut a file", true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = {"ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start",
                                         "DLL_PROCESS_ATTACH"};
    long slowest_ms = 0;
    std::string contents;
    std::string skip;
    // Runs in the small disk, the library's current folder.
    const auto body = [&] {
      if (c.refuse_truncation && !zeltest::RefuseFileTruncation(skip)) {
        return;
      }
      zeltest::WriteBytes("zeltcp.ini",
                          "[zeltcp]\nDEBUG_FILE_CREATE=1\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nTCP_MODE=0\n");
      ZeltcpDll d;
      ASSERT_TRUE(d.Loaded());
      T_ZELCAN_Msg_TX tx{0x181, 0, 8, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
      T_CANDLLInfo info;
      // Lines of different lengths, so that the disk runs full inside a line.
      const struct {
        std::function<int32_t()> call;
        int32_t result;
        std::string text;
      } calls[] = {
          {[&] { return d.CANext_Send_Msg(0, &tx); }, 0,
           "CANext_Send_Msg[CH0]; OK; 0x00000181; 11B; STD; 8; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; "},
          {[&] { return d.CANext_Get_Num_Channels(); }, 1, "CANext_Get_Num_Channels; CHANNELS: 1"},
          {[&] { return d.CANext_Init(9); }, -1, "CANext_Init[CH9]; ERROR"},
          {[&] { return d.CAN_DLL_Info(&info); }, 0, "CAN_DLL_Info; OK"},
      };
      size_t next = 0;
      auto make_calls = [&](size_t count) {
        for (size_t i = 0; i < count; ++i, ++next) {
          const auto &call = calls[next % (sizeof(calls) / sizeof(calls[0]))];
          const auto start = std::chrono::steady_clock::now();
          EXPECT_EQ(call.call(), call.result) << call.text;
          slowest_ms = std::max(slowest_ms, zeltest::MsSince(start));
          expected.push_back(call.text);
        }
      };
      make_calls(kCallsWithRoom);
      ASSERT_TRUE(zeltest::FillDisk("filler"));
      make_calls(300);  // some 20 KiB of lines
      std::filesystem::remove("filler");
      make_calls(kCallsWithRoom);
      d.Unload();
      contents = zeltest::ReadBytes("zeltcp.txt");
    };
    std::string error;
    if (!zeltest::RunOnSmallDisk(disk.string(), 64, body, error)) {
      GTEST_SKIP() << error;
    }
    if (!skip.empty()) {
      GTEST_SKIP() << skip;
    }
    expected.push_back("DLL_PROCESS_DETACH");
    EXPECT_LT(slowest_ms, 1000);
    EXPECT_TRUE(boxes.Boxes().empty());

    // The lines follow the calls in order, each whole, those of calls left out missing; where
    // the file cannot be cut, one line is the cut beginning of the next call's line.
    const std::vector<std::string> lines = zeltcptest::CrLfLines(contents);
    size_t next = 0;
    int cut = 0;
    for (const std::string &line : lines) {
      std::smatch match;
      if (c.refuse_truncation && next < expected.size() && IsCutLineOf(line, expected[next])) {
        ++cut;
      } else {
        ASSERT_TRUE(std::regex_match(line, match, whole_line)) << "a broken line: " << line;
        while (next < expected.size() && expected[next] != match[1].str()) {
          ++next;
        }
        ASSERT_LT(next, expected.size()) << "not a line of the calls, or out of order: " << line;
      }
      ++next;
    }
    EXPECT_EQ(cut, c.refuse_truncation ? 1 : 0);
    ASSERT_LT(lines.size(), expected.size()) << "the disk never ran full";
    // Once there was room again, every call has its line.
    ASSERT_GE(lines.size(), kCallsWithRoom + 1);
    for (size_t i = 1; i <= kCallsWithRoom + 1; ++i) {
      const std::string &line = lines[lines.size() - i];
      EXPECT_EQ(line.substr(std::min<size_t>(16, line.size())), expected[expected.size() - i]);
    }
  }
}

// The gateway client reports its link's errors from its own thread through the driver's error
// reporter while the host sends: both kinds of line come out whole, one after the other.
TEST(ZeltcpProtocolFile, ReportsOfAnotherThreadAndTheHostsCallsDoNotInterleave) {
  TempDir dir;
  looppeers::BoxRecorder boxes;
  dir.Write("zeltcp.ini", "[zeltcp]\nDEBUG_FILE_CREATE=1\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nTCP_MODE=0\n");
  constexpr int kLines = 3000;
  {
    C_CANDLLTcp driver("zeltcp", "zeltcp", "V1.00r2");
    ASSERT_EQ(driver.ProcessAttach(nullptr), 0);
    C_Dll_Error_Msgs *const reporter = driver.GetErrorReporter();
    ASSERT_NE(reporter, nullptr);
    std::thread link([&] {
      for (int i = 0; i < kLines; ++i) {
        reporter->Show("Travik link: no answer " + std::to_string(i) + "\r\n", "zeltcp", 0);
      }
    });
    T_ZELCAN_Msg_TX tx{0x181, 0, 8, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    for (int i = 0; i < kLines; ++i) {
      EXPECT_EQ(driver.CANext_Send_Msg(0, &tx), 0);
    }
    link.join();
    driver.ProcessDetach(false);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  int sends = 0, reports = 0;
  const std::vector<std::string> texts = Texts(dir);
  ASSERT_EQ(texts.size(), 2U + 2U * kLines + 1U);
  for (size_t i = 2; i + 1 < texts.size(); ++i) {
    if (texts[i] ==
        "CANext_Send_Msg[CH0]; OK; 0x00000181; 11B; STD; 8; 0x01; 0x02; 0x03; 0x04; 0x05; 0x06; 0x07; 0x08; ") {
      ++sends;
    } else if (texts[i] == "Additional log message: Travik link: no answer " + std::to_string(reports) + "..") {
      ++reports;
    } else {
      ADD_FAILURE() << "line " << i << ": " << texts[i];
      break;
    }
  }
  EXPECT_EQ(sends, kLines);
  EXPECT_EQ(reports, kLines);
}

}  // namespace
