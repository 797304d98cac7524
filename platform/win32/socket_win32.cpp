#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../socket_backend.h"
#include "../socket_sys.h"
#include "startgate_win32.h"
#include "zelplat/clock.h"
#include "zelplat/socket.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace zelplat {
namespace {

// The system's asynchronous name look-up (Windows 8 and later): bound by name, so that the
// library still loads where it is missing. Its cancel may be missing, or do nothing (Wine).
struct AsyncLookupApi {
  decltype(&GetAddrInfoExW) get = nullptr;
  decltype(&FreeAddrInfoExW) free = nullptr;
  INT(WSAAPI *result)(LPOVERLAPPED overlapped) = nullptr;  // GetAddrInfoExOverlappedResult
  INT(WSAAPI *cancel)(LPHANDLE handle) = nullptr;          // GetAddrInfoExCancel
};

AsyncLookupApi g_async_lookup;  // set once, when Winsock starts

template <typename F>
F Bound(HMODULE module, const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Winsock is started once, on the first use of any socket (by the host's thread: a transport
// thread uses only sockets made before), and left running for the process; so is its library
// kept loaded: a name look-up given up at a stop may still end in its code after the module
// that asked has gone. What is bound by name is bound then too: that waits for the loader lock,
// which an unload holds while a transport thread may look a name up.
bool EnsureWinsock() {
  static const bool started = [] {
    HMODULE winsock = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &winsock) != FALSE) {
      g_async_lookup.get = Bound<decltype(&GetAddrInfoExW)>(winsock, "GetAddrInfoExW");
      g_async_lookup.free = Bound<decltype(&FreeAddrInfoExW)>(winsock, "FreeAddrInfoExW");
      g_async_lookup.result = Bound<decltype(g_async_lookup.result)>(winsock, "GetAddrInfoExOverlappedResult");
      g_async_lookup.cancel = Bound<decltype(g_async_lookup.cancel)>(winsock, "GetAddrInfoExCancel");
    }
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

// Design Notes (asynchronous look-ups)
// - One look-up: the system writes its answer and its status into the record from a thread of
//   its own; the record has no event and no callback, so that nothing of ours runs then and no
//   handle is held for it. Its status tells when the system has let go of the record.
// - A look-up that the asker gives up is called off where the system lets us, and parked: the
//   next look-up of the same name (by any thread of this module) takes a parked one over while
//   it still runs, so that give-ups and retries keep one look-up per name; every look-up first
//   frees the parked ones that have ended. What is still parked when the module goes stays with
//   the system (its record, a few bytes).
// - g_parked_lock guards the parked list; a look-up that is not parked belongs to its asker.
struct AsyncLookup {
  std::wstring name;  // the query's own, for as long as the system may read it
  OVERLAPPED overlapped{};
  ADDRINFOEXW hints{};
  ADDRINFOEXW *result = nullptr;
  HANDLE cancel = nullptr;  // the system's handle of the look-up
  bool called_off = false;  // the system said it calls it off
};

// The system's status of a look-up: WSAEINPROGRESS while it runs.
int LookupStatus(AsyncLookup &lookup) { return g_async_lookup.result(&lookup.overlapped); }

void FreeLookup(AsyncLookup *lookup) {
  if (lookup->result != nullptr) {
    g_async_lookup.free(lookup->result);
  }
  delete lookup;
}

class ParkedLookups {
 public:
  ParkedLookups() = default;
  ParkedLookups(const ParkedLookups &) = delete;
  ParkedLookups &operator=(const ParkedLookups &) = delete;
  ~ParkedLookups() {
    std::lock_guard<std::mutex> guard(lock_);
    FreeEndedLocked();
    lookups_.clear();  // the ones still running stay with the system
  }

  // Frees the ended ones, then takes over a running one of that name (null: none).
  AsyncLookup *Take(const std::wstring &name) {
    std::lock_guard<std::mutex> guard(lock_);
    FreeEndedLocked();
    for (auto it = lookups_.begin(); it != lookups_.end(); ++it) {
      if (!(*it)->called_off && (*it)->name == name) {
        AsyncLookup *lookup = *it;
        lookups_.erase(it);
        return lookup;
      }
    }
    return nullptr;
  }

  // Gives a running look-up up: called off where the system lets us, and parked.
  void Park(AsyncLookup *lookup) {
    if (g_async_lookup.cancel != nullptr) {
      lookup->called_off = g_async_lookup.cancel(&lookup->cancel) == NO_ERROR;
    }
    std::lock_guard<std::mutex> guard(lock_);
    try {
      lookups_.push_back(lookup);
    } catch (...) {
      // No room to park it: it stays with the system.
    }
  }

 private:
  void FreeEndedLocked() {
    for (auto it = lookups_.begin(); it != lookups_.end();) {
      if (LookupStatus(**it) != WSAEINPROGRESS) {
        FreeLookup(*it);
        it = lookups_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex lock_;
  std::vector<AsyncLookup *> lookups_;  // guarded by lock_
};

ParkedLookups g_parked;

SOCKET S(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

constexpr std::uint32_t kDatagramRoomMs = 1000;  // how long a datagram waits for send room

// Sockets never block, from their start to their end, as the reads and TCP writes on POSIX
// (MSG_DONTWAIT there): every wait is a select with its deadline, and a select that wakes with
// nothing to read or no room to write ends in a time-out instead of a blocking call. Wine queues
// a blocking call without end when the wake-up for it is lost (seen under the 32-bit Wine: a
// read that never returned with its answer in the socket).
void NeverBlock(SOCKET s) {
  u_long nonblocking = 1;
  ioctlsocket(s, FIONBIO, &nonblocking);
}

// Sockets are not inherited by child processes (a child would keep our ports bound).
void NoInherit(SOCKET s) { SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0); }

SOCKET NewSocket(int type, int protocol) {
  SOCKET s = WSASocketW(AF_INET, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) {
    s = socket(AF_INET, type, protocol);  // a system without the flag
    if (s != INVALID_SOCKET) {
      NoInherit(s);
    }
  }
  if (s != INVALID_SOCKET) {
    NeverBlock(s);
  }
  return s;
}

// 1 ready, 0 time-out, -1 error. No exception set: urgent data would wake it with nothing to read.
int WaitFor(SOCKET s, bool for_write, std::uint32_t timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv;
  tv.tv_sec = static_cast<long>(timeout_ms / 1000);
  tv.tv_usec = static_cast<long>((timeout_ms % 1000) * 1000);
  int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, nullptr, &tv);
  if (n == SOCKET_ERROR) {
    return -1;
  }
  return n > 0 ? 1 : 0;
}

using detail::ParseDotted;
using detail::ToSockaddr;

void SetError(std::string *error, const char *what) {
  if (error != nullptr) {
    *error = std::string(what) + ": error " + std::to_string(WSAGetLastError());
  }
}

// A failed bind: its reason, and whether another socket holds the address and port.
void SetBindError(std::string *error, bool *in_use) {
  if (in_use != nullptr) {
    *in_use = (WSAGetLastError() == WSAEADDRINUSE);
  }
  SetError(error, "bind");
}

}  // namespace

namespace detail {
int WaitReadable(std::intptr_t handle, std::uint32_t timeout_ms) { return WaitFor(S(handle), false, timeout_ms); }

bool NetworkReady() { return EnsureWinsock(); }

std::uint16_t LocalPortOf(std::intptr_t handle) {
  sockaddr_in sa;
  int len = sizeof sa;
  if (getsockname(S(handle), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return 0;
  }
  return ntohs(sa.sin_port);
}

void CloseSocket(std::intptr_t &handle) {
  if (handle != -1) {
    closesocket(S(handle));
    handle = -1;
  }
}

std::vector<std::uint32_t> HostAddressesUnless(const char *name, const std::function<bool()> &give_up) {
  constexpr DWORD kGiveUpPollMs = 20;
  const AsyncLookupApi &api = g_async_lookup;
  if (!EnsureWinsock() || (api.get == nullptr) || (api.free == nullptr) || (api.result == nullptr)) {
    return HostAddresses(name);  // a system without it: the look-up as it comes
  }
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (wide_size <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), wide_size);
  AsyncLookup *lookup = g_parked.Take(wide);
  if (lookup == nullptr) {
    lookup = new AsyncLookup;
    lookup->name = std::move(wide);
    lookup->hints.ai_family = AF_INET;
    int started = 0;
    {
      // The system may make a thread for it: one start of the process at a time.
      const detail::StartGate gate;
      started = api.get(lookup->name.c_str(), nullptr, NS_ALL, nullptr, &lookup->hints, &lookup->result, nullptr,
                        &lookup->overlapped, nullptr, &lookup->cancel);
      if (gate.Held() && (started == WSA_IO_PENDING)) {
        detail::AwaitSystemStart([lookup] { return LookupStatus(*lookup) != WSAEINPROGRESS; });
      }
    }
    if (started != WSA_IO_PENDING) {
      // Answered at once, or refused; WSAEINVAL without an answer: a system that does not look up
      // asynchronously.
      const bool synchronous_only = (started == WSAEINVAL) && (lookup->result == nullptr);
      std::vector<std::uint32_t> out;
      if (started == 0) {
        out = AddressesOf(lookup->result);
      }
      FreeLookup(lookup);
      return synchronous_only ? HostAddresses(name) : out;
    }
  }
  // Asked again and again, quickly at first, until it has ended or is given up.
  DWORD pause_ms = 1;
  int status = LookupStatus(*lookup);
  while (status == WSAEINPROGRESS) {
    if (give_up()) {
      g_parked.Park(lookup);  // the look-up is the system's now
      return {};
    }
    Sleep(pause_ms);
    pause_ms = std::min<DWORD>(pause_ms * 2, kGiveUpPollMs);
    status = LookupStatus(*lookup);
  }
  std::vector<std::uint32_t> out;
  if (status == 0) {
    out = AddressesOf(lookup->result);
  }
  FreeLookup(lookup);
  return out;
}

std::vector<std::uint32_t> SystemLocalAddresses() {
  std::vector<std::uint32_t> out;
  if (!EnsureWinsock()) {
    return out;
  }
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) == 0) {
    out = HostAddresses(name);
  }
  ULONG size = 16 * 1024;
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::vector<unsigned char> buffer(size);
    auto *adapters = reinterpret_cast<IP_ADAPTER_ADDRESSES *>(buffer.data());
    ULONG rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
                                    nullptr, adapters, &size);
    if (rc == ERROR_BUFFER_OVERFLOW) {
      continue;
    }
    if (rc == NO_ERROR) {
      for (IP_ADAPTER_ADDRESSES *a = adapters; a != nullptr; a = a->Next) {
        if (a->OperStatus != IfOperStatusUp) {
          continue;
        }
        for (IP_ADAPTER_UNICAST_ADDRESS *u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
          if (u->Address.lpSockaddr != nullptr && u->Address.lpSockaddr->sa_family == AF_INET) {
            out.push_back(ntohl(reinterpret_cast<sockaddr_in *>(u->Address.lpSockaddr)->sin_addr.s_addr));
          }
        }
      }
    }
    break;
  }
  return out;
}

bool ConnectTcp(const Endpoint &to, std::uint32_t timeout_ms, std::string *error, std::intptr_t &handle) {
  SOCKET s = NewSocket(SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SetError(error, "socket");
    return false;
  }
  sockaddr_in sa = ToSockaddr(to);
  int rc = connect(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  if (rc != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    SetError(error, "connect");
    closesocket(s);
    return false;
  }
  // Until the deadline: a select that ends early with nothing decided waits again.
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  while (rc != 0) {
    const std::uint64_t now = TickCountMs();
    if (now >= deadline) {
      if (error != nullptr) {
        *error = "connect: timed out";
      }
      closesocket(s);
      return false;
    }
    const std::uint32_t left = static_cast<std::uint32_t>(deadline - now);
    fd_set writable;
    FD_ZERO(&writable);
    FD_SET(s, &writable);
    fd_set failed;
    FD_ZERO(&failed);
    FD_SET(s, &failed);
    timeval tv;
    tv.tv_sec = static_cast<long>(left / 1000);
    tv.tv_usec = static_cast<long>((left % 1000) * 1000);
    const int n = select(0, nullptr, &writable, &failed, &tv);
    if (n == SOCKET_ERROR && WSAGetLastError() != WSAEINTR) {
      SetError(error, "connect: select");
      closesocket(s);
      return false;
    }
    if (n <= 0) {
      continue;
    }
    int so_error = 0;
    int len = sizeof so_error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&so_error), &len) != 0 || so_error != 0) {
      if (error != nullptr) {
        *error = "connect: error " + std::to_string(so_error);
      }
      closesocket(s);
      return false;
    }
    if (FD_ISSET(s, &writable)) {
      rc = 0;  // connected
    } else {
      Sleep(1);  // a failure mark without an error: not decided yet
    }
  }
  handle = static_cast<std::intptr_t>(s);
  return true;
}
}  // namespace detail

// ---- TcpSocket

bool TcpSocket::SetNoDelay(bool no_delay) {
  BOOL on = no_delay ? TRUE : FALSE;
  return IsOpen() &&
         setsockopt(S(handle_), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on) == 0;
}

bool TcpSocket::WriteAll(const void *data, std::size_t size, std::uint32_t timeout_ms) {
  if (!IsOpen()) {
    return false;
  }
  // Waits for room until the deadline (the socket never blocks).
  const std::uint64_t deadline = TickCountMs() + timeout_ms;
  const char *p = static_cast<const char *>(data);
  bool ok = true;
  while (size > 0) {
    int chunk = size > 0x10000 ? 0x10000 : static_cast<int>(size);
    int n = send(S(handle_), p, chunk, 0);
    if (n > 0) {
      p += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      std::uint64_t now = TickCountMs();
      if (now < deadline && WaitFor(S(handle_), true, static_cast<std::uint32_t>(deadline - now)) > 0) {
        continue;
      }
    }
    ok = false;
    break;
  }
  return ok;
}

NetStatus TcpSocket::ReadSome(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got) {
  got = 0;
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  int cap = capacity > 0x10000 ? 0x10000 : static_cast<int>(capacity);
  int n = recv(S(handle_), static_cast<char *>(buffer), cap, 0);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return NetStatus::kOk;
  }
  if (n == 0) {
    return NetStatus::kClosed;
  }
  int err = WSAGetLastError();
  if (err == WSAEWOULDBLOCK || err == WSAEINTR) {
    return NetStatus::kTimeout;
  }
  return (err == WSAECONNRESET || err == WSAECONNABORTED || err == WSAESHUTDOWN) ? NetStatus::kClosed
                                                                                 : NetStatus::kError;
}

void TcpSocket::Shutdown() {
  if (IsOpen()) {
    shutdown(S(handle_), SD_BOTH);
  }
}

std::string TcpSocket::PeerAddress() const {
  sockaddr_in sa;
  int len = sizeof sa;
  if (!IsOpen() || getpeername(S(handle_), reinterpret_cast<sockaddr *>(&sa), &len) != 0) {
    return std::string();
  }
  return AddressText(ntohl(sa.sin_addr.s_addr));
}

// ---- TcpListener

bool TcpListener::Listen(std::uint16_t port, std::string *error) {
  Close();
  if (!EnsureWinsock()) {
    SetError(error, "WSAStartup");
    return false;
  }
  SOCKET s = NewSocket(SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    SetError(error, "socket");
    return false;
  }
  // Default bind rules: a port another socket listens on is refused, while connections of an
  // earlier listener left in TIME_WAIT do not block a reopening (SO_EXCLUSIVEADDRUSE would).
  sockaddr_in sa = ToSockaddr(Endpoint{0, port});
  if (bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetError(error, "bind");
    closesocket(s);
    return false;
  }
  if (listen(s, SOMAXCONN) != 0) {
    SetError(error, "listen");
    closesocket(s);
    return false;
  }
  handle_ = static_cast<std::intptr_t>(s);
  return true;
}

NetStatus TcpListener::Accept(std::uint32_t timeout_ms, TcpSocket &peer) {
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  SOCKET s = accept(S(handle_), nullptr, nullptr);
  if (s == INVALID_SOCKET) {
    // Out of sockets or buffers the listener stays ready: an error, so that the caller pauses.
    const int err = WSAGetLastError();
    return (err == WSAEMFILE || err == WSAENOBUFS) ? NetStatus::kError : NetStatus::kTimeout;
  }
  NoInherit(s);
  NeverBlock(s);  // as the listener, stated once more
  peer.Close();
  peer.handle_ = static_cast<std::intptr_t>(s);
  return NetStatus::kOk;
}

// ---- UdpSocket

bool UdpSocket::Bind(const std::string &address, std::uint16_t port, std::string *error, bool *in_use) {
  Close();
  if (in_use != nullptr) {
    *in_use = false;
  }
  if (!EnsureWinsock()) {
    SetError(error, "WSAStartup");
    return false;
  }
  std::uint32_t a = 0;
  if (!ParseDotted(address, a)) {
    if (error != nullptr) {
      *error = "not an IPv4 address: " + address;
    }
    return false;
  }
  SOCKET s = NewSocket(SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    SetError(error, "socket");
    return false;
  }
  sockaddr_in sa = ToSockaddr(Endpoint{a, port});
  if (bind(s, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
    SetBindError(error, in_use);
    closesocket(s);
    return false;
  }
  // An ICMP "port unreachable" for an earlier datagram must not fail the next receive.
  BOOL report = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  handle_ = static_cast<std::intptr_t>(s);
  return true;
}

bool UdpSocket::SetBroadcast(bool enabled) {
  BOOL on = enabled ? TRUE : FALSE;
  return IsOpen() &&
         setsockopt(S(handle_), SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on) == 0;
}

bool UdpSocket::SendTo(const void *data, std::size_t size, const Endpoint &to) {
  if (!IsOpen() || size > kMaxDatagram) {
    return false;
  }
  sockaddr_in sa = ToSockaddr(to);
  const auto send_once = [&] {
    return sendto(S(handle_), static_cast<const char *>(data), static_cast<int>(size), 0,
                  reinterpret_cast<sockaddr *>(&sa), sizeof sa);
  };
  int n = send_once();
  // A full send buffer: the datagram waits a while for room, once.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK && WaitFor(S(handle_), true, kDatagramRoomMs) > 0) {
    n = send_once();
  }
  return n == static_cast<int>(size);
}

NetStatus UdpSocket::ReceiveFrom(void *buffer, std::size_t capacity, std::uint32_t timeout_ms, std::size_t &got,
                                 Endpoint &from) {
  got = 0;
  NetStatus ready = detail::ReadyToRead(handle_, timeout_ms);
  if (ready != NetStatus::kOk) {
    return ready;
  }
  sockaddr_in sa;
  int len = sizeof sa;
  int cap = capacity > kMaxDatagram ? static_cast<int>(kMaxDatagram) : static_cast<int>(capacity);
  int n = recvfrom(S(handle_), static_cast<char *>(buffer), cap, 0, reinterpret_cast<sockaddr *>(&sa), &len);
  if (n == SOCKET_ERROR) {
    int err = WSAGetLastError();
    if (err == WSAEMSGSIZE) {
      n = cap;  // the datagram was cut to the buffer
    } else {
      return (err == WSAECONNRESET || err == WSAEWOULDBLOCK || err == WSAEINTR) ? NetStatus::kTimeout
                                                                                : NetStatus::kError;
    }
  }
  got = static_cast<std::size_t>(n);
  from.address = ntohl(sa.sin_addr.s_addr);
  from.port = ntohs(sa.sin_port);
  return NetStatus::kOk;
}

}  // namespace zelplat
