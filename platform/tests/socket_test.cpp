#include "zelplat/clock.h"
#include "zelplat/socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
using zelplat::NetStatus;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// A connected pair on loopback: a client connection and the accepted server side.
struct Pair {
  zelplat::TcpListener listener;
  zelplat::TcpConnection client;
  std::unique_ptr<zelplat::TcpConnection> server_owner;
  zelplat::TcpConnection *server_ptr = nullptr;
  zelplat::TcpConnection &server() { return *server_ptr; }

  void Open() {
    ASSERT_TRUE(listener.Listen(0));
    ASSERT_TRUE(client.Connect("127.0.0.1", listener.LocalPort(), 2000));
    zelplat::TcpSocket accepted;
    ASSERT_EQ(listener.Accept(2000, accepted), NetStatus::kOk);
    server_owner = std::make_unique<zelplat::TcpConnection>(std::move(accepted));
    server_ptr = server_owner.get();
    ASSERT_TRUE(server_ptr->Connected());
  }
};

TEST(SocketTest, TcpBytesBothWaysAndPeerAddress) {
  Pair p;
  p.Open();
  EXPECT_TRUE(p.client.SetNagle(false));
  ASSERT_TRUE(p.client.Write("hello", 5));
  while (p.server().InputSize() < 5) {
    ASSERT_EQ(p.server().FillInput(2000), NetStatus::kOk);
  }
  char got[5];
  p.server().TakeInput(got, 5);
  EXPECT_EQ(std::string(got, 5), "hello");
  EXPECT_EQ(p.server().PeerAddress(), "127.0.0.1");
  EXPECT_EQ(p.server().FillInput(50), NetStatus::kTimeout);
}

TEST(SocketTest, ReadLineCases) {
  struct Case {
    const char *sent;
    const char *terminator;
    std::size_t max_length;
    std::vector<std::string> lines;  // read one after the other
  } cases[] = {
      {"abc\r\ndef\r\n", "\r\n", 256, {"abc", "def"}},
      {"status\r\nnext\n", "\n", 256, {"status", "next"}},  // LF: a CR before it goes too
      {"login: -> ", "-> ", 256, {"login: "}},
      {"0123456789\n", "\n", 4, {"0123", "4567", "89"}},  // over-long: cut at the maximum
      {"\r\n", "\r\n", 256, {""}},
  };
  for (const Case &c : cases) {
    Pair p;
    p.Open();
    std::string text = c.sent;
    ASSERT_TRUE(p.client.Write(text.data(), text.size()));
    for (const std::string &expected : c.lines) {
      std::string line;
      ASSERT_EQ(p.server().ReadLine(c.terminator, 2000, c.max_length, line), NetStatus::kOk) << c.sent;
      EXPECT_EQ(line, expected) << c.sent;
    }
  }
}

TEST(SocketTest, ReadLineTimesOutKeepingThePartAndFailsOnClose) {
  Pair p;
  p.Open();
  ASSERT_TRUE(p.client.Write("par", 3));
  std::string line = "x";
  const auto start = Clock::now();
  EXPECT_EQ(p.server().ReadLine("\n", 100, 256, line), NetStatus::kTimeout);
  EXPECT_GE(MsSince(start), 75);
  EXPECT_EQ(line, "");
  ASSERT_TRUE(p.client.Write("tial\n", 5));
  ASSERT_EQ(p.server().ReadLine("\n", 2000, 256, line), NetStatus::kOk);
  EXPECT_EQ(line, "partial");
  p.client.Disconnect();
  EXPECT_EQ(p.server().ReadLine("\n", 2000, 256, line), NetStatus::kClosed);
  EXPECT_FALSE(p.server().Connected());
}

TEST(SocketTest, HugeLineComesInPiecesOfTheMaximum) {
  Pair p;
  p.Open();
  std::thread writer([&] {
    std::string junk(128 * 1024, 'j');
    p.client.Write(junk.data(), junk.size());
  });
  std::string line;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(p.server().ReadLine("\n", 2000, 256, line), NetStatus::kOk);
    EXPECT_EQ(line, std::string(256, 'j'));
  }
  // What is buffered stays bounded by the maximum and one read chunk.
  EXPECT_LE(p.server().InputSize(), 256u + 64u * 1024u);
  writer.join();
}

TEST(SocketTest, TricklingPeerCannotStretchALineRead) {
  Pair p;
  p.Open();
  std::atomic<bool> trickle{true};
  std::thread writer([&] {
    while (trickle) {
      p.client.Write("x", 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::string line;
  const auto start = Clock::now();
  EXPECT_EQ(p.server().ReadLine("\n", 200, 4096, line), NetStatus::kTimeout);
  const long elapsed = MsSince(start);
  trickle = false;
  writer.join();
  EXPECT_GE(elapsed, 170);
  EXPECT_LT(elapsed, 10000);  // a read that each byte stretched would last until the trickle ends
}

TEST(SocketTest, DiscardArrivedInputDropsOnlyWhatIsThere) {
  Pair p;
  p.Open();
  // What the input buffer holds goes.
  ASSERT_TRUE(p.client.Write("junk", 4));
  while (p.server().InputSize() < 4) {
    ASSERT_EQ(p.server().FillInput(2000), NetStatus::kOk);
  }
  p.server().DiscardArrivedInput();
  EXPECT_EQ(p.server().InputSize(), 0u);
  ASSERT_TRUE(p.client.Write("ok\n", 3));
  std::string line;
  ASSERT_EQ(p.server().ReadLine("\n", 2000, 256, line), NetStatus::kOk);
  EXPECT_EQ(line, "ok");

  // What waits in the socket goes too, and nothing that comes after the call. Bytes still on
  // their way when it runs stay, so a try that reads them again waits longer before the call;
  // a discard that drains the socket gives "ok" at the latest when they are certain to be in.
  std::string last;
  for (int wait_ms = 10; wait_ms <= 640 && last != "ok"; wait_ms *= 2) {
    ASSERT_TRUE(p.client.Write("junk", 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    p.server().DiscardArrivedInput();
    ASSERT_TRUE(p.client.Write("ok\n", 3));
    ASSERT_EQ(p.server().ReadLine("\n", 2000, 256, last), NetStatus::kOk);
    ASSERT_TRUE(last == "ok" || last == "junkok") << last;
  }
  EXPECT_EQ(last, "ok") << "the socket's bytes were never dropped";
}

TEST(SocketTest, WriteToAPeerThatNeverReadsEndsAtTheTimeOut) {
  zelplat::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  zelplat::TcpSocket client;
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.LocalPort(), 2000));
  zelplat::TcpSocket accepted;
  ASSERT_EQ(listener.Accept(2000, accepted), NetStatus::kOk);
  std::vector<char> big(64 * 1024 * 1024, 'x');
  const auto start = Clock::now();
  EXPECT_FALSE(client.WriteAll(big.data(), big.size(), 300));
  EXPECT_LT(MsSince(start), 5000);
}

// The shutdown comes while the other thread's call waits: the call ends then, not at its
// 20 s time-out. A try in which the call had not yet begun to wait when the shutdown came (a
// busy machine may start the thread late) proves nothing and is made again.
TEST(SocketTest, ShutdownFromAnotherThreadEndsAWaitingReadOrWriteAtOnce) {
  struct Case {
    const char *name;
    bool write;  // a write to a peer that never reads; else a line read from a silent peer
  } cases[] = {
#ifndef _WIN32
      {"read", false},  // (Wine's select does not wake for a shutdown)
#endif
      {"write", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // More than the buffers of a loopback connection take: the write waits for room.
    std::vector<char> big(c.write ? 64 * 1024 * 1024 : 0, 'x');
    bool waited = false;
    for (int attempt = 0; attempt < 5 && !waited; ++attempt) {
      Pair p;
      p.Open();
      std::atomic<bool> started{false};
      std::atomic<bool> ok{true};
      std::atomic<long> waited_ms{-1};
      Clock::time_point ended;
      std::thread waiter([&] {
        std::string line;
        started = true;
        const auto start = Clock::now();
        ok = c.write ? p.client.Write(big.data(), big.size(), 20000)
                     : p.client.ReadLine("\n", 20000, 256, line) == NetStatus::kOk;
        ended = Clock::now();
        waited_ms = MsSince(start);
      });
      while (!started.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the call waits by now, mostly
      const auto shut = Clock::now();
      p.client.Shutdown();
      waiter.join();
      waited = waited_ms.load() >= 250;
      if (!waited) {
        continue;  // the call began after the shutdown
      }
      EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(ended - shut).count(), 10000);
      EXPECT_FALSE(ok.load());
      EXPECT_FALSE(p.client.Connected());
      std::string line;
      EXPECT_EQ(p.client.ReadLine("\n", 100, 256, line), NetStatus::kClosed);  // later calls fail at once
      p.client.Disconnect();
    }
    EXPECT_TRUE(waited) << "no try had the call waiting when the shutdown came";
  }
}

TEST(SocketTest, ListenRefusesAPortInUseAndConnectToAClosedPortFails) {
  zelplat::TcpListener first;
  ASSERT_TRUE(first.Listen(0));
  zelplat::TcpListener second;
  std::string error;
  EXPECT_FALSE(second.Listen(first.LocalPort(), &error));
  EXPECT_FALSE(error.empty());

  zelplat::TcpListener probe;
  ASSERT_TRUE(probe.Listen(0));
  const std::uint16_t closed_port = probe.LocalPort();
  probe.Close();
  zelplat::TcpConnection connection;
  const auto start = Clock::now();
  EXPECT_FALSE(connection.Connect("127.0.0.1", closed_port, 500, &error));
  EXPECT_LT(MsSince(start), 3000);
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(connection.Write("x", 1));
}

// A plain socket of the test's own, for what the layer does not offer (urgent data).
struct RawClient {
#ifdef _WIN32
  SOCKET s = INVALID_SOCKET;
  ~RawClient() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
#else
  int s = -1;
  ~RawClient() {
    if (s >= 0) close(s);
  }
#endif
  bool Connect(std::uint16_t port) {
    s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(0x7F000001u);
    sa.sin_port = htons(port);
    return connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;  // loopback: at once
  }
  bool Send(const char *data, int size, int flags) { return send(s, data, size, flags) == size; }
};

TEST(SocketTest, UrgentByteNeitherBlocksAReadNorEntersTheStream) {
  zelplat::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  RawClient peer;
  ASSERT_TRUE(peer.Connect(listener.LocalPort()));
  zelplat::TcpSocket accepted;
  ASSERT_EQ(listener.Accept(2000, accepted), NetStatus::kOk);
  zelplat::TcpConnection server(std::move(accepted));
  // A normal byte and the urgent one in one send: the last byte of an urgent send is the urgent
  // one, and both travel in one segment, so once the normal byte is in, the urgent one waits
  // at the mark, where reading the normal byte leaves it.
  ASSERT_TRUE(peer.Send("y!", 2, MSG_OOB));

  // The reads meet the urgent byte twice: taking the normal byte before it, then waiting on an
  // empty buffer with the urgent byte there. Both must end, within their time-outs.
  std::atomic<bool> done{false};
  std::string before;
  NetStatus status = NetStatus::kOk;
  std::thread reader([&] {
    const auto arrival = Clock::now();
    while (server.InputSize() < 1 && MsSince(arrival) < 2000 && server.FillInput(100) != NetStatus::kClosed) {
    }
    before.resize(server.InputSize());
    server.TakeInput(before.data(), before.size());
    status = server.FillInput(100);
    done = true;
  });
  const auto start = Clock::now();
  while (!done && MsSince(start) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool bounded = done.load();
  while (!done) {
    peer.Send("x", 1, 0);  // frees a read stuck in the socket call
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  reader.join();
  ASSERT_TRUE(bounded) << "a read blocked on an urgent byte";
  EXPECT_EQ(before, "y");
  EXPECT_EQ(status, NetStatus::kTimeout);
  EXPECT_EQ(server.InputSize(), 0u);

  ASSERT_TRUE(peer.Send("abc", 3, 0));
  while (server.InputSize() < 3) {
    ASSERT_EQ(server.FillInput(2000), NetStatus::kOk);
  }
  char got[3];
  server.TakeInput(got, 3);
  EXPECT_EQ(std::string(got, 3), "abc");
}

#ifndef _WIN32
TEST(SocketTest, AcceptWithoutDescriptorsIsAnErrorSoThatTheCallerPauses) {
  zelplat::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  zelplat::TcpSocket client;
  ASSERT_TRUE(client.Connect("127.0.0.1", listener.LocalPort(), 2000));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit none = old;
  none.rlim_cur = static_cast<rlim_t>(lowest_free);  // no new descriptor can be made
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  zelplat::TcpSocket peer;
  const NetStatus status = listener.Accept(100, peer);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(status, NetStatus::kError);                    // a time-out would tell the caller to retry at once
  EXPECT_EQ(listener.Accept(2000, peer), NetStatus::kOk);  // the peer waited in the queue
}
#endif

#ifdef _WIN32
TEST(SocketTest, ChildProcessesDoNotInheritSockets) {
  // A child started with handle inheritance while a listener is open must not keep its port.
  zelplat::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  const std::uint16_t port = listener.LocalPort();
  zelplat::UdpSocket udp;
  ASSERT_TRUE(udp.Bind("127.0.0.1", 0));
  const std::uint16_t udp_port = udp.LocalPort();
  zelplat::TcpConnection client;
  ASSERT_TRUE(client.Connect("127.0.0.1", port, 2000));
  zelplat::TcpSocket accepted;
  ASSERT_EQ(listener.Accept(2000, accepted), NetStatus::kOk);
  char self[MAX_PATH] = {0};
  ASSERT_GT(GetModuleFileNameA(nullptr, self, MAX_PATH), 0u);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = std::string("\"") + self + "\" --gtest_list_tests";
  ASSERT_TRUE(
      CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi));
  listener.Close();
  udp.Close();
  accepted.Close();
  NetStatus ended = NetStatus::kTimeout;
  for (int i = 0; i < 200 && ended == NetStatus::kTimeout; ++i) {
    ended = client.FillInput(100);  // the peer sees our close, not a child's open copy
  }
  client.Disconnect();
  zelplat::TcpListener again;
  const bool reopened = again.Listen(port);
  zelplat::UdpSocket udp_again;
  const bool udp_reopened = udp_again.Bind("127.0.0.1", udp_port);
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_TRUE(reopened);
  EXPECT_TRUE(udp_reopened);
  EXPECT_EQ(ended, NetStatus::kClosed);
}
#endif

TEST(SocketTest, AcceptTimesOut) {
  zelplat::TcpListener listener;
  ASSERT_TRUE(listener.Listen(0));
  zelplat::TcpSocket peer;
  const auto start = Clock::now();
  EXPECT_EQ(listener.Accept(100, peer), NetStatus::kTimeout);
  EXPECT_GE(MsSince(start), 75);
  EXPECT_FALSE(peer.IsOpen());
}

TEST(SocketTest, UdpDatagramsOnLoopback) {
  zelplat::UdpSocket a;
  zelplat::UdpSocket b;
  ASSERT_TRUE(a.Bind("0.0.0.0", 0));
  ASSERT_TRUE(a.SetBroadcast(true));
  ASSERT_TRUE(b.Bind("127.0.0.1", 0));
  zelplat::Endpoint to;
  ASSERT_TRUE(zelplat::Resolve("127.0.0.1", b.LocalPort(), to));
  ASSERT_TRUE(a.SendTo("datagram", 8, to));
  char buffer[64];
  std::size_t got = 0;
  zelplat::Endpoint from;
  ASSERT_EQ(b.ReceiveFrom(buffer, sizeof buffer, 2000, got, from), NetStatus::kOk);
  EXPECT_EQ(std::string(buffer, got), "datagram");
  EXPECT_EQ(zelplat::AddressText(from.address), "127.0.0.1");
  EXPECT_EQ(from.port, a.LocalPort());
  EXPECT_EQ(b.ReceiveFrom(buffer, sizeof buffer, 50, got, from), NetStatus::kTimeout);

  // A failed bind says why, and tells a taken address and port apart from the other reasons.
  struct {
    const char *address;
    std::uint16_t port;
    bool in_use;
  } const failures[] = {
    {"0.0.0.0", a.LocalPort(), true},  // another socket holds it
#if !defined(_WIN32)
    {"192.0.2.1", 0, false},  // no address of this machine (Wine binds it all the same)
#endif
    {"not an address", 0, false},
  };
  for (const auto &f : failures) {
    SCOPED_TRACE(f.address);
    zelplat::UdpSocket c;
    std::string error;
    bool in_use = !f.in_use;
    EXPECT_FALSE(c.Bind(f.address, f.port, &error, &in_use));
    EXPECT_EQ(in_use, f.in_use) << error;
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(c.IsOpen());
  }
}

TEST(SocketTest, ResolveAndAddressText) {
  zelplat::Endpoint e;
  ASSERT_TRUE(zelplat::Resolve("127.0.0.1", 80, e));
  EXPECT_EQ(e.address, 0x7F000001u);
  EXPECT_EQ(e.port, 80);
  EXPECT_EQ(zelplat::AddressText(0xC0A80A01u), "192.168.10.1");
  EXPECT_FALSE(zelplat::Resolve("", 80, e));
}

TEST(SocketTest, LocalAddressesLeaveLoopbackOutAndTheHookReplacesThem) {
  for (const std::string &a : zelplat::GetLocalAddresses()) {
    EXPECT_NE(a.rfind("127.", 0), 0u) << a;
  }
  zelplat::SetLocalAddressHook([] { return std::vector<std::string>{"10.1.2.3", "10.1.2.4"}; });
  EXPECT_EQ(zelplat::GetLocalAddresses(), (std::vector<std::string>{"10.1.2.3", "10.1.2.4"}));
  zelplat::SetLocalAddressHook(nullptr);
}

TEST(SocketTest, TickCountIsMonotonic) {
  // Never back, and forward with the time: every reading at least the one before it.
  const std::uint64_t first = zelplat::TickCountMs();
  std::uint64_t previous = first;
  const auto start = Clock::now();
  while (MsSince(start) < 40) {
    const std::uint64_t now = zelplat::TickCountMs();
    ASSERT_GE(now, previous);
    previous = now;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Read after the 40 ms (the last reading in the loop may be older still on a busy machine).
  const std::uint64_t last = zelplat::TickCountMs();
  ASSERT_GE(last, previous);
  EXPECT_GE(last, first + 20u);
}

TEST(SocketTest, MsUntilADeadlineIsATimeOutThatFits) {
  const std::uint64_t now = zelplat::TickCountMs();
  EXPECT_EQ(zelplat::MsUntil(0), 0u);    // long passed
  EXPECT_EQ(zelplat::MsUntil(now), 0u);  // just now
  // Less by the time that passed around the call, which a busy machine makes long.
  const std::uint64_t before = zelplat::TickCountMs();
  const std::uint32_t left = zelplat::MsUntil(before + 1000u);
  const std::uint64_t passed = zelplat::TickCountMs() - before;
  EXPECT_LE(left, 1000u);
  EXPECT_GE(left, 1000u - std::min<std::uint64_t>(passed, 1000u));
  // A deadline beyond the longest 32-bit time-out waits that long, not a wrapped-round short one.
  EXPECT_EQ(zelplat::MsUntil(now + (1ULL << 34)), UINT32_MAX);
  EXPECT_EQ(zelplat::MsUntil(UINT64_MAX), UINT32_MAX);
}

}  // namespace
