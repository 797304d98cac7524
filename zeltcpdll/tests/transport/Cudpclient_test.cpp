/*
 * Tests C_UdpClient over loopback sockets. UdpPeer plays a remote host with its own bound UDP
 * socket, Frames joins 15-byte frames into one datagram payload, and the fixture starts the client
 * against a host list and records the local port it reports. The tests cover failed starts, how
 * queued frames are batched into datagrams, sending to every host, cutting received datagrams into
 * frames, ignoring datagrams from the machine's own addresses, sending after Stop, and deleting
 * the client within a time bound.
 */
#include "transport/Cudpclient.h"

#include <gtest/gtest.h>

#include <thread>

#include "report/Cdllerrormsgs.h"
#include "tests/common/Looppeers.h"

namespace {
using namespace looppeers;

// A UDP peer on 127.0.0.1.
class UdpPeer {
 public:
  // Port 0 lets the system pick a free port, so tests never clash over fixed numbers.
  UdpPeer() { EXPECT_TRUE(socket_.Bind("127.0.0.1", 0)); }
  std::uint16_t Port() const { return socket_.LocalPort(); }
  bool SendTo(std::uint16_t port, const std::vector<std::uint8_t> &bytes) {
    zelplat::Endpoint to;
    // If the address does not resolve, the && stops the send and false is returned.
    return zelplat::Resolve("127.0.0.1", port, to) && socket_.SendTo(bytes.data(), bytes.size(), to);
  }
  // One datagram within the time-out; empty when none came.
  std::vector<std::uint8_t> Receive(int timeout_ms = zeltest::kBusyMachineWaitMs, std::uint16_t *from_port = nullptr) {
    // 2048 bytes holds the largest datagram the tests expect: 40 frames of 15 bytes, 600 bytes.
    std::vector<std::uint8_t> buffer(2048);
    std::size_t got = 0;
    zelplat::Endpoint from;
    // Any status other than kOk, a time-out included, gives an empty vector, so empty means no
    // datagram arrived in time.
    if (socket_.ReceiveFrom(buffer.data(), buffer.size(), static_cast<std::uint32_t>(timeout_ms), got, from) !=
        zelplat::NetStatus::kOk) {
      return {};
    }
    if (from_port != nullptr) {
      *from_port = from.port;
    }
    buffer.resize(got);
    return buffer;
  }

 private:
  zelplat::UdpSocket socket_;
};

std::vector<std::uint8_t> Frames(std::initializer_list<std::uint32_t> ids) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t id : ids) {
    // Each frame's data byte is its id cut to 8 bits, so id 3 carries 0x03.
    std::vector<std::uint8_t> f = Frame(id, static_cast<std::uint8_t>(id));
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

class UdpClientTest : public ::testing::Test {
 protected:
  void StartWith(const std::vector<T_Host> &hosts) {
    ASSERT_EQ(udp_.Start(hosts, &queue_, "zeltcp", 0), 0);
    port_ = udp_.GetLocalPort();
    ASSERT_NE(port_, 0);
  }

  BoxRecorder boxes_;
  C_Dll_Error_Msgs errors_{nullptr};
  C_TCPCANRecvQueue queue_;
  C_UdpClient udp_{&errors_};
  std::uint16_t port_ = 0;
};

TEST_F(UdpClientTest, EmptyHostListGivesMinus8AndPortInUseFails) {
  EXPECT_EQ(udp_.Start({}, &queue_, "zeltcp", 0), -8);
  UdpPeer busy;
  zelplat::UdpSocket taken;
  ASSERT_TRUE(taken.Bind("0.0.0.0", 0));
  C_UdpClient other(&errors_);
  EXPECT_NE(other.Start({T_Host{"127.0.0.1", busy.Port()}}, &queue_, "zeltcp", taken.LocalPort()), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());  // the UDP transport shows no messages
}

TEST_F(UdpClientTest, HundredQueuedFramesGoOutAsFortyFortyAndTwenty) {
  UdpPeer host;
  // Queued before the worker runs: it finds all hundred at once.
  for (std::uint32_t i = 0; i < 100; ++i) {
    ASSERT_EQ(udp_.SendMsg(Message(i, static_cast<std::uint8_t>(i))), 0);
  }
  StartWith({T_Host{"127.0.0.1", host.Port()}});
  std::uint32_t next = 0;
  // 100 queued frames come out as datagrams of 600, 600 and 300 bytes. The frames keep their order
  // across datagrams, which next follows.
  for (const std::size_t frames : {40U, 40U, 20U}) {
    std::uint16_t from_port = 0;
    const std::vector<std::uint8_t> d = host.Receive(zeltest::kBusyMachineWaitMs, &from_port);
    ASSERT_EQ(d.size(), frames * 15) << "after frame " << next;
    EXPECT_EQ(from_port, port_);  // sent from the listening port
    for (std::size_t at = 0; at < d.size(); at += 15) {
      C_TCPCANMessage m;
      m.SetFromBuffer(&d[at]);
      EXPECT_EQ(m.u32_ID, next);
      EXPECT_EQ(m.au8_Data[0], static_cast<std::uint8_t>(next));
      ++next;
    }
  }
  // After the 100th frame nothing more is sent.
  EXPECT_TRUE(host.Receive(200).empty());
}

TEST_F(UdpClientTest, OneFrameGoesToEveryHostInOrder) {
  UdpPeer a;
  UdpPeer b;
  UdpPeer c;
  // An unresolvable host in between misses the datagram; the others still get it.
  StartWith(
      {T_Host{"127.0.0.1", a.Port()}, T_Host{"", 9}, T_Host{"127.0.0.1", b.Port()}, T_Host{"127.0.0.1", c.Port()}});
  ASSERT_EQ(udp_.SendMsg(Message(0x77, 0x77)), 0);
  EXPECT_EQ(a.Receive(), Frame(0x77, 0x77));
  EXPECT_EQ(b.Receive(), Frame(0x77, 0x77));
  EXPECT_EQ(c.Receive(), Frame(0x77, 0x77));
}

TEST_F(UdpClientTest, ReceivedDatagramsYieldTheirWholeFrames) {
  UdpPeer host;
  StartWith({T_Host{"127.0.0.1", host.Port()}});
  // Two frames plus one stray byte make 31 bytes. Only the two whole frames reach the queue.
  std::vector<std::uint8_t> d31 = Frames({1, 2});
  d31.push_back(0x43);
  ASSERT_TRUE(host.SendTo(port_, d31));
  C_TCPCANMessage m;
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 1u);
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 2u);
  // 14 bytes: nothing, and nothing carries over to the next datagram.
  ASSERT_TRUE(host.SendTo(port_, std::vector<std::uint8_t>(14, 0x43)));
  ASSERT_TRUE(host.SendTo(port_, Frames({3})));
  ASSERT_TRUE(TakeWithin(queue_, m));
  EXPECT_EQ(m.u32_ID, 3u);
  EXPECT_EQ(queue_.Size(), 0u);
}

TEST_F(UdpClientTest, DatagramsFromOwnAddressesAreIgnored) {
  zelplat::SetLocalAddressHook([] { return std::vector<std::string>{"10.9.8.7", "127.0.0.1"}; });
  UdpPeer host;
  StartWith({T_Host{"127.0.0.1", host.Port()}});
  zelplat::SetLocalAddressHook(nullptr);  // the list was taken at start
  ASSERT_TRUE(host.SendTo(port_, Frames({5, 6})));
  C_TCPCANMessage m;
  EXPECT_FALSE(TakeWithin(queue_, m, 300));
}

TEST_F(UdpClientTest, SendAfterStopIsAcceptedButNeverSent) {
  UdpPeer host;
  StartWith({T_Host{"127.0.0.1", host.Port()}});
  // Stop ends sending only. The socket keeps receiving until the object is destroyed.
  udp_.Stop();
  EXPECT_EQ(udp_.SendMsg(Message(1)), 0);
  EXPECT_TRUE(host.Receive(300).empty());
  // Reception goes on until the transport is deleted.
  ASSERT_TRUE(host.SendTo(port_, Frames({8})));
  C_TCPCANMessage m;
  EXPECT_TRUE(TakeWithin(queue_, m));
}

TEST(UdpClientLifeTest, DeletingARunningTransportIsBounded) {
  C_TCPCANRecvQueue queue;
  UdpPeer host;
  auto udp = std::make_unique<C_UdpClient>(nullptr);
  ASSERT_EQ(udp->Start({T_Host{"127.0.0.1", host.Port()}}, &queue, "zeltcp", 0), 0);
  for (int i = 0; i < 1000; ++i) {
    udp->SendMsg(Message(static_cast<std::uint32_t>(i)));
  }
  const auto start = std::chrono::steady_clock::now();
  udp.reset();
  EXPECT_LT(MsSince(start), 10000);    // a bound against a hang
  // Destroying a client that was never started must also return.
  C_UdpClient never_started(nullptr);  // freed without starting
}

}  // namespace
