/*
 * Holds the socket code both back ends share: resolution of dotted text and names, the
 * local-address list with an optional replacing hook, the socket classes' move and close plumbing,
 * and TcpConnection. TcpConnection buffers received bytes in input_: FillInput appends to it, and
 * TakeLine or TakeInput take from it. A failed write or read clears connected_, after which writes
 * fail and FillInput reports closed, though buffered lines can still be taken. close_lock_ keeps
 * Shutdown and Disconnect from running at the same time.
 */
#include <algorithm>
#include <cstring>
#include <mutex>

#include "socket_backend.h"
#include "socket_sys.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"

namespace zelplat {
namespace {
// Guards g_hook, which SetLocalAddressHook and GetLocalAddresses may reach from different threads.
std::mutex g_hook_lock;
LocalAddressHook g_hook;

// FillInput stops once it has taken at least this many bytes in one call, so a busy peer cannot
// keep it reading indefinitely.
constexpr std::size_t kFillChunk = 64 * 1024;
}  // namespace

namespace detail {
bool ParseDotted(const std::string &text, std::uint32_t &out) {
  in_addr a{};
  // inet_pton accepts only full dotted quads such as 10.0.0.1.
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
    return false;
  }
  out = ntohl(a.s_addr);
  return true;
}

std::vector<std::uint32_t> HostAddresses(const char *name) {
  std::vector<std::uint32_t> out;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *list = nullptr;
  // Asks for IPv4 only; the answer is copied out and then freed.
  if (getaddrinfo(name, nullptr, &hints, &list) == 0) {
    out = AddressesOf(list);
    freeaddrinfo(list);
  }
  return out;
}
}  // namespace detail

bool Resolve(const std::string &host, std::uint16_t port, Endpoint &out, const std::function<bool()> &give_up) {
  if (!detail::NetworkReady()) {
    return false;
  }
  std::uint32_t address = 0;
  // Dotted text needs no look-up; anything else is treated as a name, and the first address the
  // system lists is used.
  if (!detail::ParseDotted(host, address)) {
    std::vector<std::uint32_t> found;
    if (!host.empty()) {
      // With give_up the look-up can be abandoned; without it the call blocks until getaddrinfo
      // answers. An empty host is never looked up.
      found = give_up ? detail::HostAddressesUnless(host.c_str(), give_up) : detail::HostAddresses(host.c_str());
    }
    if (found.empty()) {
      return false;
    }
    address = found.front();
  }
  out.address = address;
  out.port = port;
  return true;
}

std::string AddressText(std::uint32_t address) {
  // The address is in host order, high byte first: 0x0A000001 gives 10.0.0.1.
  return std::to_string((address >> 24) & 0xFF) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

LocalAddressHook SetLocalAddressHook(LocalAddressHook hook) {
  std::lock_guard<std::mutex> guard(g_hook_lock);
  // The previous hook is returned so the caller can put it back later.
  LocalAddressHook previous = std::move(g_hook);
  g_hook = std::move(hook);
  return previous;
}

std::vector<std::string> GetLocalAddresses() {
  LocalAddressHook hook;
  {
    std::lock_guard<std::mutex> guard(g_hook_lock);
    // Copied under the lock and called outside it, so a hook that calls SetLocalAddressHook does
    // not deadlock.
    hook = g_hook;
  }
  if (hook) {
    return hook();
  }
  std::vector<std::string> out;
  for (std::uint32_t address : detail::SystemLocalAddresses()) {
    if ((address >> 24) == 127 || address == 0) {
      continue;  // loopback never is the sender of another machine's datagram
    }
    std::string text = AddressText(address);
    if (std::find(out.begin(), out.end(), text) == out.end()) {
      out.push_back(std::move(text));
    }
  }
  return out;
}

// ---- TcpSocket, TcpListener, UdpSocket: what does not depend on the system

TcpSocket::~TcpSocket() { Close(); }

// The moved-from socket is left closed, so its destructor closes nothing.
TcpSocket::TcpSocket(TcpSocket &&other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

TcpSocket &TcpSocket::operator=(TcpSocket &&other) noexcept {
  // Without this check a self-move would close the handle it then keeps.
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

bool TcpSocket::Connect(const std::string &host, std::uint16_t port, std::uint32_t timeout_ms, std::string *error) {
  Close();
  Endpoint to;
  // Resolve runs without give_up, so the look-up blocks for however long it takes before
  // timeout_ms starts to count.
  if (!Resolve(host, port, to)) {
    if (error != nullptr) {
      *error = "cannot resolve " + host;
    }
    return false;
  }
  return detail::ConnectTcp(to, timeout_ms, error, handle_);
}

void TcpSocket::Close() { detail::CloseSocket(handle_); }

TcpListener::~TcpListener() { Close(); }

std::uint16_t TcpListener::LocalPort() const { return IsOpen() ? detail::LocalPortOf(handle_) : 0; }

void TcpListener::Close() { detail::CloseSocket(handle_); }

UdpSocket::~UdpSocket() { Close(); }

std::uint16_t UdpSocket::LocalPort() const { return IsOpen() ? detail::LocalPortOf(handle_) : 0; }

void UdpSocket::Close() { detail::CloseSocket(handle_); }

// ---- TcpConnection

bool TakeLine(std::string &input, const std::string &terminator, std::size_t max_length, std::string &line) {
  line.clear();
  if (!terminator.empty()) {
    // A terminator that starts within the first max_length + 1 characters ends the line.
    const std::size_t limit = std::min(input.size(), max_length + terminator.size());
    const std::size_t at = input.substr(0, limit).find(terminator);
    if (at != std::string::npos) {
      line = input.substr(0, at);
      input.erase(0, at + terminator.size());
      // With a "\n" terminator a '\r' before it is dropped as well, so CRLF and LF lines read
      // alike.
      if (terminator == "\n" && !line.empty() && line.back() == '\r') {
        line.pop_back();
      }
      return true;
    }
  }
  // Without a terminator in reach, a line longer than max_length is cut at max_length; with an
  // empty terminator, every max_length characters make a line.
  if (input.size() > max_length || (terminator.empty() && input.size() >= max_length)) {
    line = input.substr(0, max_length);
    input.erase(0, max_length);
    return true;
  }
  return false;
}

// connected_ starts from whether the given socket is open.
TcpConnection::TcpConnection(TcpSocket socket) : socket_(std::move(socket)) { connected_.store(socket_.IsOpen()); }

bool TcpConnection::Connect(const std::string &host, std::uint16_t port, std::uint32_t timeout_ms, std::string *error) {
  Disconnect();
  if (!socket_.Connect(host, port, timeout_ms, error)) {
    return false;
  }
  connected_.store(true);
  return true;
}

bool TcpConnection::SetNagle(bool use_nagle) { return socket_.SetNoDelay(!use_nagle); }

bool TcpConnection::Write(const void *data, std::size_t size, std::uint32_t timeout_ms) {
  if (!connected_.load()) {
    return false;
  }
  if (!socket_.WriteAll(data, size, timeout_ms)) {
    // A failed write may have sent part of the data; the connection is marked down and shut down
    // in both directions.
    connected_.store(false);
    socket_.Shutdown();
    return false;
  }
  return true;
}

bool TcpConnection::WriteLine(const std::string &text) {
  std::string line = text + "\r\n";
  return Write(line.data(), line.size());
}

NetStatus TcpConnection::FillInput(std::uint32_t timeout_ms) {
  if (!connected_.load()) {
    return NetStatus::kClosed;
  }
  char chunk[4096];
  std::size_t total = 0;
  std::uint32_t wait = timeout_ms;
  // After the first bytes take what else is already there, without waiting.
  while (total < kFillChunk) {
    std::size_t got = 0;
    NetStatus status = socket_.ReadSome(chunk, sizeof chunk, wait, got);
    if (status == NetStatus::kOk) {
      input_.append(chunk, got);
      total += got;
      // After the first bytes, later reads do not wait: only what has already arrived is taken.
      wait = 0;
      continue;
    }
    if (status == NetStatus::kTimeout) {
      return total > 0 ? NetStatus::kOk : NetStatus::kTimeout;
    }
    connected_.store(false);
    // Bytes already read take precedence over the close: kOk now, and because connected_ is
    // cleared, the next call reports kClosed.
    return total > 0 ? NetStatus::kOk : status;
  }
  return NetStatus::kOk;
}

void TcpConnection::TakeInput(void *out, std::size_t size) {
  size = std::min(size, input_.size());
  if (size == 0) {
    return;
  }
  std::memcpy(out, input_.data(), size);
  input_.erase(0, size);
}

NetStatus TcpConnection::ReadLine(const std::string &terminator, std::uint32_t timeout_ms, std::size_t max_length,
                                  std::string &line) {
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  for (;;) {
    if (TakeLine(input_, terminator, max_length, line)) {
      return NetStatus::kOk;
    }
    std::uint64_t now = TickCountMs();
    if (now >= deadline) {
      return NetStatus::kTimeout;
    }
    // Each fill waits only for what is left of ReadLine's own deadline, so a line that arrives in
    // pieces still ends on time.
    NetStatus status = FillInput(static_cast<std::uint32_t>(deadline - now));
    if (status == NetStatus::kClosed || status == NetStatus::kError) {
      return status;
    }
  }
}

void TcpConnection::DiscardArrivedInput() {
  input_.clear();
  // Reads with a zero wait and throws the bytes away until none are left; a close or error marks
  // the connection down.
  while (connected_.load()) {
    char chunk[4096];
    std::size_t got = 0;
    NetStatus status = socket_.ReadSome(chunk, sizeof chunk, 0, got);
    if (status != NetStatus::kOk) {
      if (status != NetStatus::kTimeout) {
        connected_.store(false);
      }
      return;
    }
  }
}

void TcpConnection::Shutdown() {
  // connected_ is cleared before the socket is shut down, so Write and FillInput already see the
  // connection as down.
  std::lock_guard<std::mutex> guard(close_lock_);
  connected_.store(false);
  socket_.Shutdown();
}

void TcpConnection::Disconnect() {
  {
    std::lock_guard<std::mutex> guard(close_lock_);
    connected_.store(false);
    socket_.Close();
  }
  input_.clear();
}

}  // namespace zelplat
