/*
 * Tests a TCP client that connects to a list of hosts, writes each sent frame to every connected
 * host, and turns bytes received from them into 15-byte frames on a receive queue. Each test opens
 * loopback listeners, connects the client, accepts the host side of every connection, then drives
 * sends and reads from both ends. Failures the client reports through its error-message object are
 * captured by BoxRecorder and compared as text. Later tests run the receive thread alone on one
 * connection, and a stress test has hosts and the client send at once.
 */
#include "transport/Ctcpclient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "report/Cdllerrormsgs.h"
#include "tests/common/Looppeers.h"
#include "zeltest/ports.h"

namespace {
using namespace looppeers;

// Every test host listens on the loopback address, so expected message texts can be built from the
// port alone.
T_Host Loopback(std::uint16_t port) { return T_Host{"127.0.0.1", port}; }

// Expected text when a host refuses the connection; it starts with the same name the tests pass to
// Connect.
std::string Refused(std::uint16_t port) {
  return "zeltcp|Could not connect to host 127.0.0.1::" + std::to_string(port) + "!";
}
std::string Lost(std::uint16_t port) {
  return "zeltcp|Lost connection to host 127.0.0.1::" + std::to_string(port) + "!";
}

// Members are built in declaration order, so errors_ exists before client_ takes its address. They
// are destroyed in reverse, so client_ goes before the object it reports to.
class TcpClientTest : public ::testing::Test {
 protected:
  BoxRecorder boxes_;
  C_Dll_Error_Msgs errors_{nullptr};
  C_TCPCANRecvQueue queue_;
  C_TcpClient client_{&errors_};
};

TEST_F(TcpClientTest, ThreeHostsSecondDownGivesTwoConnections) {
  TcpHostPeer first;
  TcpHostPeer third;
  const zeltest::RefusedTcpPort refused;
  const std::uint16_t down = refused.Port();
  const std::vector<T_Host> hosts{Loopback(first.Port()), Loopback(down), Loopback(third.Port())};
  // One refused host does not fail Connect: the result is 0 while at least one host is reachable,
  // and only the refused one is reported.
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  EXPECT_TRUE(client_.GetConnected());
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{Refused(down)});

  auto a = first.Accept();
  auto c = third.Accept();
  ASSERT_TRUE(a && c);
  // Every connected host gets the frame.
  EXPECT_EQ(client_.SendMsg(Message(0x42, 0x24)), 0);
  EXPECT_EQ(a->Read(15), Frame(0x42, 0x24));
  EXPECT_EQ(c->Read(15), Frame(0x42, 0x24));
}

TEST_F(TcpClientTest, NoReachableHostGivesMinus8) {
  const zeltest::RefusedTcpPort refused1;
  const zeltest::RefusedTcpPort refused2;
  const std::uint16_t p1 = refused1.Port();
  const std::uint16_t p2 = refused2.Port();
  const std::vector<T_Host> hosts{Loopback(p1), Loopback(p2)};
  // With every host refused, Connect gives -8 and reports each host once, in list order.
  EXPECT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), -8);
  EXPECT_FALSE(client_.GetConnected());
  EXPECT_EQ(boxes_.Boxes(), (std::vector<std::string>{Refused(p1), Refused(p2)}));

  const std::vector<T_Host> none;
  // An empty list and a null list also give -8, but add no message because there is no host to
  // name.
  EXPECT_EQ(client_.Connect(&none, &queue_, "zeltcp"), -8);
  EXPECT_EQ(client_.Connect(nullptr, &queue_, "zeltcp"), -8);
  EXPECT_EQ(boxes_.Boxes().size(), 2u);  // no message for an empty list
  // Sending with no connection at all is not an error.
  EXPECT_EQ(client_.SendMsg(Message(1)), 0);
}

TEST_F(TcpClientTest, ReceivedBytesBecomeFramesAcrossReads) {
  TcpHostPeer host;
  const std::vector<T_Host> hosts{Loopback(host.Port())};
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  auto peer = host.Accept();
  ASSERT_TRUE(peer);
  std::vector<std::uint8_t> bytes = Frame(0x100, 1);
  std::vector<std::uint8_t> second = Frame(0x200, 2);
  bytes.push_back(second[0]);  // 16 bytes: one frame, one byte waits
  ASSERT_TRUE(peer->Send(bytes));
  C_TCPCANMessage m;
  // The first 15 bytes form a whole frame and are queued at once.
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 0x100u);
  // The lone sixteenth byte must not produce a frame; the 150 ms wait shows it is held back until
  // the rest arrives.
  EXPECT_FALSE(TakeWithin(queue_, m, 150));
  ASSERT_TRUE(peer->Send(std::vector<std::uint8_t>(second.begin() + 1, second.end())));
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 0x200u);
  EXPECT_EQ(m.au8_Data[0], 2);
}

TEST_F(TcpClientTest, OnlyHostClosingIsReportedOnceAtTheNextSend) {
  TcpHostPeer host;
  const std::vector<T_Host> hosts{Loopback(host.Port())};
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  auto peer = host.Accept();
  ASSERT_TRUE(peer);
  peer->Close();
  // Noticed only by a send; sends before that write into the closed connection.
  std::int32_t result = 0;
  // A closed host is only found by a failing write, so the test keeps sending until a send returns
  // non-zero. It also checks that the client still counts as connected before that.
  ASSERT_TRUE(WaitUntil([&] {
    EXPECT_TRUE(client_.GetConnected());
    result = client_.SendMsg(Message(1));
    return result != 0;
  }));
  // -9 marks the loss of the last connection. After it the client is disconnected, further sends
  // return 0, and the loss is reported exactly once.
  EXPECT_EQ(result, -9);
  EXPECT_FALSE(client_.GetConnected());
  EXPECT_EQ(client_.SendMsg(Message(2)), 0);
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{Lost(host.Port())});
}

TEST_F(TcpClientTest, OneOfTwoHostsLostKeepsTheOther) {
  TcpHostPeer h1;
  TcpHostPeer h2;
  const std::vector<T_Host> hosts{Loopback(h1.Port()), Loopback(h2.Port())};
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  auto p1 = h1.Accept();
  auto p2 = h2.Accept();
  ASSERT_TRUE(p1 && p2);
  p1->Close();
  // Sends go on returning 0 while one host is still reachable. The loop ends once the loss of h1
  // has been reported, and every frame must still reach p2.
  ASSERT_TRUE(WaitUntil([&] {
    EXPECT_EQ(client_.SendMsg(Message(7, 7)), 0);
    EXPECT_EQ(p2->Read(15), Frame(7, 7));  // the other host gets every frame
    return !boxes_.Boxes().empty();
  }));
  EXPECT_TRUE(client_.GetConnected());
  EXPECT_EQ(client_.SendMsg(Message(8, 8)), 0);
  EXPECT_EQ(p2->Read(15), Frame(8, 8));
  EXPECT_EQ(boxes_.Boxes(), std::vector<std::string>{Lost(h1.Port())});

  // There is no host with index 5, so DisconnectHost gives -5 and leaves the connections as they
  // are.
  EXPECT_EQ(client_.DisconnectHost(5), -5);
  EXPECT_EQ(client_.DisconnectAll(), 0);
  EXPECT_FALSE(client_.GetConnected());
  // An empty read after DisconnectAll means the host saw the connection close.
  EXPECT_TRUE(p2->Read(1, 2000).empty());  // the host sees the end
}

TEST_F(TcpClientTest, ReconnectDropsTheOldConnectionsFirst) {
  TcpHostPeer host;
  const std::vector<T_Host> hosts{Loopback(host.Port())};
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  auto old_peer = host.Accept();
  // A second Connect on a connected client first closes the old connection, shown by old_peer
  // reading end-of-stream, then opens a new one.
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  auto new_peer = host.Accept();
  ASSERT_TRUE(old_peer && new_peer);
  EXPECT_TRUE(old_peer->Read(1, 2000).empty());
  EXPECT_EQ(client_.SendMsg(Message(3, 3)), 0);
  EXPECT_EQ(new_peer->Read(15), Frame(3, 3));
}

// Hosts that take a connection and never read, and sends whose write bound is used up already
// (the driver gives all connections of one send one deadline): a host whose buffer is full is
// reported once and dropped at once, without a wait of its own.
TEST_F(TcpClientTest, WritesEndAtTheSendsDeadline) {
#if defined(_WIN32)
  GTEST_SKIP() << "under Wine every socket call goes through the wine server: filling the buffers 15 bytes at a "
                  "time takes minutes";
#endif
  // None of the hosts reads, so their receive buffers fill until every write fails and every host
  // is dropped.
  constexpr int kHosts = 3;
  std::vector<std::unique_ptr<TcpHostPeer>> listeners;
  std::vector<T_Host> hosts;
  std::vector<std::string> expected_boxes;
  for (int h = 0; h < kHosts; ++h) {
    listeners.push_back(std::make_unique<TcpHostPeer>());
    hosts.push_back(Loopback(listeners.back()->Port()));
    expected_boxes.push_back(Lost(listeners.back()->Port()));
  }
  ASSERT_EQ(client_.Connect(&hosts, &queue_, "zeltcp"), 0);
  std::vector<std::unique_ptr<TcpPeer>> deaf;
  for (auto &l : listeners) {
    deaf.push_back(l->Accept());
    ASSERT_TRUE(deaf.back());
  }
  const auto start = std::chrono::steady_clock::now();
  long longest = 0;
  std::int32_t last = 0;
  // The 60 s bound keeps the loop from running forever if the client never drops its hosts.
  while (client_.GetConnected() && MsSince(start) < 60000) {
    const auto one = std::chrono::steady_clock::now();
    // Passing the current tick as the second argument gives each send a deadline that is already
    // used up, so a full buffer ends the write at once.
    last = client_.SendMsg(Message(1), zelplat::TickCountMs());
    longest = std::max(longest, MsSince(one));
  }
  EXPECT_FALSE(client_.GetConnected());
  EXPECT_EQ(last, -9);
  EXPECT_LT(longest, 2500L);  // no send waited the write time-out of 5 s
  std::vector<std::string> boxes = boxes_.Boxes();
  // The hosts are dropped in no fixed order, so both lists are sorted before they are compared.
  std::sort(boxes.begin(), boxes.end());
  std::sort(expected_boxes.begin(), expected_boxes.end());
  EXPECT_EQ(boxes, expected_boxes);
}

TEST(TcpClientRecvThreadTest, StartRefusesNullPointersAndStopWithoutStartIsHarmless) {
  C_TcpClientRecvThread thread;
  C_TCPCANRecvQueue queue;
  zelplat::TcpConnection connection;
  // Start checks both pointers and gives -10 when either is null, leaving the thread not running;
  // Stop is then called on a thread that never started.
  EXPECT_EQ(thread.Start(nullptr, &queue, 0), -10);
  EXPECT_EQ(thread.Start(&connection, nullptr, 0), -10);
  EXPECT_FALSE(thread.GetRunning());
  thread.Stop();
}

// A frame postpones the end to a time-out after it: measured from when it was sent, so that a
// machine slow to send it cannot make the thread look early. The time-out leaves the test's
// thread far more time to send it than it needs.
TEST(TcpClientRecvThreadTest, TimeOutEndsASilentLinkAndFramesPostponeIt) {
  constexpr long kTimeOutMs = 2000;
  TcpHostPeer host;
  zelplat::TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", host.Port(), 2000));
  auto peer = host.Accept();
  ASSERT_TRUE(peer);
  C_TCPCANRecvQueue queue;
  C_TcpClientRecvThread thread;
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(thread.Start(&connection, &queue, kTimeOutMs), 0);
  EXPECT_TRUE(thread.GetRunning());
  // The 200 ms pause puts the frame well inside the first time-out window, and the assert below
  // checks that it really did arrive in time.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long sent_ms = MsSince(start);
  ASSERT_LT(sent_ms, kTimeOutMs) << "the frame was meant to come before the time-out";
  ASSERT_TRUE(peer->Send(Frame(9, 9)));  // resets the deadline
  C_TCPCANMessage m;
  ASSERT_TRUE(TakeWithin(queue, m));
  // The wait allows up to 30 s so that a slow machine cannot fail the test before the time-out
  // runs out.
  ASSERT_TRUE(WaitUntil([&] { return !thread.GetRunning(); }, 30000));
  // A time-out after the frame at the least (less the coarse tick the deadline is taken on).
  EXPECT_GE(MsSince(start), sent_ms + kTimeOutMs - 50);
  // Only the thread stops at the time-out; the connection is left open.
  EXPECT_TRUE(connection.Connected());  // the time-out leaves the connection open
  thread.Stop();
}

TEST(TcpClientRecvThreadTest, ClosedConnectionEndsTheThread) {
  TcpHostPeer host;
  zelplat::TcpConnection connection;
  ASSERT_TRUE(connection.Connect("127.0.0.1", host.Port(), 2000));
  auto peer = host.Accept();
  C_TCPCANRecvQueue queue;
  C_TcpClientRecvThread thread;
  ASSERT_EQ(thread.Start(&connection, &queue, 0), 0);
  peer->Close();
  // The host closing its side is enough to end the receive thread, with no call to Stop.
  EXPECT_TRUE(WaitUntil([&] { return !thread.GetRunning(); }));
}

}  // namespace

namespace {
using namespace looppeers;

TEST(TcpClientStressTest, HostsPushWhileTheHostThreadSends) {
  constexpr int kHosts = 3;
  constexpr int kFrames = 400;
  C_TCPCANRecvQueue queue;
  // Built with a null error-message object, so this test checks frame delivery only, not reports.
  C_TcpClient client(nullptr);
  std::vector<std::unique_ptr<TcpHostPeer>> listeners;
  std::vector<T_Host> hosts;
  for (int h = 0; h < kHosts; ++h) {
    listeners.push_back(std::make_unique<TcpHostPeer>());
    hosts.push_back(T_Host{"127.0.0.1", listeners.back()->Port()});
  }
  ASSERT_EQ(client.Connect(&hosts, &queue, "zeltcp"), 0);
  std::vector<std::unique_ptr<TcpPeer>> peers;
  for (auto &l : listeners) {
    peers.push_back(l->Accept());
    ASSERT_TRUE(peers.back());
  }
  std::vector<std::thread> pushers;
  std::vector<std::size_t> received(kHosts, 0);
  for (int h = 0; h < kHosts; ++h) {
    pushers.emplace_back([&, h] {
      for (int i = 0; i < kFrames; ++i) {
        // The ID holds the host index in the upper 16 bits and the frame number in the lower 16,
        // so the receiver can check order per host.
        peers[h]->Send(Frame(static_cast<std::uint32_t>(h << 16 | i), 0));
      }
      // Each host also reads what the host thread sends.
      received[h] = peers[h]->Read(15 * kFrames, 10000).size();
    });
  }
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(client.SendMsg(Message(static_cast<std::uint32_t>(i))), 0);
    (void)client.GetConnected();
  }
  std::vector<int> next(kHosts, 0);
  for (int n = 0; n < kHosts * kFrames; ++n) {
    C_TCPCANMessage m;
    ASSERT_TRUE(TakeWithin(queue, m)) << n;
    const int h = static_cast<int>(m.u32_ID >> 16);
    ASSERT_LT(h, kHosts);
    // Frames from different hosts may interleave on the queue, but frames from each host must
    // arrive in the order they were sent.
    EXPECT_EQ(static_cast<int>(m.u32_ID & 0xFFFF), next[h]);
    ++next[h];
  }
  for (std::thread &t : pushers) {
    t.join();
  }
  for (std::size_t r : received) {
    EXPECT_EQ(r, 15u * kFrames);
  }
}

}  // namespace
