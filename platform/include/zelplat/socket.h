// IPv4 sockets for the drivers: TCP streams with time-outs, a TCP listener, UDP datagrams and
// the list of the machine's own addresses. Windows: Winsock 2, started on first use.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zelplat {

enum class NetStatus {
  kOk,       // the call did its work
  kTimeout,  // nothing happened within the time-out
  kClosed,   // the peer closed the connection (or the socket is not open)
  kError,    // the socket layer reported an error
};

// An IPv4 address and port, resolved.
struct Endpoint {
  std::uint32_t address = 0;  // host byte order
  std::uint16_t port = 0;
};

// The limited broadcast address 255.255.255.255 (host byte order): a datagram sent there from a
// socket bound to one of the machine's addresses leaves through that address's interface.
constexpr std::uint32_t kBroadcastAddress = 0xFFFFFFFFu;

// Resolves a host name or dotted address (IPv4); false when it cannot be resolved. With give_up,
// the look-up of a name is given up (false) as soon as give_up() says so, asked every few
// milliseconds while the system has not answered: a thread that must stop within a bound does
// not wait for a name server that does not answer. The system's look-up then ends on its own and
// runs none of our code.
bool Resolve(const std::string &host, std::uint16_t port, Endpoint &out, const std::function<bool()> &give_up = {});
std::string AddressText(std::uint32_t address);  // dotted decimal

// The machine's own IPv4 addresses in dotted text: those the host name resolves to, then those
// of the network interfaces that are up; loopback addresses are left out, no duplicates.
std::vector<std::string> GetLocalAddresses();
// Tests replace the list (an empty function restores the system's); returns the previous hook.
using LocalAddressHook = std::function<std::vector<std::string>()>;
LocalAddressHook SetLocalAddressHook(LocalAddressHook hook);

// One TCP socket. Move-only; closed by the destructor.
// Reads and writes may run on two threads at once; Close() only when no other thread uses it.
class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(TcpSocket &&other) noexcept;
  TcpSocket &operator=(TcpSocket &&other) noexcept;
  TcpSocket(const TcpSocket &) = delete;
  TcpSocket &operator=(const TcpSocket &) = delete;

  // Connects within timeout_ms (name resolution not included); false with a reason.
  bool Connect(const std::string &host, std::uint16_t port, std::uint32_t timeout_ms, std::string *error = nullptr);
  bool IsOpen() const { return handle_ != kNone; }
  bool SetNoDelay(bool no_delay);
  // Writes every byte within timeout_ms; false on an error or at the time-out.
  bool WriteAll(const void *data, std::size_t size, std::uint32_t timeout_ms);
  // Waits up to timeout_ms for bytes and reads those there (at most capacity) into buffer.
  // kOk with got > 0; kTimeout; kClosed when the peer closed; kError.
  NetStatus ReadSome(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got);
  // Ends both directions (wakes a read on another thread); the socket stays allocated.
  void Shutdown();
  void Close();
  std::string PeerAddress() const;

 private:
  friend class TcpListener;
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t handle_ = kNone;
};

// Cuts one line off the front of input, as TcpConnection::ReadLine does with its buffer: the
// text before the terminator, terminator removed (with "\n" a CR before it as well); more than
// max_length characters without a terminator give the first max_length as the line. False
// (input unchanged, line empty) when neither holds yet.
bool TakeLine(std::string &input, const std::string &terminator, std::size_t max_length, std::string &line);

// A TCP connection with an input buffer, in the manner of a client component: one reader thread
// (FillInput, TakeInput, ReadLine) and one writer thread (Write, WriteLine) may use it at once;
// Connected() and Shutdown() are safe from any thread; Connect and Disconnect only while no other
// thread reads or writes (a Shutdown may come at the same time as a Disconnect).
class TcpConnection {
 public:
  static constexpr std::uint32_t kWriteTimeoutMs = 5000;

  TcpConnection() = default;
  explicit TcpConnection(TcpSocket socket);  // an accepted peer

  bool Connect(const std::string &host, std::uint16_t port, std::uint32_t timeout_ms, std::string *error = nullptr);
  bool Connected() const { return connected_.load(); }
  bool SetNagle(bool use_nagle);

  // Writes all bytes; on a failure or a write that does not finish within timeout_ms the
  // connection is shut down and counts as down (a part-written frame would break the stream).
  // A time-out of 0 still writes what the socket takes at once.
  bool Write(const void *data, std::size_t size, std::uint32_t timeout_ms = kWriteTimeoutMs);
  bool WriteLine(const std::string &text);  // text + CR LF

  // Waits up to timeout_ms for bytes and appends them to the input buffer (at most 64 KiB a
  // call). kClosed/kError mark the connection down.
  NetStatus FillInput(std::uint32_t timeout_ms);
  std::size_t InputSize() const { return input_.size(); }
  // Copies and removes the first size bytes of the input buffer (size <= InputSize()).
  void TakeInput(void *out, std::size_t size);
  // The input buffer itself, for a reader that uses it in place and then drops what it used.
  const std::uint8_t *InputData() const { return reinterpret_cast<const std::uint8_t *>(input_.data()); }
  void DropInput(std::size_t size) { input_.erase(0, size); }

  // Line read: the text before the terminator, terminator removed (with "\n" a CR before it as
  // well). More than max_length characters without a terminator: the first max_length come as
  // the line. kTimeout: line empty, nothing consumed. kClosed/kError: the connection is down.
  NetStatus ReadLine(const std::string &terminator, std::uint32_t timeout_ms, std::size_t max_length,
                     std::string &line);
  // Reads and drops what has already arrived, without waiting.
  void DiscardArrivedInput();

  // Ends both directions and marks the connection down: a write waiting on another thread
  // returns at once, and so does a read where the system wakes it (POSIX; Wine's select does
  // not); later ones fail. The socket stays allocated until Disconnect.
  void Shutdown();
  void Disconnect();
  std::string PeerAddress() const { return socket_.PeerAddress(); }

 private:
  TcpSocket socket_;
  std::atomic<bool> connected_{false};
  std::string input_;
  std::mutex close_lock_;  // Shutdown against Disconnect: the socket is never shut after it was closed
};

class TcpListener {
 public:
  TcpListener() = default;
  ~TcpListener();
  TcpListener(const TcpListener &) = delete;
  TcpListener &operator=(const TcpListener &) = delete;

  // Listens on all local addresses; port 0 picks a free one. False with a reason (port in use).
  bool Listen(std::uint16_t port, std::string *error = nullptr);
  bool IsOpen() const { return handle_ != -1; }
  std::uint16_t LocalPort() const;
  // Waits up to timeout_ms for a peer. kOk fills peer.
  NetStatus Accept(std::uint32_t timeout_ms, TcpSocket &peer);
  void Close();

 private:
  std::intptr_t handle_ = -1;
};

// One UDP socket. SendTo and ReceiveFrom may run on two threads at once.
class UdpSocket {
 public:
  static constexpr std::size_t kMaxDatagram = 65535;

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket &) = delete;
  UdpSocket &operator=(const UdpSocket &) = delete;

  // Binds to the dotted address ("0.0.0.0": all) and port (0: any). False with a reason; in_use
  // (when given) tells whether the reason is that another socket holds the address and port.
  bool Bind(const std::string &address, std::uint16_t port, std::string *error = nullptr, bool *in_use = nullptr);
  bool IsOpen() const { return handle_ != -1; }
  bool SetBroadcast(bool enabled);
  std::uint16_t LocalPort() const;
  bool SendTo(const void *data, std::size_t size, const Endpoint &to);
  // Waits up to timeout_ms for one datagram. kOk fills got and the sender.
  NetStatus ReceiveFrom(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got, Endpoint &from);
  void Close();

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace zelplat
