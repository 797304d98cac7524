// Threads meeting in the library: peers push frames from several threads while the host's
// thread sends, reads, opens and closes, and the loading thread's timer ticks (run it under
// the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "tests/common/Looppeers.h"
#include "tests/common/Zeltcphost.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/ports.h"

namespace {

TEST(ZeltcpStress, PeersHostAndTimerTogether) {
  zeltcptest::TempDir dir;
  zeltest::BoxWatcher boxes;  // answers any box that comes
  looppeers::TcpHostPeer host;
  // The loading thread: loads the library (with the zeltcp.ini of the moment) when asked, pumps
  // its messages and unloads it once the test has cleared `shared`.
  std::atomic<bool> stop{false};
  std::atomic<bool> load{false};
  std::atomic<bool> ended{false};
  std::atomic<zeltcptest::ZeltcpDll *> shared{nullptr};
  std::thread loader([&] {
    while (!stop) {
      if (!load.exchange(false)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      zeltcptest::ZeltcpDll loaded;
      shared = &loaded;
      while (!stop && shared.load() == &loaded) {
        loaded.Pump(20);
      }
      while (shared.load() != nullptr) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ended = true;
  });
  const auto end_loader = [&] {
    stop = true;
    while (!ended) {  // a loading still under way sets `shared` once it is done
      shared = nullptr;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    loader.join();
  };
  // Both channels bind their ports themselves: while one cannot open and another program holds
  // its port now (it took it since it was picked) the library is loaded again on new ports.
  uint16_t local = 0;
  bool loaded_in_time = true;
  zeltcptest::ZeltcpDll *opened = nullptr;
  const uint16_t port = zeltest::OpenOnFreePort(
      [&](const uint16_t listen_port) {
        local = zeltest::FreeUdpPort();
        dir.Write("zeltcp.ini",
                  "[zeltcp]\nDLL_ERROR_MESSAGES_ENABLED=0\n[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\n"
                  "TCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                      std::to_string(listen_port) +
                      "\n[CHANNEL_1]\nTCP_MODE=2\nNUM_ID_RANGES=0\nNUM_UDP_HOSTS=1\nUDP_HOST_IP=127.0.0.1\n"
                      "UDP_LISTENING_PORT=" +
                      std::to_string(local) + "\n");
        shared = nullptr;  // unloads the library of a try before
        load = true;
        // Loading takes a while under Wine on a busy machine.
        loaded_in_time = looppeers::WaitUntil([&] { return shared.load() != nullptr; }, 60000);
        if (!loaded_in_time) {
          return false;
        }
        opened = shared.load();
        if (opened->CANext_Init(0) == 0 && opened->CANext_Init(1) == 0) {
          return true;
        }
        (void)opened->CANext_Exit(0);  // lets go of the ports before they are probed
        return false;
      },
      zeltest::FreeTcpPort,
      [&](const uint16_t listen_port) {
        return loaded_in_time && (zeltest::TcpPortTaken(listen_port) || zeltest::UdpPortTaken(local));
      });
  if (port == 0) {
    end_loader();
    FAIL() << (loaded_in_time ? "a channel did not open on ports nobody else holds" : "the library did not load");
  }
  zeltcptest::ZeltcpDll &dll = *opened;

  // Each peer sends, per connection, the frames 0, 1, 2, ... with identifier kPeerIds + peer <<
  // 12 + connection and every data byte the frame's number; it checks what the host sends it.
  // The host's own sends come back too: the UDP channel's first host is its own port.
  constexpr uint32_t kPeerIds = 0x100000;
  constexpr uint32_t kPeers = 4;
  std::vector<std::thread> peers;
  std::atomic<long> pushed{0};
  std::atomic<long> bad_from_host{0};
  for (uint32_t p = 0; p < kPeers; ++p) {
    peers.emplace_back([&, p] {
      for (uint32_t connection = 0; !stop; ++connection) {
        looppeers::TcpPeer peer;
        if (!peer.ConnectTo(port)) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        for (int i = 0; i < 200 && !stop; ++i) {
          if (!peer.Send(looppeers::Frame(kPeerIds + (p << 12) + (connection & 0xFFFU), static_cast<uint8_t>(i)))) {
            break;
          }
          ++pushed;
          const std::vector<uint8_t> from_host = peer.Read(15, 1);  // without waiting
          if (!from_host.empty() && (from_host[0] != 'C' || from_host[1] >= 50 || from_host[6] != 8)) {
            ++bad_from_host;
          }
        }
        peer.Close();
      }
    });
  }

  // Per peer and connection the next frame number expected: every connection's frames arrive
  // in order from its first one, and only its last ones may be lost when a closing cuts it.
  std::map<uint32_t, int> next;
  long read = 0;
  long echoed = 0;
  long bad = 0;
  auto check = [&](const T_ZELCAN_Msg_RX &rx) {
    bool same = true;
    for (uint8_t b : rx.au8_Data) same = same && b == rx.au8_Data[0];
    if (rx.u8_DLC != 8 || rx.u8_XTD != 0 || rx.u8_RTR != 0 || !same) {
      ++bad;
    } else if (rx.u32_ID < 50) {
      ++echoed;
      bad += rx.au8_Data[0] != 0 ? 1 : 0;
    } else {
      ++read;
      int &expected = next[rx.u32_ID];
      if (rx.u32_ID < kPeerIds || rx.u32_ID >= kPeerIds + (kPeers << 12) || rx.au8_Data[0] != expected) {
        ++bad;
      }
      expected = rx.au8_Data[0] + 1;
    }
  };
  // 2.5 s of rounds, and on a machine too busy to bring a peer's frame in that time, until one came.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
  const auto give_up = end + std::chrono::milliseconds(zeltest::kBusyMachineWaitMs);
  int round = 0;
  for (auto now = std::chrono::steady_clock::now(); now < end || (read == 0 && now < give_up);
       now = std::chrono::steady_clock::now()) {
    EXPECT_EQ(dll.CANext_Init(static_cast<uint8_t>(round % 2)), 0);
    for (int i = 0; i < 50; ++i) {
      T_ZELCAN_Msg_TX tx{static_cast<uint32_t>(i), 0, 8, 0, 0, {}};
      dll.CANext_Send_Msg(0, &tx);
      T_ZELCAN_Msg_RX rx;
      if (dll.CANext_Read_Msg_Timeout(0, 1, &rx) == 0) check(rx);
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
  while (dll.CANext_Read_Msg(0, &rx) == 0) check(rx);
  end_loader();
  EXPECT_GT(read, 0);
  EXPECT_LE(read, pushed.load());
  EXPECT_EQ(bad, 0) << "frames out of order, mixed up or not sent by any peer";
  EXPECT_EQ(bad_from_host.load(), 0);
}

}  // namespace
