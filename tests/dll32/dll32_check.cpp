// The shipped 32-bit DLLs as a host program sees them: loaded by file name, every export
// found by its plain name and called with the standard calling convention, the records
// checked byte by byte (with guard bytes behind each), zeltcp over loopback TCP (directly and
// through the fake gateway program) and zelcpc2 against the stand-in cpcwin.dll.
// Usage: dll32_check <zeltcp.dll> <folder of zelcpc2.dll and cpcwin.dll> <fakegateway.exe>
// Prints one line per failed check and a summary; exits 0 when every check passed.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "zelplat/dynlib.h"
#include "zelplat/thread.h"
#include "zeltest/boxwatcher.h"
#include "zeltest/ports.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

int g_checks = 0;
int g_failures = 0;
// Inits of the listening channel that failed on a port taken since it was picked: each showed
// its "Could not init server!" box.
int g_takenPortInits = 0;
bool g_trace = false;  // DLL32_CHECK_TRACE set: each call is named before it is made

void Check(bool ok, const std::string &what) {
  ++g_checks;
  if (!ok) {
    ++g_failures;
    std::printf("FAIL: %s\n", what.c_str());
    std::fflush(stdout);
  }
}

std::string Hex(const std::uint8_t *p, std::size_t n) {
  std::string s;
  char b[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    s += b;
  }
  return s;
}

void CheckBytes(const std::uint8_t *got, const Bytes &expected, const std::string &what) {
  const bool same = std::memcmp(got, expected.data(), expected.size()) == 0;
  Check(same, what + ": got " + Hex(got, expected.size()) + ", expected " + Hex(expected.data(), expected.size()));
}

}  // namespace

// Calls fn with count 4-byte arguments pushed right to left and reports how many bytes of
// arguments the callee removed from the stack (the standard convention: all of them).
extern "C" std::uint32_t zel_call_stdcall(const void *fn, const std::uint32_t *args, std::uint32_t count,
                                          std::uint32_t *removed);
asm(R"(
  .text
  .globl _zel_call_stdcall
_zel_call_stdcall:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 12(%ebp), %esi
  movl 16(%ebp), %ecx
  movl %ecx, %eax
  shll $2, %eax
  movl %esp, %edx
  subl %eax, %edx
  andl $-16, %edx
  addl %eax, %edx
  movl %edx, %esp
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  movl %esp, %edi
  call *8(%ebp)
  movl %esp, %ecx
  subl %edi, %ecx
  movl 20(%ebp), %edx
  movl %ecx, (%edx)
  leal -12(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

namespace {

std::uint32_t P(const void *p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint32_t I(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// A loaded DLL whose exports are called by name.
class Dll {
 public:
  Dll(const std::string &label, const std::string &path) : label_(label) {
    std::string error;
    const bool loaded = library_.Load(path, &error);
    Check(loaded, label_ + ": loading " + path + " failed: " + error);
  }
  Dll(const Dll &) = delete;
  Dll &operator=(const Dll &) = delete;

  bool Loaded() const { return library_.Loaded(); }
  void Unload() { library_.Unload(); }
  // Unloads and loads the library again (it reads its zeltcp.ini anew).
  void Reload(const std::string &path) {
    library_.Unload();
    std::string error;
    const bool loaded = library_.Load(path, &error);
    Check(loaded, label_ + ": loading " + path + " again failed: " + error);
  }
  bool Has(const char *name) const { return library_.Find(name) != nullptr; }

  std::int32_t Call(const char *name, std::initializer_list<std::uint32_t> args) {
    const void *const fn = library_.Find(name);
    if (fn == nullptr) {
      Check(false, label_ + ": no export " + name);
      return INT32_MIN;
    }
    if (g_trace) std::printf("call %s %s\n", label_.c_str(), name);
    std::uint32_t removed = 0;
    const std::uint32_t result = zel_call_stdcall(fn, args.begin(), static_cast<std::uint32_t>(args.size()), &removed);
    Check(removed == 4U * args.size(), label_ + ": " + name + " removed " + std::to_string(removed) +
                                           " argument bytes, expected " + std::to_string(4U * args.size()));
    return static_cast<std::int32_t>(result);
  }
  // Calls name and checks its result.
  void Expect(const char *name, std::initializer_list<std::uint32_t> args, std::int32_t expected) {
    const std::int32_t got = Call(name, args);
    Check(got == expected,
          label_ + ": " + name + " returned " + std::to_string(got) + ", expected " + std::to_string(expected));
  }

 private:
  std::string label_;
  zelplat::DynamicLibrary library_;
};

// A record buffer with guard bytes behind it: a call that writes past the record shows.
class Record {
 public:
  Record(std::size_t size, std::uint8_t fill) : size_(size), bytes_(size + kGuard, fill) {
    for (std::size_t i = 0; i < kGuard; ++i) bytes_[size + i] = kGuardByte;
  }
  std::uint8_t *Data() { return bytes_.data(); }
  std::uint8_t &operator[](std::size_t i) { return bytes_[i]; }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v;
    std::memcpy(&v, &bytes_[at], 4);
    return v;
  }
  std::uint64_t U64(std::size_t at) const {
    std::uint64_t v;
    std::memcpy(&v, &bytes_[at], 8);
    return v;
  }
  std::string Text(std::size_t at) const { return std::string(reinterpret_cast<const char *>(&bytes_[at])); }
  void Set(std::size_t at, const Bytes &b) { std::memcpy(&bytes_[at], b.data(), b.size()); }
  void CheckGuard(const std::string &what) const {
    bool ok = true;
    for (std::size_t i = 0; i < kGuard; ++i) ok = ok && bytes_[size_ + i] == kGuardByte;
    Check(ok, what + ": bytes written behind the " + std::to_string(size_) + "-byte record");
  }
  // The 32-bit words of a status record.
  std::int32_t Word(int i) const { return static_cast<std::int32_t>(U32(static_cast<std::size_t>(i) * 4U)); }

 private:
  static constexpr std::size_t kGuard = 16;
  static constexpr std::uint8_t kGuardByte = 0xC3;
  std::size_t size_;
  Bytes bytes_;
};

// Record sizes of the CAN-DLL interface.
constexpr std::size_t kMsg = 12;     // id u16, length, reserved, 8 data
constexpr std::size_t kExtMsg = 14;  // id u32, length, reserved, 8 data
constexpr std::size_t kTx = 16;      // id u32, xtd, dlc, rtr, reserved, 8 data
constexpr std::size_t kRx = 24;      // the same and a u64 time stamp
constexpr std::size_t kInfo = 52;
constexpr std::size_t kStatus = 64;

Bytes Msg(std::uint16_t id, std::uint8_t length, Bytes data) {
  Bytes b = {static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(id >> 8), length, 0};
  data.resize(8);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
Bytes ExtMsg(std::uint32_t id, std::uint8_t length, Bytes data) {
  Bytes b = {static_cast<std::uint8_t>(id),
             static_cast<std::uint8_t>(id >> 8),
             static_cast<std::uint8_t>(id >> 16),
             static_cast<std::uint8_t>(id >> 24),
             length,
             0};
  data.resize(8);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}
// The 15-byte TCP frame: 'C', id (LE), flags (bit 0 remote, bit 1 extended), dlc, 8 data.
Bytes Wire(std::uint32_t id, std::uint8_t flags, std::uint8_t dlc, std::uint8_t first) {
  Bytes b = {'C',
             static_cast<std::uint8_t>(id),
             static_cast<std::uint8_t>(id >> 8),
             static_cast<std::uint8_t>(id >> 16),
             static_cast<std::uint8_t>(id >> 24),
             flags,
             dlc};
  for (std::uint8_t i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(first + i));
  return b;
}

std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') {
    for (char &c : path) {
      if (c == '/') c = '\\';
    }
    path = "Z:" + path;
  }
  return path;
}

bool WriteFile(const std::string &path, const std::string &text) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

std::string ReadFile(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// ---- loopback sockets (127.0.0.1 only), every wait with a time-out ----

constexpr int kWaitMs = 20000;  // generous: everything runs emulated

SOCKET Listener(std::uint16_t &port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  int len = sizeof a;
  if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(s, 4) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
    Check(false, "loopback listener");
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(a.sin_port);
  return s;
}

bool Readable(SOCKET s, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(s, &set);
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &tv) == 1;
}

SOCKET Accept(SOCKET listener, int ms) {
  return Readable(listener, ms) ? accept(listener, nullptr, nullptr) : INVALID_SOCKET;
}

SOCKET Connect(std::uint16_t port) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (s == INVALID_SOCKET) return s;
  // Without blocking: the connection is awaited by select, with a time-out. (Under the emulated
  // 32-bit Wine a blocking connect, accepted meanwhile by the library's threads, crashes the process.)
  u_long on = 1;
  ioctlsocket(s, FIONBIO, &on);
  if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_SET(s, &writable);
  FD_ZERO(&failed);
  FD_SET(s, &failed);
  timeval tv{kWaitMs / 1000, 0};
  if (select(0, nullptr, &writable, &failed, &tv) != 1 || !FD_ISSET(s, &writable)) {
    closesocket(s);
    return INVALID_SOCKET;
  }
  u_long off = 0;
  ioctlsocket(s, FIONBIO, &off);
  return s;
}

bool Send(SOCKET s, const Bytes &b) {
  return send(s, reinterpret_cast<const char *>(b.data()), static_cast<int>(b.size()), 0) == static_cast<int>(b.size());
}

// Exactly n bytes within ms; empty on failure.
Bytes Read(SOCKET s, std::size_t n, int ms) {
  Bytes out;
  const DWORD end = GetTickCount() + static_cast<DWORD>(ms);
  while (out.size() < n) {
    const int left = static_cast<int>(end - GetTickCount());
    if (left <= 0 || !Readable(s, left)) return {};
    char buf[64];
    const int want = static_cast<int>(std::min<std::size_t>(sizeof buf, n - out.size()));
    const int got = recv(s, buf, want, 0);
    if (got <= 0) return {};
    out.insert(out.end(), buf, buf + got);
  }
  return out;
}

void CheckWire(SOCKET peer, const Bytes &expected, const std::string &what) {
  const Bytes got = Read(peer, 15, kWaitMs);
  Check(got == expected,
        what + ": frame " + Hex(got.data(), got.size()) + ", expected " + Hex(expected.data(), expected.size()));
}

// ---- the gateway: the fake gateway program, a process of its own ----

// Two sessions: "listName" answered with two devices; then a link to device 7 whose first frame
// comes behind the link answer, the client's frames kept until it closes.
const char *const kGatewayLogin =
    "accept\n"
    "await \\r\\n\\r\\n\n"
    "send hello\\r\\n\\r\\n\\r\\n\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\n";
const char *const kGatewaySessions =
    "await listName\\r\\n\n"
    "send 7 Dev A\\r\\n12 Device B\\r\\n\\r\\n->\\s\n"
    "await logout\\r\\n\n"
    "send OK\\r\\n->\\s\n"
    "expect-close 60000\n";
const char *const kGatewayLink =
    "await send 7 connection_request\\r\\n\n"
    "send OK\\r\\n->\\sconnected_to 7\\r\\nC\\x21\\x03\\0\\0\\0\\x08\\x40\\x41\\x42\\x43\\x44\\x45\\x46\\x47\n"
    "frames drain 120000\n";

class FakeGateway {
 public:
  FakeGateway(const std::string &exe, const std::string &folder) : base_(folder + "\\gateway") {
    // A run that was killed leaves its files behind (the folder's name repeats): a stale port
    // file would send the library to a port nobody listens on.
    RemoveFiles();
    if (!WriteFile(base_ + ".script", std::string(kGatewayLogin) + kGatewaySessions + kGatewayLogin + kGatewayLink)) {
      return;
    }
    std::string command = "\"" + exe + "\" --script \"" + base_ + ".script\" --port-file \"" + base_ +
                          ".port\" --received \"" + base_ + ".received\" --events \"" + base_ + ".events\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessA(exe.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &info) == FALSE) {
      return;
    }
    CloseHandle(info.hThread);
    process_ = info.hProcess;
    // Its port, once it listens (a new emulated process takes a while to start).
    for (int i = 0; i < 1200 && port_ == 0; ++i) {
      const std::string text = ReadFile(base_ + ".port");
      if (!text.empty() && text.back() == '\n') {
        port_ = static_cast<std::uint16_t>(std::atoi(text.c_str()));
      } else {
        Sleep(100);
      }
    }
  }
  ~FakeGateway() {
    if (process_ != nullptr) {
      TerminateProcess(process_, 1);
      CloseHandle(process_);
    }
    RemoveFiles();
  }
  FakeGateway(const FakeGateway &) = delete;
  FakeGateway &operator=(const FakeGateway &) = delete;

  std::uint16_t Port() const { return port_; }
  // Waits for the end of its script: true with exit code 0.
  bool Finished() {
    if (process_ == nullptr || WaitForSingleObject(process_, 120000) != WAIT_OBJECT_0) return false;
    DWORD code = 1;
    GetExitCodeProcess(process_, &code);
    CloseHandle(process_);
    process_ = nullptr;
    return code == 0;
  }
  std::string Received() const { return ReadFile(base_ + ".received"); }
  std::string Events() const { return ReadFile(base_ + ".events"); }

 private:
  void RemoveFiles() const {
    for (const char *suffix : {".script", ".port", ".received", ".events"}) DeleteFileA((base_ + suffix).c_str());
  }

  std::string base_;
  HANDLE process_ = nullptr;
  std::uint16_t port_ = 0;
};

// The device-list calls and a gateway link on channel 2.
void RunGateway(Dll &dll, FakeGateway &gateway) {
  std::int32_t count = -5, length = -5;
  dll.Expect("CANtcp_ReadDeviceListFromServer", {2, P(&count), P(&length)}, 0);
  Check(count == 2 && length == 12, "zeltcp CANtcp_ReadDeviceListFromServer: count " + std::to_string(count) +
                                        ", length " + std::to_string(length));
  // Buffers of exactly the reported length, with guard bytes behind them.
  for (const auto &entry : {std::make_pair(0, "7 Dev A"), std::make_pair(1, "12 Device B")}) {
    Record name(12, 0xEE);
    dll.Expect("CANtcp_GetDeviceName", {2, I(entry.first), P(name.Data())}, 0);
    Check(name.Text(0) == entry.second,
          "zeltcp CANtcp_GetDeviceName " + std::to_string(entry.first) + ": " + name.Text(0));
    name.CheckGuard("zeltcp CANtcp_GetDeviceName");
  }
  {
    Record name(12, 0xEE);
    dll.Expect("CANtcp_GetDeviceName", {2, I(2), P(name.Data())}, -1);
    dll.Expect("CANtcp_GetDeviceName", {0, I(0), P(name.Data())}, -1);
    Check(name[0] == 0xEE, "zeltcp CANtcp_GetDeviceName out of range leaves the buffer");
  }
  dll.Expect("CANext_Init", {2}, 0);
  {
    Record rx(kRx, 0xEE);
    dll.Expect("CANext_Read_Msg_Timeout", {2, I(kWaitMs), P(rx.Data())}, 0);
    CheckBytes(rx.Data(), {0x21, 0x03, 0, 0, 0, 8, 0, 0, 0x40, 0x41}, "zeltcp gateway frame behind the link answer");
    Record tx(kTx, 0);
    tx.Set(0, {0x55, 0x05, 0, 0, 0, 1, 0, 0, 0x99});
    dll.Expect("CANext_Send_Msg", {2, P(tx.Data())}, 0);
  }
  // Closing while linked: the connection is closed, no exit frame and no logout are sent.
  dll.Expect("CANext_Exit", {2}, 0);
  Check(gateway.Finished(), "zeltcp gateway: the fake gateway's script ran to its end: " + gateway.Events());
  const std::string received = gateway.Received();
  const std::string sent("C\x55\x05\0\0\0\x01\x99\0\0\0\0\0\0\0", 15);
  const std::size_t link = received.find("send 7 connection_request\r\n");
  Check(received.find("listName\r\nlogout\r\n") != std::string::npos, "zeltcp gateway: device list and logout");
  Check(link != std::string::npos, "zeltcp gateway: link request");
  Check(received.find(sent) != std::string::npos, "zeltcp gateway: our frame on the link");
  Check(link != std::string::npos && received.find("N_E_ddmd_uqxq!!", link) == std::string::npos &&
            received.find("logout", link) == std::string::npos,
        "zeltcp gateway: neither exit frame nor logout after closing the linked channel");
}

// ---- zeltcp ----

const char *const kZeltcpExports[] = {"CAN_Init",
                                      "CAN_Exit",
                                      "CAN_Reset",
                                      "CAN_Bitrate",
                                      "CAN_Read_Msg",
                                      "CAN_Send_Msg",
                                      "CAN_Send_RTR",
                                      "CAN_Read_extMsg",
                                      "CAN_Send_extMsg",
                                      "CAN_Send_extRTR",
                                      "CAN_InterfaceSetup",
                                      "CAN_Status",
                                      "CAN_DLL_Info",
                                      "CAN_Init_One_ID",
                                      "CANext_Init",
                                      "CANext_Exit",
                                      "CANext_Bitrate",
                                      "CANext_Read_Msg",
                                      "CANext_Send_Msg",
                                      "CANext_InterfaceSetup",
                                      "CANext_Status",
                                      "CANext_Init_One_ID",
                                      "CANext_DLL_Info",
                                      "CANext_Get_Num_Channels",
                                      "CANext_Get_System_Time",
                                      "CANext_Read_Msg_Timeout",
                                      "CANtcp_ReadDeviceListFromServer",
                                      "CANtcp_GetDeviceName"};

void CheckZeltcpInfo(Dll &dll, const char *name, std::initializer_list<std::uint32_t> channel) {
  Record info(kInfo, 0x77);
  std::vector<std::uint32_t> args(channel);
  args.push_back(P(info.Data()));
  std::int32_t r = args.size() == 1 ? dll.Call(name, {args[0]}) : dll.Call(name, {args[0], args[1]});
  const std::string what = std::string("zeltcp ") + name;
  Check(r == 0, what + " returned " + std::to_string(r));
  Bytes expected(kInfo, 0);
  expected[0] = 1;
  std::memcpy(&expected[1], "1.00", 5);
  std::memcpy(&expected[6], "???", 4);
  expected[10] = 0x77;  // not written
  std::memcpy(&expected[11], "CAN via TCP", 11);
  std::memcpy(&expected[31], "ZEL", 3);
  expected[51] = 50;
  CheckBytes(info.Data(), expected, what + " record");
  info.CheckGuard(what);
}

// Status words 4 and 9 (bitrate) of an open channel; the words without a value are -1.
void CheckZeltcpStatus(Dll &dll, const char *name, std::initializer_list<std::uint32_t> channel, std::int32_t bitrate) {
  Record st(kStatus, 0x55);
  std::vector<std::uint32_t> args(channel);
  args.push_back(P(st.Data()));
  std::int32_t r = args.size() == 1 ? dll.Call(name, {args[0]}) : dll.Call(name, {args[0], args[1]});
  const std::string what = std::string("zeltcp ") + name;
  Check(r == 0, what + " returned " + std::to_string(r));
  Check(st.Word(4) == 0, what + " word 4 = " + std::to_string(st.Word(4)));
  Check(st.Word(9) == bitrate,
        what + " word 9 = " + std::to_string(st.Word(9)) + ", expected " + std::to_string(bitrate));
  for (int i = 0; i < 16; ++i) {
    if (i != 0 && i != 1 && i != 4 && i != 9) Check(st.Word(i) == -1, what + " word " + std::to_string(i) + " not -1");
  }
  st.CheckGuard(what);
}

void RunZeltcp(const std::string &dllPath, const std::string &gatewayExe, const std::string &folder) {
  std::uint16_t hostPort = 0;
  SOCKET host = Listener(hostPort);         // channel 1 connects here
  FakeGateway gateway(gatewayExe, folder);  // channel 2 logs in here
  Check(gateway.Port() != 0, "zeltcp: the fake gateway started");
  const auto write_ini = [&](std::uint16_t listen_port) {
    const std::string ini =
        "[CHANNEL_0]\r\nTCP_MODE=0\r\nNUM_ID_RANGES=0\r\nTCP_LISTEN_PORT_ENABLED=1\r\nTCP_LISTEN_PORT=" +
        std::to_string(listen_port) +
        "\r\n[CHANNEL_1]\r\nTCP_MODE=0\r\nNUM_ID_RANGES=0\r\nNUM_HOSTS=1\r\nHOST_IP=127.0.0.1\r\nHOST_PORT=" +
        std::to_string(hostPort) +
        "\r\n[CHANNEL_2]\r\nTCP_MODE=1\r\nNUM_ID_RANGES=0\r\nTCP_SERVER_ADDR=127.0.0.1\r\n"
        "TCP_SERVER_PORT=" +
        std::to_string(gateway.Port()) + "\r\nSELECTED_REMOTE_CLIENT_ID=7\r\n";
    Check(WriteFile(folder + "\\zeltcp.ini", ini), "write zeltcp.ini");
  };
  std::uint16_t listenPort = zeltest::FreeTcpPort();
  write_ini(listenPort);

  Dll dll("zeltcp", dllPath);
  if (!dll.Loaded()) return;
  for (const char *name : kZeltcpExports) Check(dll.Has(name), std::string("zeltcp exports ") + name);

  dll.Expect("CANext_Get_Num_Channels", {}, 3);
  CheckZeltcpInfo(dll, "CAN_DLL_Info", {});
  CheckZeltcpInfo(dll, "CANext_DLL_Info", {1});
  {
    Record info(kInfo, 0x77);
    dll.Expect("CANext_DLL_Info", {3, P(info.Data())}, -1);
    CheckBytes(info.Data(), Bytes(kInfo, 0x77), "zeltcp CANext_DLL_Info of channel 3 leaves the record");
  }
  {
    Record t1(8, 0), t2(8, 0);
    dll.Expect("CANext_Get_System_Time", {P(t1.Data())}, 0);
    Sleep(20);
    dll.Expect("CANext_Get_System_Time", {P(t2.Data())}, 0);
    Check(t1.U64(0) != 0 && t2.U64(0) >= t1.U64(0) + 10000U,
          "zeltcp CANext_Get_System_Time: " + std::to_string(t1.U64(0)) + " then " + std::to_string(t2.U64(0)) +
              " (microseconds, 20 ms apart)");
    t2.CheckGuard("zeltcp CANext_Get_System_Time");
  }
  // Null records fail quietly.
  dll.Expect("CAN_Read_Msg", {0}, -1);
  dll.Expect("CANext_Send_Msg", {0, 0}, -1);
  dll.Expect("CANext_Status", {0, 0}, -1);
  dll.Expect("CAN_DLL_Info", {0}, -1);
  dll.Expect("CANext_Get_System_Time", {0}, -1);
  // The setup dialog itself is worked under the 64-bit Wine (zeltcp_setup_gui_tests): under
  // this emulated 32-bit Wine, showing it aborted the process or hung in most runs. Here only
  // the call that shows nothing.
  dll.Expect("CANext_InterfaceSetup", {3}, -1);
  {
    char name[64] = {};
    dll.Expect("CANtcp_GetDeviceName", {0, 0, P(name)}, -1);
    std::int32_t count = 7, length = 7;
    dll.Expect("CANtcp_ReadDeviceListFromServer", {3, P(&count), P(&length)}, -1);
  }
  RunGateway(dll, gateway);

  // Channel 0 listens; our peer connects and gets the frames of the send calls. The library
  // binds the port itself, so nothing holds it for the check: while the init fails and another
  // program holds the port now (it took it since it was picked; the box is answered and
  // counted) the library is loaded again on a new port.
  bool picked = false;
  listenPort = zeltest::OpenOnFreePort(
      [&](std::uint16_t) {
        if (dll.Call("CAN_Init", {}) == 0) return true;
        dll.Unload();  // lets go of the port before it is probed
        return false;
      },
      [&] {
        if (picked) {
          ++g_takenPortInits;
          listenPort = zeltest::FreeTcpPort();
          write_ini(listenPort);
          dll.Reload(dllPath);
        }
        picked = true;
        return listenPort;
      });
  Check(listenPort != 0, "zeltcp: CAN_Init failed on every free port tried");
  SOCKET peer = Connect(listenPort);
  Check(peer != INVALID_SOCKET, "zeltcp: connect to the listening channel");
  if (peer == INVALID_SOCKET) return;
  {
    // The library sends to accepted peers only: probe until this one gets a frame.
    const Bytes probe = Msg(0x7FF, 0, {});
    Record m(kMsg, 0);
    m.Set(0, probe);
    bool accepted = false;
    for (int i = 0; i < 200 && !accepted; ++i) {
      dll.Call("CAN_Send_Msg", {P(m.Data())});
      accepted = !Read(peer, 15, 100).empty();
    }
    Check(accepted, "zeltcp: the listening channel accepted our peer");
    while (!Read(peer, 15, 300).empty()) {
    }
  }
  {
    Record m(kMsg, 0);
    m.Set(0, Msg(0x123, 3, {1, 2, 3, 4, 5, 6, 7, 8}));
    m[3] = 0xFF;  // reserved: ignored
    dll.Expect("CAN_Send_Msg", {P(m.Data())}, 0);
    CheckWire(peer, Wire(0x123, 0, 3, 1), "zeltcp CAN_Send_Msg");
    dll.Expect("CAN_Send_RTR", {P(m.Data())}, 0);
    CheckWire(peer, Wire(0x123, 1, 3, 1), "zeltcp CAN_Send_RTR");
    Record e(kExtMsg, 0);
    e.Set(0, ExtMsg(0x80000123U, 8, {9, 10, 11, 12, 13, 14, 15, 16}));
    dll.Expect("CAN_Send_extMsg", {P(e.Data())}, 0);
    CheckWire(peer, Wire(0x80000123U, 2, 8, 9), "zeltcp CAN_Send_extMsg");
    dll.Expect("CAN_Send_extRTR", {P(e.Data())}, 0);
    CheckWire(peer, Wire(0x80000123U, 3, 8, 9), "zeltcp CAN_Send_extRTR");
    Record tx(kTx, 0);
    tx.Set(0, {0x23, 0x01, 0, 0, 1, 8, 0, 0xEE, 20, 21, 22, 23, 24, 25, 26, 27});
    dll.Expect("CANext_Send_Msg", {0, P(tx.Data())}, 0);
    CheckWire(peer, Wire(0x123, 2, 8, 20), "zeltcp CANext_Send_Msg");
  }
  CheckZeltcpStatus(dll, "CAN_Status", {}, 125);
  CheckZeltcpStatus(dll, "CANext_Status", {0}, 125);

  // The peer's frames, one for each read call.
  Bytes stream;
  for (const Bytes &f : {Wire(0x80000456U, 2, 8, 1), Wire(0x457U, 1, 0, 3), Wire(0x1000458U, 2, 9, 4)}) {
    stream.insert(stream.end(), f.begin(), f.end());
  }
  Check(Send(peer, stream), "zeltcp: peer sends three frames");
  {
    Record rx(kRx, 0xEE);
    dll.Expect("CANext_Read_Msg_Timeout", {0, I(kWaitMs), P(rx.Data())}, 0);
    CheckBytes(rx.Data(), {0x56, 0x04, 0, 0, 1, 8, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
               "zeltcp CANext_Read_Msg_Timeout record");
    Check(rx.U64(16) != 0 && rx.U64(16) != 0xEEEEEEEEEEEEEEEEULL, "zeltcp CANext_Read_Msg_Timeout time stamp");
    rx.CheckGuard("zeltcp CANext_Read_Msg_Timeout");
  }
  {
    Record m(kMsg, 0xEE);
    std::int32_t r = -1;
    for (int i = 0; i < kWaitMs / 10 && r != 0; ++i) {
      r = dll.Call("CAN_Read_Msg", {P(m.Data())});
      if (r != 0) Sleep(10);
    }
    Check(r == 0, "zeltcp CAN_Read_Msg returned " + std::to_string(r));
    CheckBytes(m.Data(), {0x57, 0x04, 0, 0}, "zeltcp CAN_Read_Msg record");
    m.CheckGuard("zeltcp CAN_Read_Msg");
    Record e(kExtMsg, 0xEE);
    r = -1;
    for (int i = 0; i < kWaitMs / 10 && r != 0; ++i) {
      r = dll.Call("CAN_Read_extMsg", {P(e.Data())});
      if (r != 0) Sleep(10);
    }
    Check(r == 0, "zeltcp CAN_Read_extMsg returned " + std::to_string(r));
    CheckBytes(e.Data(), {0x58, 0x04, 0, 0x01, 9, 0, 4, 5, 6, 7, 8, 9, 10, 11}, "zeltcp CAN_Read_extMsg record");
    e.CheckGuard("zeltcp CAN_Read_extMsg");
    Record rx(kRx, 0xEE);
    dll.Expect("CANext_Read_Msg", {0, P(rx.Data())}, -1);
  }
  closesocket(peer);

  // Bitrate changes reopen the channel.
  dll.Expect("CANext_Bitrate", {0, I(500)}, 0);
  CheckZeltcpStatus(dll, "CANext_Status", {0}, 500);
  dll.Expect("CAN_Bitrate", {I(250)}, 0);
  CheckZeltcpStatus(dll, "CAN_Status", {}, 250);
  dll.Expect("CAN_Reset", {}, 0);
  dll.Expect("CAN_Exit", {}, 0);

  // Channel 1 connects to our host; one identifier (29 bits) and a bitrate in one call.
  dll.Expect("CANext_Init_One_ID", {1, I(1000), 0x80000100U}, 0);
  SOCKET hosted = Accept(host, kWaitMs);
  Check(hosted != INVALID_SOCKET, "zeltcp: channel 1 connected to our host");
  if (hosted != INVALID_SOCKET) {
    CheckZeltcpStatus(dll, "CANext_Status", {1}, 1000);
    Record tx(kTx, 0);
    tx.Set(0, {0x00, 0x01, 0, 0, 1, 2, 0, 0, 0xA1, 0xA2});
    dll.Expect("CANext_Send_Msg", {1, P(tx.Data())}, 0);
    CheckWire(hosted, Bytes{'C', 0x00, 0x01, 0, 0, 2, 2, 0xA1, 0xA2, 0, 0, 0, 0, 0, 0},
              "zeltcp CANext_Send_Msg channel 1");
    // As the library itself sends 29-bit frames: the flag marks them, bit 31 stays clear.
    Check(Send(hosted, Wire(0x100U, 2, 1, 0x42)), "zeltcp: host sends a frame");
    Record rx(kRx, 0xEE);
    dll.Expect("CANext_Read_Msg_Timeout", {1, I(kWaitMs), P(rx.Data())}, 0);
    CheckBytes(rx.Data(), {0x00, 0x01, 0, 0, 1, 1, 0, 0, 0x42}, "zeltcp CANext_Read_Msg_Timeout channel 1");
    closesocket(hosted);
  }
  dll.Expect("CANext_Exit", {1}, 0);
  dll.Expect("CAN_Init_One_ID", {I(125), 0x123U}, 0);
  dll.Expect("CAN_Exit", {}, 0);
  dll.Expect("CANext_Init", {0}, 0);
  dll.Expect("CANext_Exit", {0}, 0);
  dll.Unload();
  closesocket(host);
}

// The protocol file of the 32-bit library: 64-bit time values, the interpreted columns and the
// attach and detach lines.
void RunZeltcpProtocolFile(const std::string &dllPath, const std::string &folder) {
  Check(WriteFile(folder + "\\zeltcp.ini",
                  "[zeltcp]\r\nDEBUG_FILE_CREATE=1\r\nDEBUG_FILE_MODE=1\r\n[CHANNEL_0]\r\nTCP_MODE=0\r\n"),
        "write zeltcp.ini with the protocol file on");
  Record time(8, 0);
  {
    Dll dll("zeltcp", dllPath);
    if (!dll.Loaded()) return;
    dll.Expect("CANext_Get_System_Time", {P(time.Data())}, 0);
    Record tx(kTx, 0);
    tx.Set(0, Bytes{0x05, 0x07, 0, 0, 0, 1, 0, 0, 0x05});  // 0x705, 1 byte: a CANopen heartbeat
    dll.Expect("CANext_Send_Msg", {0, P(tx.Data())}, 0);
    dll.Expect("CANext_Init_One_ID", {0, 500, 0x80000123U}, -1);  // no host, no listening socket
  }
  const std::string text = ReadFile(folder + "\\zeltcp.txt");
  const std::string expected[] = {
      "; ZELTCP.DLL V1.00r2; Timestamps: Milliseconds.microseconds from system start\r\n",
      "; DLL_PROCESS_ATTACH\r\n",
      "; CANext_Get_System_Time; TIME: " + std::to_string(time.U64(0)) + "\r\n",
      "; CANext_Send_Msg[CH0]; OK; 0x00000705; 11B; STD; 1; 0x05; ;;;;;;;" + std::string(35, ' ') +
          "HB/Guard  05 : TGL:0 : ST:OPERATIONAL;\r\n",
      "; CANext_InitOneID[CH0]; Bitrate: 500d; ID: 0x80000123; ERROR\r\n",
      "; DLL_PROCESS_DETACH\r\n",
  };
  std::size_t at = 0;
  for (const std::string &line : expected) {
    // Each line: a stamp of ten digits, a point and three digits, then the text.
    const bool ok =
        text.size() >= at + 14 + line.size() && text[at + 10] == '.' && text.compare(at + 14, line.size(), line) == 0;
    Check(ok, "zeltcp protocol file line \"" + line.substr(2, line.size() - 4) + "\" in:\n" + text);
    if (!ok) break;
    at += 14 + line.size();
  }
  Check(at == text.size(), "zeltcp protocol file ends after the detach line");
  DeleteFileA((folder + "\\zeltcp.txt").c_str());
}

// ---- zelcpc2 with the stand-in cpcwin.dll ----

const char *const kZelcpc2Exports[] = {"CAN_Init",     "CAN_Exit",        "CAN_Reset",          "CAN_Bitrate",
                                       "CAN_Read_Msg", "CAN_Read_extMsg", "CAN_Send_Msg",       "CAN_Send_extMsg",
                                       "CAN_Send_RTR", "CAN_Send_extRTR", "CAN_InterfaceSetup", "CAN_DLL_Info",
                                       "CAN_Status",   "CAN_Init_One_ID"};

std::string FakeLog(Dll &fake) {
  const std::int32_t n = fake.Call("FakeCpc_GetLog", {0, 0});
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
  fake.Call("FakeCpc_GetLog", {P(text.data()), I(static_cast<std::int32_t>(text.size()))});
  text.resize(text.size() - 1);
  return text;
}

void RunZelcpc2(const std::string &binFolder, const std::string &folder) {
  const std::string ini = "[ZELCPC2]\r\nCHANNEL=2\r\nBITRATE=250\r\n";
  Check(WriteFile(folder + "\\zelcpc2.ini", ini), "write zelcpc2.ini");
  char win[MAX_PATH];
  const UINT n = GetWindowsDirectoryA(win, MAX_PATH);
  const std::string cpcconf = std::string(win, n) + "\\cpcconf.ini";
  Check(WriteFile(cpcconf, "[CHAN02]\r\nInterfaceType=CPC-USB\r\n"), "write cpcconf.ini");

  // The stand-in first (for its script functions), then the driver beside it.
  Dll fake("cpcwin", binFolder + "\\cpcwin.dll");
  Dll dll("zelcpc2", binFolder + "\\zelcpc2.dll");
  if (!fake.Loaded() || !dll.Loaded()) return;
  for (const char *name : kZelcpc2Exports) Check(dll.Has(name), std::string("zelcpc2 exports ") + name);
  fake.Call("FakeCpc_Reset", {});

  {
    Record st(kStatus, 0x55);
    dll.Expect("CAN_Status", {P(st.Data())}, 0);
    Check(st.Word(9) == 250, "zelcpc2 CAN_Status bitrate word = " + std::to_string(st.Word(9)));
    st.CheckGuard("zelcpc2 CAN_Status");
    Record info(kInfo, 0x77);
    dll.Expect("CAN_DLL_Info", {P(info.Data())}, 0);
    Bytes expected(kInfo, 0);
    expected[0] = 1;
    std::memcpy(&expected[1], "1.05", 5);
    std::memcpy(&expected[6], "???", 4);
    expected[10] = 0x77;  // not written
    std::memcpy(&expected[11], "CPC Dongle", 10);
    expected[51] = 0x77;  // not written
    Bytes got(info.Data(), info.Data() + kInfo);
    std::memset(&got[31], 0, 20);  // the maker's name: checked below
    CheckBytes(got.data(), expected, "zelcpc2 CAN_DLL_Info record");
    Check(!info.Text(31).empty() && info.Text(31).size() < 20 && info[50] == 0, "zelcpc2 CAN_DLL_Info maker name");
    info.CheckGuard("zelcpc2 CAN_DLL_Info");
  }

  dll.Expect("CAN_DLL_Info", {0}, -1);
  dll.Expect("CAN_Send_extRTR", {0}, -1);
  dll.Expect("CAN_Init", {}, 0);
  fake.Expect("FakeCpc_IsOpen", {}, 1);
  std::uint8_t sent[13];
  {
    Record e(kExtMsg, 0);
    e.Set(0, ExtMsg(0x80000456U, 2, {0xAB, 0xCD, 0xEF, 1, 2, 3, 4, 5}));
    dll.Expect("CAN_Send_extMsg", {P(e.Data())}, 0);
    fake.Call("FakeCpc_GetLastSend", {P(sent)});
    CheckBytes(sent, {0x56, 0x04, 0, 0, 2, 0xAB, 0xCD, 0, 0, 0, 0, 0, 0}, "zelcpc2 CAN_Send_extMsg to the vendor");
    Record m(kMsg, 0);
    m.Set(0, Msg(0x12, 1, {7}));
    dll.Expect("CAN_Send_RTR", {P(m.Data())}, 0);
    m.Set(0, Msg(0x34, 2, {1, 2}));
    dll.Expect("CAN_Send_Msg", {P(m.Data())}, 0);
    e.Set(0, ExtMsg(0x80000789U, 0, {}));
    dll.Expect("CAN_Send_extRTR", {P(e.Data())}, 0);
  }
  {
    const std::uint8_t data[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    fake.Call("FakeCpc_QueueMessage", {16, 0x1234567U, 8, P(data)});
    fake.Call("FakeCpc_QueueMessage", {1, 0x321U, 3, P(data)});
    Record e(kExtMsg, 0xEE);
    dll.Expect("CAN_Read_extMsg", {P(e.Data())}, 0);
    CheckBytes(e.Data(), {0x67, 0x45, 0x23, 0x81, 8, 0, 8, 7, 6, 5, 4, 3, 2, 1}, "zelcpc2 CAN_Read_extMsg record");
    e.CheckGuard("zelcpc2 CAN_Read_extMsg");
    Record m(kMsg, 0xEE);
    dll.Expect("CAN_Read_Msg", {P(m.Data())}, 0);
    CheckBytes(m.Data(), {0x21, 0x03, 3, 0, 8, 7, 6}, "zelcpc2 CAN_Read_Msg record");
    m.CheckGuard("zelcpc2 CAN_Read_Msg");
    dll.Expect("CAN_Read_Msg", {P(m.Data())}, -1);
  }
  dll.Expect("CAN_Bitrate", {I(500)}, 0);
  {
    Record st(kStatus, 0x55);
    dll.Expect("CAN_Status", {P(st.Data())}, 0);
    Check(st.Word(9) == 500, "zelcpc2 CAN_Status bitrate word after CAN_Bitrate(500) = " + std::to_string(st.Word(9)));
  }
  dll.Expect("CAN_Exit", {}, 0);
  fake.Expect("FakeCpc_IsOpen", {}, 0);
  const std::string log = FakeLog(fake);
  Check(log.find("CPC_InitLibrary\nCPC_OpenChannel CHAN02\nCPC_GetInitParamsPtr 0\nCPC_CANInit 0 0\n") == 0,
        "zelcpc2 vendor calls: " + log);
  Check(log.find("CPC_SendXMsg 0 0 456 2 ABCD000000000000\nCPC_SendRTR 0 0 12 1 0700000000000000\n") !=
            std::string::npos,
        "zelcpc2 vendor send calls: " + log);

  dll.Expect("CAN_Init_One_ID", {I(500), 0x123U}, 0);
  dll.Expect("CAN_Reset", {}, 0);
  dll.Expect("CAN_Exit", {}, 0);
  // A failing controller initialisation: the vendor code, the channel closed again.
  fake.Call("FakeCpc_SetCANInitResult", {I(-16)});
  dll.Expect("CAN_Init", {}, -16);
  fake.Expect("FakeCpc_IsOpen", {}, 0);

  // The setup dialog: cancelled as soon as it shows (without a display it cannot open).
  zelplat::Thread closer([](zelplat::Thread &self) {  // Resume returns once it runs
    while (!self.StopRequested()) {
      if (HWND h = FindWindowA("#32770", "CAN Setup   zelcpc2.dll  DLL-Version: 1.05r0"); h != nullptr) {
        PostMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      }
      (void)self.SleepUnlessStopped(50);
    }
  });
  Check(closer.Resume(), "the dialog closer's thread started");
  dll.Call("CAN_InterfaceSetup", {0});
  closer.Stop();
  Check(ReadFile(folder + "\\zelcpc2.ini") == ini, "zelcpc2 CAN_InterfaceSetup cancelled leaves zelcpc2.ini");

  dll.Unload();
  fake.Unload();
  DeleteFileA(cpcconf.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) {
    std::printf("usage: dll32_check <zeltcp.dll> <folder of zelcpc2.dll and cpcwin.dll> <fakegateway.exe>\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // every line out at once, also before a crash
  g_trace = GetEnvironmentVariableA("DLL32_CHECK_TRACE", nullptr, 0) > 0;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) {
    std::printf("FAIL: WSAStartup\n");
    return 1;
  }
  // A folder of our own as the current folder: both drivers read their INI files there.
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  const std::string folder = std::string(temp) + "dll32_check_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  SetCurrentDirectoryA(folder.c_str());
  // The drivers' message boxes, found, read and answered as a user would.
  zeltest::BoxWatcher boxes;

  {
    // The checker itself: a standard-convention callee removes its argument, a C one does not.
    std::uint32_t removed = 99;
    const std::uint32_t arg = 1;
    zel_call_stdcall(reinterpret_cast<const void *>(&Sleep), &arg, 1, &removed);
    Check(removed == 4, "the call checker sees Sleep remove " + std::to_string(removed) + " bytes");
    zelplat::DynamicLibrary msvcrt;
    const void *const cAbs = msvcrt.Load("msvcrt.dll") ? msvcrt.Find("abs") : nullptr;
    const std::uint32_t minus = static_cast<std::uint32_t>(-5);
    const std::uint32_t r = cAbs != nullptr ? zel_call_stdcall(cAbs, &minus, 1, &removed) : 0;
    Check(cAbs != nullptr && r == 5 && removed == 0,
          "the call checker sees the C function abs remove " + std::to_string(removed) + " bytes");
  }
  RunZeltcp(WindowsPath(argv[1]), WindowsPath(argv[3]), folder);
  RunZeltcpProtocolFile(WindowsPath(argv[1]), folder);
  std::printf("zeltcp done: %d checks, %d failed\n", g_checks, g_failures);
  std::fflush(stdout);
  const int before = g_checks;
  RunZelcpc2(WindowsPath(argv[2]), folder);
  std::printf("zelcpc2 done: %d checks\n", g_checks - before);
  // The one box of the run: zelcpc2's failed controller initialisation.
  std::string seen;
  int takenPortBoxes = 0;
  for (const std::string &box : boxes.Boxes()) {
    if (box.find("Could not init server!") != std::string::npos && takenPortBoxes < g_takenPortInits) {
      ++takenPortBoxes;
    } else {
      seen += box + "\n";
    }
  }
  Check(seen == "zelcpc2: CPC_ERR_NO_CAN_ACCESS -> the CAN controller could not be accessed\n",
        "message boxes:\n" + seen);

  SetCurrentDirectoryA(temp);
  for (const char *name : {"zeltcp.ini", "zelcpc2.ini"}) DeleteFileA((folder + "\\" + name).c_str());
  RemoveDirectoryA(folder.c_str());
  WSACleanup();
  std::printf("%d checks, %d failed\n", g_checks, g_failures);
  return g_failures == 0 ? 0 : 1;
}
