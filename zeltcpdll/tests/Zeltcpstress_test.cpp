// Threads meeting in the library: peers push frames from several threads while the host's
// thread sends, reads, opens and closes, and the loading thread's timer ticks (run it under
// the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Looppeers.h"
#include "Zeltcphost.h"
#include "zeltest/boxwatcher.h"

namespace {

TEST(ZeltcpStress, PeersHostAndTimerTogether) {
  zeltcptest::TempDir dir;
  zeltest::BoxWatcher boxes;  // answers any box that comes
  looppeers::TcpHostPeer host;
  const uint16_t port = looppeers::ClosedTcpPort();
  dir.Write("zeltcp.ini", "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\n"
                          "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" + std::to_string(port) +
                          "\n[CHANNEL_1]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=1\nUDP_HOST_IP=127.0.0.1\n"
                          "UDP_LISTENING_PORT=" + std::to_string(looppeers::FreeUdpPort()) + "\n");

  // The loading thread: loads the library, pumps its messages, unloads it at the end.
  std::atomic<bool> stop{false};
  std::atomic<zeltcptest::ZeltcpDll *> shared{nullptr};
  std::thread loader([&] {
    zeltcptest::ZeltcpDll dll;
    shared = &dll;
    while (!stop) {
      dll.Pump(20);
    }
    while (shared.load() != nullptr) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_TRUE(looppeers::WaitUntil([&] { return shared.load() != nullptr; }));
  zeltcptest::ZeltcpDll &dll = *shared.load();

  std::vector<std::thread> peers;
  std::atomic<long> pushed{0};
  for (int p = 0; p < 4; ++p) {
    peers.emplace_back([&, p] {
      while (!stop) {
        looppeers::TcpPeer peer;
        if (!peer.ConnectTo(port)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        for (int i = 0; i < 200 && !stop; ++i) {
          if (!peer.Send(looppeers::Frame(static_cast<uint32_t>(p), static_cast<uint8_t>(i)))) break;
          ++pushed;
          peer.Read(15, 1);  // take what the host sends, without waiting
        }
        peer.Close();
      }
    });
  }

  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  long read = 0;
  int round = 0;
  while (std::chrono::steady_clock::now() < end) {
    EXPECT_EQ(dll.CANext_Init(static_cast<uint8_t>(round % 2)), 0);
    for (int i = 0; i < 50; ++i) {
      T_ZELCAN_Msg_TX tx{static_cast<uint32_t>(i), 0, 8, 0, 0, {}};
      dll.CANext_Send_Msg(0, &tx);
      T_ZELCAN_Msg_RX rx;
      if (dll.CANext_Read_Msg_Timeout(0, 1, &rx) == 0) ++read;
      T_CANStatus st;
      dll.CAN_Status(&st);
    }
    if (round % 3 == 0) {
      dll.CANext_Exit(static_cast<uint8_t>(round % 2));
    }
    ++round;
  }
  stop = true;
  for (std::thread &t : peers) t.join();
  T_ZELCAN_Msg_RX rx;
  while (dll.CANext_Read_Msg(0, &rx) == 0) ++read;
  shared = nullptr;
  loader.join();
  EXPECT_GT(pushed.load(), 0);
  EXPECT_GT(read, 0);
}

}  // namespace
