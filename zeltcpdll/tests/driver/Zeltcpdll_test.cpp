// The real zeltcp library, loaded by file name, with loopback peers (127.0.0.1 only).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <future>

#include "Childprocess.h"
#include "driver/Ccandlltcp.h"
#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "zelplat/sleep.h"
#include "zelplat/windirs.h"
#include "zeltest/boxwatcher.h"
#if defined(_WIN32)
#include "zeltest/loaderlock.h"
#endif
#include "zeltest/waituntil.h"
#include "zeltest/windowsdirguard.h"
#include "zeltest/ports.h"

namespace {

using looppeers::TcpHostPeer;
using looppeers::TcpPeer;
using looppeers::Wire;
using zeltcptest::LoadOnFreePort;
using zeltcptest::TempDir;
using zeltcptest::ZeltcpDll;
using Bytes = std::vector<uint8_t>;

std::string Port(uint16_t port) { return std::to_string(port); }

// The bound of a read that waits for what a peer or the library does.
constexpr int32_t kWaitMs = static_cast<int32_t>(zeltest::kBusyMachineWaitMs);

// Dispatches the loading thread's messages until the condition holds (a busy machine's bound).
bool PumpUntil(ZeltcpDll &dll, const std::function<bool()> &condition) {
  return looppeers::WaitUntil([&] {
    dll.Pump(20);
    return condition();
  });
}

int32_t StatusWord(ZeltcpDll &dll, int word) {
  T_CANStatus st;
  EXPECT_EQ(dll.CAN_Status(&st), 0);
  return st.as32_Words[word];
}

std::string ListenIni(uint16_t port, const std::string &more = "") {
  return "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + Port(port) + "\n" +
         more;
}

// Connects a peer to the library's listening socket and waits until the library has it.
std::unique_ptr<TcpPeer> ConnectPeer(ZeltcpDll &dll, uint16_t port) {
  auto peer = std::make_unique<TcpPeer>();
  EXPECT_TRUE(peer->ConnectTo(port));
  // The library sends to accepted peers only: probe until this peer gets a frame.
  T_CANMsg probe{};
  probe.u16_ID = 0x7FF;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(zeltest::kBusyMachineWaitMs);
  while (std::chrono::steady_clock::now() < end) {
    dll.CAN_Send_Msg(&probe);
    if (!peer->Read(15, 30).empty()) {
      while (!peer->Read(15, 50).empty()) {
      }
      return peer;
    }
  }
  ADD_FAILURE() << "the library did not accept the peer";
  return peer;
}

// Natively the library keeps its own copy of the platform layer, whose Windows directory is the
// fixed /etc/zelwindows that no test touches: the step into the Windows directory runs on the
// same driver code in this process, with the Windows directory of the test.
#if !defined(_WIN32)
int32_t ChannelsOfAnAttachInThisProcess() {
  C_CANDLLTcp driver("zeltcp", "zeltcp", "V1.00r2");
  (void)driver.ProcessAttach(nullptr);
  const int32_t channels = driver.CANext_Get_Num_Channels();
  driver.ProcessDetach(false);
  return channels;
}
#endif

TEST(ZeltcpDll, LoadsTheIniOfTheCurrentFolderElseOfTheWindowsFolder) {
  TempDir dir;
  const std::string two_channels = "[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=0\n";
#if defined(_WIN32)
  // The library's Windows directory is the system's own.
  const std::filesystem::path win_ini = std::filesystem::path(zelplat::GetWindowsDirectory()) / "zeltcp.ini";
  std::ofstream(win_ini, std::ios::binary) << two_channels;
  {
    ZeltcpDll dll;
    ASSERT_TRUE(dll.Loaded());
    EXPECT_EQ(dll.CANext_Get_Num_Channels(), 2);
  }
#else
  zeltest::TempDir windows;
  const zeltest::WindowsDirGuard windows_dir(windows.Path().string());
  windows.Write("zeltcp.ini", two_channels);
  EXPECT_EQ(ChannelsOfAnAttachInThisProcess(), 2);
#endif
  dir.Write("zeltcp.ini",
            "[CHANNEL_0]\nTCP_MODE=0\n[CHANNEL_1]\nTCP_MODE=0\n[CHANNEL_2]\nTCP_MODE=0\n[CHANNEL_4]\nTCP_MODE=0\n");
  {
    ZeltcpDll dll;
    ASSERT_TRUE(dll.Loaded());
    EXPECT_EQ(dll.CANext_Get_Num_Channels(), 3);
  }
  dir.Write("zeltcp.ini", std::string("\xff\xfe[CHANNEL_0\n=\n\0\0[", 14) + std::string(100000, 'x'));
  {
    ZeltcpDll dll;  // a broken file loads with defaults
    EXPECT_EQ(dll.CANext_Get_Num_Channels(), 1);
    EXPECT_EQ(dll.CAN_Init(), -1);  // direct TCP, no host, no listening socket
  }
#if defined(_WIN32)
  std::error_code ec;
  std::filesystem::remove(win_ini, ec);
#endif
}

#if !defined(_WIN32)
TEST(ZeltcpDll, LoadsDefaultsWhenTheIniIsAPipe) {
  TempDir dir;
  zeltest::TempDir windows;
  const zeltest::WindowsDirGuard windows_dir(windows.Path().string());
  const std::string pipes[] = {(dir.Path() / "zeltcp.ini").string(), (windows.Path() / "zeltcp.ini").string()};
  for (const std::string &pipe : pipes) ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The library passes the pipe of the current folder; the attach in this process goes on to the
  // pipe in the Windows directory.
  auto load = std::async(std::launch::async, [] {
    int32_t loaded = -1;
    {
      ZeltcpDll dll;
      if (dll.Loaded()) loaded = dll.CANext_Get_Num_Channels();
    }
    return std::make_pair(loaded, ChannelsOfAnAttachInThisProcess());
  });
  // Should the load wait for a writer of a pipe, writers that come and go end each wait.
  if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "the load waits for a writer of the pipe";
    while (load.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
      for (const std::string &pipe : pipes) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
      }
    }
  }
  EXPECT_EQ(load.get(), std::make_pair(1, 1));
}
#endif

TEST(ZeltcpDll, SendCallsPutTheirFramesOnTheWire) {
  TempDir dir;
  std::unique_ptr<ZeltcpDll> loaded;
  const uint16_t port = LoadOnFreePort(
      loaded, dir, [](uint16_t p) { return ListenIni(p); }, [](ZeltcpDll &d) { return d.CAN_Init() == 0; });
  ASSERT_NE(port, 0);
  ZeltcpDll &dll = *loaded;
  auto peer = ConnectPeer(dll, port);

  T_CANMsg std_msg{0x123, 3, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(dll.CAN_Send_Msg(&std_msg), 0);
  EXPECT_EQ(peer->Read(15), Wire(0x123, 0, 3, 1));
  EXPECT_EQ(dll.CAN_Send_RTR(&std_msg), 0);
  EXPECT_EQ(peer->Read(15), Wire(0x123, 1, 3, 1));

  struct {
    uint32_t id;
    bool rtr;
    uint8_t flags;
  } const ext_cases[] = {{0x80000123U, false, 2}, {0x123U, false, 0}, {0x80000123U, true, 3}, {0x123U, true, 1}};
  for (const auto &c : ext_cases) {
    T_CANExtMsg ext{c.id, 8, 0, {9, 10, 11, 12, 13, 14, 15, 16}};
    EXPECT_EQ(c.rtr ? dll.CAN_Send_extRTR(&ext) : dll.CAN_Send_extMsg(&ext), 0);
    EXPECT_EQ(peer->Read(15), Wire(c.id, c.flags, 8, 9)) << std::hex << c.id;
  }

  struct {
    uint8_t xtd, dlc, rtr;
    uint32_t wire_id;
    uint8_t flags;
  } const zel_cases[] = {
      {1, 8, 0, 0x123U, 2}, {1, 9, 0, 0x80000123U, 2}, {2, 8, 0, 0x123U, 0},
      {0, 8, 1, 0x123U, 1}, {1, 8, 1, 0x123U, 3},      {0, 8, 2, 0x123U, 0},
  };
  for (const auto &c : zel_cases) {
    T_ZELCAN_Msg_TX tx{0x123U, c.xtd, c.dlc, c.rtr, 0xEE, {20, 21, 22, 23, 24, 25, 26, 27}};
    EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), 0);
    EXPECT_EQ(peer->Read(15), Wire(c.wire_id, c.flags, c.dlc, 20)) << int(c.xtd) << int(c.dlc) << int(c.rtr);
  }
  T_CANStatus st;
  ASSERT_EQ(dll.CAN_Status(&st), 0);
  EXPECT_EQ(st.as32_Words[4], 0);
  EXPECT_EQ(st.as32_Words[9], 125);

  // The other way: the peer's frames, cut from one stream of odd pieces, for each read call.
  Bytes stream;
  for (const Bytes &f :
       {Wire(0x80000456U, 2, 8, 1), Wire(0x456U, 0, 2, 2), Wire(0x457U, 1, 0, 3), Wire(0x1000458U, 2, 9, 4)}) {
    stream.insert(stream.end(), f.begin(), f.end());
  }
  ASSERT_TRUE(peer->Send(Bytes(stream.begin(), stream.begin() + 14)));
  T_ZELCAN_Msg_RX rx;
  EXPECT_EQ(dll.CANext_Read_Msg_Timeout(0, 150, &rx), -1);  // 14 bytes: no frame
  ASSERT_TRUE(peer->Send(Bytes(stream.begin() + 14, stream.end())));
  ASSERT_EQ(dll.CANext_Read_Msg_Timeout(0, kWaitMs, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x456U);  // bit 31 cleared
  EXPECT_EQ(rx.u8_XTD, 1);
  T_CANMsg m;
  ASSERT_EQ(dll.CANext_Read_Msg_Timeout(0, kWaitMs, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x456U);
  EXPECT_EQ(rx.u8_XTD, 0);
  EXPECT_EQ(rx.au8_Data[0], 2);
  ASSERT_TRUE(looppeers::WaitUntil([&] { return dll.CAN_Read_Msg(&m) == 0; }));
  EXPECT_EQ(m.u16_ID, 0x457);
  T_CANExtMsg e;
  ASSERT_TRUE(looppeers::WaitUntil([&] { return dll.CAN_Read_extMsg(&e) == 0; }));
  EXPECT_EQ(e.u32_ID, 0x1000458U);  // DLC 9: as received
  EXPECT_EQ(e.u8_DLC, 9);
  EXPECT_EQ(dll.CAN_Exit(), 0);
}

TEST(ZeltcpDll, ServerServesTwoPeersAndSurvivesBadOnes) {
  TempDir dir;
  std::unique_ptr<ZeltcpDll> loaded;
  const uint16_t port = LoadOnFreePort(
      loaded, dir, [](uint16_t p) { return ListenIni(p); }, [](ZeltcpDll &d) { return d.CAN_Init() == 0; });
  ASSERT_NE(port, 0);
  ZeltcpDll &dll = *loaded;
  auto a = ConnectPeer(dll, port);
  auto b = ConnectPeer(dll, port);
  while (!a->Read(15, 50).empty()) {
  }
  T_CANMsg msg{0x321, 8, 0, {1, 1, 1, 1, 1, 1, 1, 1}};
  ASSERT_EQ(dll.CAN_Send_Msg(&msg), 0);
  const Bytes expected = {'C', 0x21, 0x03, 0, 0, 0, 8, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(a->Read(15), expected);
  EXPECT_EQ(b->Read(15), expected);

  // A peer that sends 14 bytes and closes, one that connects and vanishes: nothing queued.
  {
    TcpPeer half;
    ASSERT_TRUE(half.ConnectTo(port));
    ASSERT_TRUE(half.Send(Bytes(14, 'C')));
    half.Close();
    TcpPeer vanish;
    ASSERT_TRUE(vanish.ConnectTo(port));
    vanish.Close();
  }
  // A flooding peer: every frame arrives, in order, interleaved with the other peer's.
  constexpr int kFrames = 20000;
  std::thread flood([&] {
    Bytes burst;
    for (int i = 0; i < kFrames; ++i) {
      const Bytes f = Wire(static_cast<uint32_t>(i & 0x7FF), 0, 8, static_cast<uint8_t>(i >> 11));
      burst.insert(burst.end(), f.begin(), f.end());
    }
    EXPECT_TRUE(a->Send(burst));
  });
  ASSERT_TRUE(b->Send(Wire(0x7FF, 0, 8, 0xF0)));
  int from_a = 0, from_b = 0;
  T_ZELCAN_Msg_RX rx;
  while (from_a + from_b < kFrames + 1 && dll.CANext_Read_Msg_Timeout(0, kWaitMs, &rx) == 0) {
    if (rx.au8_Data[0] == 0xF0) {
      ++from_b;
    } else {
      EXPECT_EQ(rx.u32_ID, static_cast<uint32_t>(from_a & 0x7FF));
      ++from_a;
    }
  }
  flood.join();
  EXPECT_EQ(from_a, kFrames);
  EXPECT_EQ(from_b, 1);
}

TEST(ZeltcpDll, ClientConnectsToTheHostsThatAnswer) {
  TempDir dir;
  zeltest::BoxWatcher boxes;
  TcpHostPeer host;
  const zeltest::RefusedTcpPort refused;
  const uint16_t down = refused.Port();
  dir.Write("zeltcp.ini", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=2\nHOST_IP=127.0.0.1\nHOST_PORT=" +
                              Port(down) + "\nHOST_IP2=127.0.0.1\nHOST_PORT2=" + Port(host.Port()) + "\n");
  ZeltcpDll dll;
  ASSERT_EQ(dll.CAN_Init(), 0);
  auto peer = host.Accept();
  ASSERT_NE(peer, nullptr);
  EXPECT_TRUE(
      boxes.WaitFor("zeltcp: Could not connect to host 127.0.0.1::" + Port(down) + "!", zeltest::kBusyMachineWaitMs))
      << ::testing::PrintToString(boxes.Boxes());
  T_ZELCAN_Msg_TX tx{0x10, 0, 1, 0, 0, {5}};
  ASSERT_EQ(dll.CANext_Send_Msg(0, &tx), 0);
  EXPECT_EQ(peer->Read(15), (Bytes{'C', 0x10, 0, 0, 0, 0, 1, 5, 0, 0, 0, 0, 0, 0, 0}));
  // Two frames in one write arrive together: once the first is read, the second is queued.
  Bytes two = Wire(0x11, 0, 1, 7);
  const Bytes second = Wire(0x12, 0, 1, 8);
  two.insert(two.end(), second.begin(), second.end());
  ASSERT_TRUE(peer->Send(two));
  T_ZELCAN_Msg_RX rx;
  ASSERT_EQ(dll.CANext_Read_Msg_Timeout(0, kWaitMs, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x11U);

  // The host goes away: the send that notices it reports it, the tick marks the connection lost.
  peer->Close();
  ASSERT_TRUE(looppeers::WaitUntil([&] {
    EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), 0);
    return boxes.Contains("zeltcp: Lost connection to host 127.0.0.1::" + Port(host.Port()) + "!");
  }));
  ASSERT_TRUE(PumpUntil(dll, [&] { return StatusWord(dll, 0) == 1; }));
  EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), -1);

  // Closing keeps the queue; a new opening connects again and clears the flag.
  EXPECT_EQ(dll.CAN_Exit(), 0);
  ASSERT_EQ(dll.CAN_Init(), 0);
  auto again = host.Accept();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(StatusWord(dll, 0), 0);
  ASSERT_EQ(dll.CANext_Read_Msg(0, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x12U);
  EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), 0);
  EXPECT_EQ(again->Read(15).size(), 15U);
}

// A host that answers the filter commands; reply codes are given per command.
void AnswerFilterCommands(TcpHostPeer &host, std::vector<uint8_t> replies, std::vector<Bytes> &commands,
                          std::unique_ptr<TcpPeer> &keep) {
  keep = host.Accept();
  if (!keep) return;
  for (uint8_t reply : replies) {
    Bytes cmd = keep->Read(15);
    if (cmd.empty()) return;
    commands.push_back(cmd);
    // A CAN frame in between is skipped by the exchange.
    keep->Send(Wire(0x1, 0, 0, 0));
    Bytes answer(15, 0);
    answer[0] = 'D';
    answer[1] = reply;
    keep->Send(answer);
  }
}

TEST(ZeltcpDll, RemoteFiltersAreSentAndCheckedAlsoAfterALostConnection) {
  TempDir dir;
  zeltest::BoxWatcher boxes;
  TcpHostPeer host;
  dir.Write("zeltcp.ini",
            "[CHANNEL_0]\nTCP_MODE=0\nREMOTE_MESSAGE_FILTERS=1\nTCPDIRECT_CMD_TIMEOUT=1500\n"
            "NUM_ID_RANGES=2\nID_LOW=0x100\nID_HIGH=0x1FF\nID_TYPE=1\nID_LOW2=0x10000\n"
            "ID_HIGH2=0x1FFFFFFF\nID_TYPE2=3\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" +
                Port(host.Port()) + "\n");
  ZeltcpDll dll;
  std::vector<Bytes> commands;
  std::unique_ptr<TcpPeer> peer;
  std::thread answer([&] { AnswerFilterCommands(host, {0x11, 0x21, 0x21}, commands, peer); });
  EXPECT_EQ(dll.CAN_Init(), 0);
  answer.join();
  ASSERT_EQ(commands.size(), 3U);
  EXPECT_EQ(commands[0], (Bytes{'D', 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(commands[1], (Bytes{'D', 0x20, 0x00, 0x01, 0, 0, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(commands[2], (Bytes{'D', 0x20, 0x00, 0x00, 0x01, 0, 0xFF, 0xFF, 0xFF, 0x1F, 1, 0, 0, 0, 0}));
  EXPECT_FALSE(boxes.Contains("message filters"));

  // The host vanishes; a send notices, the tick marks the channel lost.
  peer->Close();
  ASSERT_TRUE(PumpUntil(dll, [&] {
    T_CANMsg msg{};
    dll.CAN_Send_Msg(&msg);
    return StatusWord(dll, 0) == 1;
  }));
  // Reopening exchanges the filters again in spite of the old flag.
  commands.clear();
  answer = std::thread([&] { AnswerFilterCommands(host, {0x11, 0x21, 0x21}, commands, peer); });
  EXPECT_EQ(dll.CAN_Reset(), 0);
  answer.join();
  EXPECT_EQ(commands.size(), 3U);

  // A wrong reply fails the opening with the box; the connection stays.
  commands.clear();
  answer = std::thread([&] { AnswerFilterCommands(host, {0x12}, commands, peer); });
  EXPECT_EQ(dll.CAN_Reset(), -1);
  answer.join();
  EXPECT_TRUE(
      boxes.WaitFor("zeltcp: CAN_Init: Could not set message filters on remote machine!", zeltest::kBusyMachineWaitMs));
}

TEST(ZeltcpDll, RemoteFiltersWithoutRangesExchangeTheClearCommandOnly) {
  TempDir dir;
  TcpHostPeer host;
  dir.Write("zeltcp.ini",
            "[CHANNEL_0]\nTCP_MODE=0\nREMOTE_MESSAGE_FILTERS=1\nNUM_ID_RANGES=0\nNUM_HOSTS=1\n"
            "HOST_IP=127.0.0.1\nHOST_PORT=" +
                Port(host.Port()) + "\n");
  ZeltcpDll dll;
  std::vector<Bytes> commands;
  std::unique_ptr<TcpPeer> peer;
  std::thread answer([&] { AnswerFilterCommands(host, {0x11}, commands, peer); });
  EXPECT_EQ(dll.CAN_Init(), 0);
  answer.join();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0], (Bytes{'D', 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // The next bytes on the link are the host's next send, not an add-range command.
  T_CANMsg msg{0x321, 1, 0, {9}};
  ASSERT_EQ(dll.CAN_Send_Msg(&msg), 0);
  EXPECT_EQ(peer->Read(15), (Bytes{'C', 0x21, 0x03, 0, 0, 0, 1, 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ZeltcpDll, SupervisionFollowsTheListeningSocketsPeers) {
  TempDir dir;
  std::unique_ptr<ZeltcpDll> loaded;
  const uint16_t port = LoadOnFreePort(
      loaded, dir, [](uint16_t p) { return ListenIni(p); }, [](ZeltcpDll &d) { return d.CAN_Bitrate(500) == 0; });
  ASSERT_NE(port, 0);
  ZeltcpDll &dll = *loaded;
  EXPECT_EQ(StatusWord(dll, 9), 500);
  ASSERT_TRUE(PumpUntil(dll, [&] { return StatusWord(dll, 0) == 1; }));  // nobody connected
  auto peer = std::make_unique<TcpPeer>();
  ASSERT_TRUE(peer->ConnectTo(port));
  ASSERT_TRUE(PumpUntil(dll, [&] { return StatusWord(dll, 0) == 0; }));
  // The timer stops with the channel: the flag keeps its value over more than a tick.
  EXPECT_EQ(dll.CAN_Exit(), 0);
  peer.reset();
  dll.Pump(1300);
  EXPECT_EQ(StatusWord(dll, 0), 0);
}

// The glue layer's message pump step is the thread's message dispatch, as the host's own loop.
TEST(ZeltcpDll, SupervisionTicksInTheGlueLayersMessagePump) {
  TempDir dir;
  std::unique_ptr<ZeltcpDll> loaded;
  const uint16_t port = LoadOnFreePort(
      loaded, dir, [](uint16_t p) { return ListenIni(p); }, [](ZeltcpDll &d) { return d.CAN_Init() == 0; });
  ASSERT_NE(port, 0);
  ZeltcpDll &dll = *loaded;
  const auto handle_messages = dll.Get<void (*)()>("_ZN6ZELTGL24TGL_HandleSystemMessagesEv");
  ASSERT_NE(handle_messages, nullptr);
  // A tick finds no peer, a later one the peer that came.
  T_CANStatus st;
  const auto lost_after_ticks = [&](int32_t lost) {
    return zeltest::WaitUntil(
        [&] {
          handle_messages();
          return dll.CAN_Status(&st) == 0 && st.as32_Words[0] == lost;
        },
        zeltest::kBusyMachineWaitMs);
  };
  EXPECT_TRUE(lost_after_ticks(1));
  TcpPeer peer;
  ASSERT_TRUE(peer.ConnectTo(port));
  EXPECT_TRUE(lost_after_ticks(0));
}

TEST(ZeltcpDll, UdpBatchesSendsAndCutsDatagrams) {
  TempDir dir;
  zelplat::UdpSocket remote;
  ASSERT_TRUE(remote.Bind("127.0.0.1", 0));
  // The first UDP host's port is the channel's own listening port (the same key), so the
  // first host is ourselves; the remote peer is the second host.
  uint16_t listen = 0;
  const auto ini = [&](uint16_t local) {
    listen = zeltest::FreeTcpPort();
    return "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + Port(listen) +
           "\n[CHANNEL_1]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=2\nUDP_HOST_IP=127.0.0.1\n"
           "UDP_HOST_IP2=127.0.0.1\nUDP_LISTENING_PORT2=" +
           Port(remote.LocalPort()) + "\nUDP_LISTENING_PORT=" + Port(local) + "\n";
  };
  std::unique_ptr<ZeltcpDll> loaded;
  const uint16_t local = LoadOnFreePort(
      loaded, dir, ini,
      [](ZeltcpDll &d) {
        return d.CANext_Init(0) == 0 && d.CANext_Init(1) == 0;  // the TCP transport of channel 0 stays
      },
      zeltest::FreeUdpPort,
      [&](uint16_t local) { return zeltest::UdpPortTaken(local) || zeltest::TcpPortTaken(listen); });
  ASSERT_NE(local, 0);
  ZeltcpDll &dll = *loaded;
  constexpr int kFrames = 100;
  for (int i = 0; i < kFrames; ++i) {
    T_ZELCAN_Msg_TX tx{static_cast<uint32_t>(i), 0, 8, 0, 0, {static_cast<uint8_t>(i)}};
    ASSERT_EQ(dll.CANext_Send_Msg(1, &tx), 0);
  }
  int got = 0, datagrams = 0;
  std::vector<uint8_t> buffer(2000);
  while (got < kFrames) {
    size_t n = 0;
    zelplat::Endpoint from;
    if (remote.ReceiveFrom(buffer.data(), buffer.size(), static_cast<uint32_t>(kWaitMs), n, from) !=
        zelplat::NetStatus::kOk)
      break;
    ++datagrams;
    EXPECT_EQ(from.port, local);  // sent from the bound port
    EXPECT_EQ(n % 15, 0U);
    EXPECT_LE(n, 600U);
    for (size_t k = 0; k + 15 <= n; k += 15) {
      EXPECT_EQ(buffer[k], 'C');
      EXPECT_EQ(buffer[k + 1], static_cast<uint8_t>(got));
      ++got;
    }
  }
  EXPECT_EQ(got, kFrames);
  EXPECT_LT(datagrams, kFrames);  // batched

  // The first host is our own port: the same frames come back to us, in order.
  T_ZELCAN_Msg_RX rx;
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(dll.CANext_Read_Msg_Timeout(1, kWaitMs, &rx), 0) << i;
    EXPECT_EQ(rx.u32_ID, static_cast<uint32_t>(i));
  }
  // A datagram of 31 bytes gives two frames; 14 bytes give none.
  zelplat::Endpoint to;
  ASSERT_TRUE(zelplat::Resolve("127.0.0.1", local, to));
  Bytes d = Wire(0x55, 0, 8, 1);
  const Bytes f2 = Wire(0x56, 0, 8, 2);
  d.insert(d.end(), f2.begin(), f2.end());
  d.push_back('C');
  ASSERT_TRUE(remote.SendTo(d.data(), 14, to));
  ASSERT_TRUE(remote.SendTo(d.data(), d.size(), to));
  ASSERT_EQ(dll.CANext_Read_Msg_Timeout(1, kWaitMs, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x55U);
  ASSERT_EQ(dll.CANext_Read_Msg_Timeout(1, kWaitMs, &rx), 0);
  EXPECT_EQ(rx.u32_ID, 0x56U);
  EXPECT_EQ(dll.CANext_Read_Msg_Timeout(1, 200, &rx), -1);
  // Closing channel 1 ends every transport; channel 0 still says open but carries nothing.
  EXPECT_EQ(dll.CANext_Exit(1), 0);
  T_ZELCAN_Msg_TX tx{1, 0, 0, 0, 0, {}};
  EXPECT_EQ(dll.CANext_Send_Msg(0, &tx), 0);
  size_t n = 0;
  zelplat::Endpoint from;
  EXPECT_EQ(remote.ReceiveFrom(buffer.data(), buffer.size(), 200, n, from), zelplat::NetStatus::kTimeout);
}

TEST(ZeltcpDll, ErrorBoxesFollowTheSettingExceptTheAlwaysShownOnes) {
  TempDir dir;
  zeltest::BoxWatcher boxes;
  const zeltest::RefusedTcpPort refused;
  const std::string closed = Port(refused.Port());
  dir.Write("zeltcp.ini",
            "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nTCP_MODE=0\nNUM_HOSTS=1\n"
            "HOST_IP=127.0.0.1\nHOST_PORT=" +
                closed + "\nTCP_SERVER_ADDR=127.0.0.1\nTCP_SERVER_PORT=" + closed + "\n[CHANNEL_1]\nTCP_MODE=7\n");
  ZeltcpDll dll;
  EXPECT_EQ(dll.CANext_Init(0), -1);
  EXPECT_EQ(dll.CANext_Init(1), -1);
  EXPECT_EQ(boxes.Boxes(), std::vector<std::string>{"zeltcp: CAN_Init: No mode selected (TcpDirect or TcpViaTravik)!"});
  // Calls with null records or channels out of range fail quietly.
  EXPECT_EQ(dll.CAN_Read_Msg(nullptr), -1);
  EXPECT_EQ(dll.CANext_Send_Msg(0, nullptr), -1);
  EXPECT_EQ(dll.CANext_Status(0, nullptr), -1);
  EXPECT_EQ(dll.CANext_DLL_Info(0, nullptr), -1);
  EXPECT_EQ(dll.CANext_Get_System_Time(nullptr), -1);
  EXPECT_EQ(dll.CANext_Init(2), -1);
  {
    const zeltcptest::SetupCanceller canceller;  // a cancelled setup dialog
    EXPECT_EQ(dll.CANext_InterfaceSetup(1), 0);
    EXPECT_EQ(dll.CANext_InterfaceSetup(2), -1);
    dll.CAN_InterfaceSetup(0);
  }
  int32_t n = 0, len = 0;
  EXPECT_EQ(dll.CANtcp_ReadDeviceListFromServer(0, &n, &len), -1);
}

TEST(ZeltcpDll, UnloadsWithChannelsOpenAndPeersConnected) {
  TempDir dir;
  TcpHostPeer host;
  uint16_t local = 0;
  const auto ini = [&](uint16_t port) {
    local = zeltest::FreeUdpPort();
    return ListenIni(port, "NUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" + Port(host.Port()) +
                               "\n[CHANNEL_1]\nTCP_MODE=2\nNUM_UDP_HOSTS=1\nUDP_HOST_IP=127.0.0.1\n"
                               "UDP_LISTENING_PORT=" +
                               Port(local) + "\n");
  };
  std::unique_ptr<ZeltcpDll> dll;
  const uint16_t port = LoadOnFreePort(
      dll, dir, ini, [](ZeltcpDll &d) { return d.CANext_Init(0) == 0 && d.CANext_Init(1) == 0; }, zeltest::FreeTcpPort,
      [&](uint16_t port) { return zeltest::TcpPortTaken(port) || zeltest::UdpPortTaken(local); });
  ASSERT_NE(port, 0);
  auto hosted = host.Accept();
  ASSERT_NE(hosted, nullptr);
  auto peer_ptr = ConnectPeer(*dll, port);  // accepted, with its thread running
  TcpPeer &peer = *peer_ptr;
  const auto t0 = std::chrono::steady_clock::now();
  dll.reset();  // unload with everything open
  EXPECT_LT(looppeers::MsSince(t0), 5000);
  // Our peers see their connections end.
  EXPECT_TRUE(looppeers::WaitUntil([&] {
    const zelplat::NetStatus s = peer.C().FillInput(20);
    return s == zelplat::NetStatus::kClosed || s == zelplat::NetStatus::kError;
  }));
}

// The close probe, a host in plain C that links nothing of ours, on a listening channel of a
// free port: the folder, the probe and what it says.
class ListeningProbe {
 public:
  // Starts the probe with its call ("unload") and the options after the go file; the port of
  // the channel, where "<port>" stands in them. 0 when no port opened.
  uint16_t Start(const std::vector<std::string> &options) {
    return zeltest::OpenOnFreePort([&](uint16_t port) {
      dir_.Write("zeltcp.ini", "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n" + ListenIni(port));
      std::vector<std::string> args = {zelcanhosttest::SystemPath(ZELTCP_CLOSE_PROBE_PATH), zeltcptest::DllPath(),
                                       "unload", zelcanhosttest::SystemPath(Go())};
      for (const std::string &option : options) {
        args.push_back(option == "<port>" ? Port(port) : option);
      }
      if (!probe_.Start(args, dir_.Path().string(), (dir_.Path() / "probe.out").string(),
                        (dir_.Path() / "probe.err").string())) {
        return false;
      }
      int code = -1;
      while (Said().find("open 0\n") == std::string::npos) {
        if (probe_.Wait(20, code)) {
          return false;  // the opening failed
        }
      }
      return true;
    });
  }
  std::string Go() const { return (dir_.Path() / "go").string(); }
  void SayGo() { dir_.Write("go", "go\n"); }
  std::string Said() {
    std::string text = dir_.Read("probe.out");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  std::string Errors() { return dir_.Read("probe.err"); }
  // Waits for the probe's end: its exit code, or -1 (killed) when it did not end within 60 s.
  int End() {
    int code = -1;
    if (!probe_.Wait(60000, code)) {
      probe_.Kill();
      return -1;
    }
    return code;
  }
  // How long the unload took, as the probe said; -1 when it did not say.
  long long UnloadMs() {
    const std::string text = Said();
    const std::size_t at = text.find("\nunload ");
    return (at == std::string::npos) ? -1 : std::stoll(text.substr(at + 8));
  }

 private:
  TempDir dir_;
  zelcanhosttest::C_ChildProcess probe_;
};

// Peers keep connecting to a listening channel while its host unloads the library, in a host
// process of its own: the unload returns at once (no peer gets a thread once the unload has
// begun, and nothing waits for one that could not start), a reload at once listens on the same
// port again, and the host lives on.
TEST(ZeltcpDll, UnloadWhilePeersKeepConnecting) {
  ListeningProbe probe;
  const uint16_t port = probe.Start({"--gone", "--reload", "--alive", "15000"});
  ASSERT_NE(port, 0) << probe.Errors();
  std::atomic<bool> stop{false};
  std::atomic<int> connects{0};
  std::thread peers([&] {
    while (!stop.load()) {
      zelplat::TcpSocket peer;
      if (peer.Connect("127.0.0.1", port, 500)) {
        ++connects;
      }
      zelplat::SleepMs(5);
    }
  });
  EXPECT_TRUE(looppeers::WaitUntil([&] { return connects.load() >= 20; }, 20000));
  probe.SayGo();
  EXPECT_TRUE(looppeers::WaitUntil([&] { return probe.Said().find("reload") != std::string::npos; }, 60000))
      << probe.Said();
  stop = true;
  peers.join();
  EXPECT_EQ(probe.End(), 0) << probe.Said() << probe.Errors();
  const std::string text = probe.Said();
  const long long ms = probe.UnloadMs();
  std::printf("unload while %d peers connected meanwhile: %lld ms\n", connects.load(), ms);
  ASSERT_GE(ms, 0) << text;
  EXPECT_LT(ms, 1000) << text;
  EXPECT_NE(text.find("\ngone 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nreload 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nalive 15000\n"), std::string::npos) << text;
}

// A hundred peers are connected to a listening channel, each with its own thread, and stay so
// while the host unloads the library: the detach's one bound covers them all, so the unload
// takes no longer for them than for one; a reload listens on the same port again, and the host
// lives on.
TEST(ZeltcpDll, UnloadWithAHundredPeersConnectedAndHolding) {
  ListeningProbe probe;
  const uint16_t port = probe.Start({"--peers", "100", "<port>", "--gone", "--reload", "--alive", "15000"});
  ASSERT_NE(port, 0) << probe.Errors();
  ASSERT_TRUE(looppeers::WaitUntil([&] { return probe.Said().find("\npeers ") != std::string::npos; }, 60000))
      << probe.Said() << probe.Errors();
  probe.SayGo();
  EXPECT_EQ(probe.End(), 0) << probe.Said() << probe.Errors();
  const std::string text = probe.Said();
  EXPECT_NE(text.find("\npeers 100\n"), std::string::npos) << text;  // every peer's frame came through
  const long long ms = probe.UnloadMs();
  std::printf("unload with 100 peers connected: %lld ms\n", ms);
  ASSERT_GE(ms, 0) << text;
  EXPECT_LT(ms, 1000) << text;
  EXPECT_NE(text.find("\ngone 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nreload 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nalive 15000\n"), std::string::npos) << text;
}

#if defined(_WIN32)
// The library starts a peer's thread while this host holds the loader lock, so that the thread
// cannot run, and the host unloads the library before it releases the lock: the unload calls
// the thread off, and once the lock is released the thread runs none of the unloaded library's
// code. The host lives on.
TEST(ZeltcpDll, APeerThreadThatCouldNotStartBeforeTheUnloadRunsNothingOfItLater) {
  TempDir dir;
  std::unique_ptr<ZeltcpDll> dll;
  const uint16_t port = LoadOnFreePort(
      dll, dir, [](uint16_t port) { return "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n" + ListenIni(port); },
      [](ZeltcpDll &d) { return d.CANext_Init(0) == 0; });
  ASSERT_NE(port, 0);
  std::atomic<bool> runs{false};
  std::atomic<bool> go{false};
  std::atomic<bool> connected{false};
  std::thread peer([&] {  // running, with its sockets started, before the lock is taken
    zelplat::Endpoint started;
    (void)zelplat::Resolve("127.0.0.1", port, started);
    runs = true;
    while (!go.load()) zelplat::SleepMs(5);
    zelplat::TcpSocket socket;
    connected = socket.Connect("127.0.0.1", port, 3000);
    zelplat::SleepMs(2000);
  });
  while (!runs.load()) zelplat::SleepMs(5);
  long unload_ms = -1;
  {
    zeltest::LoaderLockHeld lock;
    go = true;
    if (!lock.Held()) {
      peer.join();
      FAIL() << "the loader lock could not be taken";
    }
    for (int i = 0; (i < 600) && !connected.load(); ++i) zelplat::SleepMs(5);
    EXPECT_TRUE(connected.load());
    zelplat::SleepMs(500);  // the library has accepted the peer and waits for its thread
    const auto start = std::chrono::steady_clock::now();
    dll.reset();
    unload_ms = looppeers::MsSince(start);
  }
  peer.join();
  zelplat::SleepMs(1000);  // the called-off thread has run meanwhile
  EXPECT_LT(unload_ms, 1000);
}
#endif

}  // namespace
