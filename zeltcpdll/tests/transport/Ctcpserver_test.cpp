#include "transport/Ctcpserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "report/Cdllerrormsgs.h"
#include "tests/common/Looppeers.h"

namespace {
using namespace looppeers;

class TcpServerTest : public ::testing::Test {
 protected:
  void StartServer() {
    ASSERT_EQ(server_.Start(0, &queue_, "zeltcp"), 0);
    port_ = server_.GetListenPort();
    ASSERT_NE(port_, 0);
  }
  std::unique_ptr<TcpPeer> Connect() {
    auto peer = std::make_unique<TcpPeer>();
    EXPECT_TRUE(peer->ConnectTo(port_));
    return peer;
  }

  BoxRecorder boxes_;
  C_Dll_Error_Msgs errors_{nullptr};
  C_TCPCANRecvQueue queue_;
  C_TcpServer server_{&errors_};
  std::uint16_t port_ = 0;
};

TEST_F(TcpServerTest, FramesAreCutByCountingFifteenBytes) {
  StartServer();
  auto peer = Connect();
  ASSERT_TRUE(WaitUntil([&] { return server_.GetConnected(); }));

  // 14 bytes, then the 15th: one frame after the 15th.
  std::vector<std::uint8_t> f = Frame(0x123, 0xAA);
  ASSERT_TRUE(peer->Send(std::vector<std::uint8_t>(f.begin(), f.begin() + 14)));
  C_TCPCANMessage m;
  EXPECT_FALSE(TakeWithin(queue_, m, 150));
  ASSERT_TRUE(peer->Send(std::vector<std::uint8_t>(f.begin() + 14, f.end())));
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 0x123u);
  EXPECT_EQ(m.au8_Data[7], 0xAA);

  // 31 bytes: two frames in order, one byte waits for 14 more.
  std::vector<std::uint8_t> bytes = Frame(1, 1);
  std::vector<std::uint8_t> second = Frame(2, 2);
  std::vector<std::uint8_t> third = Frame(3, 3);
  bytes.insert(bytes.end(), second.begin(), second.end());
  bytes.push_back(third[0]);
  ASSERT_TRUE(peer->Send(bytes));
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 1u);
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 2u);
  EXPECT_FALSE(TakeWithin(queue_, m, 150));
  ASSERT_TRUE(peer->Send(std::vector<std::uint8_t>(third.begin() + 1, third.end())));
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 3u);
}

TEST_F(TcpServerTest, SendReachesEveryPeerAndNoPeerGivesMinus8) {
  StartServer();
  EXPECT_EQ(server_.SendMsg(Message(0x55)), -8);
  EXPECT_FALSE(server_.GetConnected());

  auto a = Connect();
  auto b = Connect();
  ASSERT_TRUE(WaitUntil([&] { return server_.GetConnected(); }));
  // Both accepted: a frame from each arrives.
  ASSERT_TRUE(a->Send(Frame(10, 0)));
  ASSERT_TRUE(b->Send(Frame(11, 0)));
  C_TCPCANMessage m;
  ASSERT_TRUE(TakeWithin(queue_, m));
  ASSERT_TRUE(TakeWithin(queue_, m));

  EXPECT_EQ(server_.SendMsg(Message(0x321, 0x5A)), 0);
  const std::vector<std::uint8_t> expected = Frame(0x321, 0x5A);
  EXPECT_EQ(a->Read(15), expected);
  EXPECT_EQ(b->Read(15), expected);
}

TEST_F(TcpServerTest, LastPeerLeavingClearsConnectedAndItsPartialFrameIsLost) {
  StartServer();
  auto a = Connect();
  auto b = Connect();
  ASSERT_TRUE(a->Send(Frame(1, 0)));
  ASSERT_TRUE(b->Send(Frame(2, 0)));
  C_TCPCANMessage m;
  ASSERT_TRUE(TakeWithin(queue_, m));
  ASSERT_TRUE(TakeWithin(queue_, m));
  ASSERT_TRUE(server_.GetConnected());

  ASSERT_TRUE(a->Send(std::vector<std::uint8_t>(7, 'C')));  // a partial frame, then gone
  a->Close();
  EXPECT_FALSE(WaitUntil([&] { return !server_.GetConnected(); }, 250));  // b is still there
  b->Close();
  EXPECT_TRUE(WaitUntil([&] { return !server_.GetConnected(); }));
  EXPECT_EQ(queue_.Size(), 0u);
  EXPECT_EQ(server_.SendMsg(Message(1)), -8);
}

TEST_F(TcpServerTest, PortInUseReportsAndReturnsMinus10) {
  zelplat::TcpListener other;
  ASSERT_TRUE(other.Listen(0));
  EXPECT_EQ(server_.Start(other.LocalPort(), &queue_, "zeltcp"), -10);
  EXPECT_FALSE(server_.GetConnected());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{"zeltcp|Could not init server!"});

  // Boxes switched off: no box, same result.
  errors_.SetEnabled(false);
  C_TcpServer second(&errors_);
  EXPECT_EQ(second.Start(other.LocalPort(), &queue_, "zeltcp"), -10);
  EXPECT_EQ(boxes_.Boxes().size(), 1u);
}

TEST_F(TcpServerTest, ReopensOnTheSamePortAfterClosingConnectedPeers) {
  std::uint16_t port = 0;
  for (int round = 0; round < 2; ++round) {
    auto server = std::make_unique<C_TcpServer>(&errors_);
    ASSERT_EQ(server->Start(port, &queue_, "zeltcp"), 0) << "round " << round;
    port = server->GetListenPort();
    TcpPeer peer;
    ASSERT_TRUE(peer.ConnectTo(port));
    ASSERT_TRUE(WaitUntil([&] { return server->GetConnected(); }));
    server.reset();  // the server closes first: its side of the connection waits in TIME_WAIT
    EXPECT_TRUE(peer.Read(1, 2000).empty());
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(TcpServerTest, LocalAddressesReplaceTheList) {
  zelplat::SetLocalAddressHook([] { return std::vector<std::string>{"10.0.0.7", "10.0.0.8"}; });
  C_TcpServer unstarted(nullptr);
  std::vector<std::string> list{"old line"};
  EXPECT_EQ(unstarted.GetLocalAddresses(list), 0);
  EXPECT_EQ(list, (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}));
  zelplat::SetLocalAddressHook(nullptr);
}

TEST_F(TcpServerTest, HostilePeersLoseNothingForOthers) {
  StartServer();
  auto good = Connect();
  // One connects and vanishes, one sends garbage and a partial frame, one never reads.
  { auto vanish = Connect(); }
  auto garbage = Connect();
  ASSERT_TRUE(garbage->Send(std::vector<std::uint8_t>(29, 0xFF)));  // one junk frame + 14 bytes
  garbage->Close();
  auto deaf = Connect();
  ASSERT_TRUE(WaitUntil([&] { return server_.GetConnected(); }));
  C_TCPCANMessage m;
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u8_Type, 0xFF);  // taken as is; the reads judge it

  // The host keeps sending while the deaf peer's buffers fill; every send is bounded.
  const auto start = std::chrono::steady_clock::now();
  std::atomic<bool> reading{true};
  std::atomic<std::size_t> good_bytes{0};
  std::thread reader([&] {
    while (reading) {
      good->C().FillInput(20);
      std::size_t n = good->C().InputSize();
      std::vector<std::uint8_t> sink(n);
      good->C().TakeInput(sink.data(), n);
      good_bytes += n;
    }
  });
  long longest = 0;
  for (int i = 0; looppeers::MsSince(start) < 3000; ++i) {
    const auto one = std::chrono::steady_clock::now();
    ASSERT_EQ(server_.SendMsg(Message(static_cast<std::uint32_t>(i))), 0);
    longest = std::max(longest, looppeers::MsSince(one));
  }
  // A blocked write gives up at the write time-out and drops that peer: one time-out, not two.
  EXPECT_LT(longest, 2 * static_cast<long>(zelplat::TcpConnection::kWriteTimeoutMs));
  ASSERT_EQ(server_.SendMsg(Message(0x7FF, 0x11)), 0);
  reading = false;
  reader.join();
  EXPECT_GT(good_bytes.load(), 0u);
  EXPECT_EQ(good_bytes.load() % 15, 0u);
}

// Peers that never read, and sends whose write bound is used up already (the driver gives all
// connections of one send one deadline): a peer whose buffer is full is disconnected at once.
TEST_F(TcpServerTest, WritesEndAtTheSendsDeadline) {
#if defined(_WIN32)
  GTEST_SKIP() << "under Wine every socket call goes through the wine server: filling the buffers 15 bytes at a "
                  "time takes minutes";
#endif
  StartServer();
  std::vector<std::unique_ptr<TcpPeer>> deaf;
  for (int p = 0; p < 3; ++p) {
    deaf.push_back(Connect());
    ASSERT_TRUE(deaf.back()->Send(Frame(static_cast<std::uint32_t>(p), 0)));
  }
  for (int p = 0; p < 3; ++p) {
    C_TCPCANMessage m;
    ASSERT_TRUE(TakeWithin(queue_, m));  // each peer has its thread
  }
  const auto start = std::chrono::steady_clock::now();
  long longest = 0;
  for (std::int32_t result = 0; result == 0 && MsSince(start) < 60000;) {
    const auto one = std::chrono::steady_clock::now();
    result = server_.SendMsg(Message(1), zelplat::TickCountMs());
    longest = std::max(longest, MsSince(one));
  }
  EXPECT_FALSE(server_.GetConnected());
  EXPECT_LT(longest, 2500L);  // no send waited the write time-out of 5 s
  for (auto &peer : deaf) {
    // Each sees its connection end once it has read what came before.
    EXPECT_TRUE(WaitUntil(
        [&] {
          const zelplat::NetStatus st = peer->C().FillInput(20);
          peer->C().DiscardArrivedInput();
          return st == zelplat::NetStatus::kClosed || st == zelplat::NetStatus::kError;
        },
        10000));
  }
}

TEST_F(TcpServerTest, ManyPeersPushingWhileHostSendsAndStopIsBounded) {
  StartServer();
  constexpr int kPeers = 4;
  constexpr int kFrames = 500;
  std::vector<std::unique_ptr<TcpPeer>> peers;
  for (int p = 0; p < kPeers; ++p) {
    peers.push_back(Connect());
  }
  std::vector<std::thread> pushers;
  for (int p = 0; p < kPeers; ++p) {
    pushers.emplace_back([&, p] {
      for (int i = 0; i < kFrames; ++i) {
        peers[p]->Send(Frame(static_cast<std::uint32_t>(p << 16 | i), static_cast<std::uint8_t>(p)));
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    server_.SendMsg(Message(static_cast<std::uint32_t>(i)));
    (void)server_.GetConnected();
  }
  for (std::thread &t : pushers) {
    t.join();
  }
  // Every peer's frames arrive, each peer's in order.
  std::vector<int> next(kPeers, 0);
  for (int n = 0; n < kPeers * kFrames; ++n) {
    C_TCPCANMessage m;
    ASSERT_TRUE(TakeWithin(queue_, m)) << n;
    const int p = static_cast<int>(m.u32_ID >> 16);
    ASSERT_LT(p, kPeers);
    EXPECT_EQ(static_cast<int>(m.u32_ID & 0xFFFF), next[p]);
    ++next[p];
  }
}

TEST_F(TcpServerTest, DeletingWithConnectedPeersIsBounded) {
  auto server = std::make_unique<C_TcpServer>(&errors_);
  ASSERT_EQ(server->Start(0, &queue_, "zeltcp"), 0);
  std::vector<std::unique_ptr<TcpPeer>> peers;
  for (int p = 0; p < 3; ++p) {
    peers.push_back(std::make_unique<TcpPeer>());
    ASSERT_TRUE(peers.back()->ConnectTo(server->GetListenPort()));
  }
  ASSERT_TRUE(WaitUntil([&] { return server->GetConnected(); }));
  const auto start = std::chrono::steady_clock::now();
  server.reset();
  EXPECT_LT(looppeers::MsSince(start), 10000);  // a bound against a hang
  // The peers see the end of their connections.
  for (auto &peer : peers) {
    EXPECT_TRUE(peer->Read(1, 3000).empty());
  }
}

}  // namespace
