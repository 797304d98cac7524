// zeltcp over loopback TCP: throughput against plain sockets, round-trip latency, the cost of
// an idle wait, the memory of a queued frame, and the cost of the protocol file on a send.
// Several instances of the library run in this process (each from a copy of the file), each
// with its own zeltcp.ini.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Ccandllprotocol.h"
#include "Ccandlltypes.h"
#include "Ctcpcanmessage.h"
#include "zelplat/dynlib.h"
#include "zelplat/socket.h"

namespace {

using PF_Ch = int32_t (*)(uint8_t);
using PF_Tx = int32_t (*)(uint8_t, T_ZELCAN_Msg_TX *);
using PF_Rx = int32_t (*)(uint8_t, T_ZELCAN_Msg_RX *);
using PF_RxT = int32_t (*)(uint8_t, int32_t, T_ZELCAN_Msg_RX *);

struct Instance {
  zelplat::DynamicLibrary library;
  PF_Ch init = nullptr, exit = nullptr;
  PF_Tx send = nullptr;
  PF_Rx read = nullptr;
  PF_RxT read_timeout = nullptr;
};

std::uint16_t FreePort() {
  zelplat::TcpListener l;
  l.Listen(0);
  return l.LocalPort();
}

// Loads a copy of the library (by default the one built with the benchmarks) from its own
// folder, with that folder's INI text.
Instance Load(const std::string &name, const std::string &ini, const std::string &library = ZELTCP_DLL_PATH) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zeltcp_bench_" + name);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "zeltcp.ini") << ini;
  const std::filesystem::path lib = dir / "zeltcp.so";
  std::filesystem::copy_file(library, lib, std::filesystem::copy_options::overwrite_existing);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Instance in;
  const bool loaded = in.library.Load(lib.string());
  std::filesystem::current_path(previous);
  if (!loaded) return in;
  in.init = in.library.Find<PF_Ch>("CANext_Init");
  in.exit = in.library.Find<PF_Ch>("CANext_Exit");
  in.send = in.library.Find<PF_Tx>("CANext_Send_Msg");
  in.read = in.library.Find<PF_Rx>("CANext_Read_Msg");
  in.read_timeout = in.library.Find<PF_RxT>("CANext_Read_Msg_Timeout");
  return in;
}

void Unload(Instance &in) {
  if (in.library.Loaded()) {
    in.exit(0);
    in.library.Unload();
  }
}

constexpr int kFrames = 200000;

// One instance listens, the other connects to it; frames from the listening one's sends to
// the other one's reads.
void BM_Throughput_Zeltcp(benchmark::State &state) {
  const std::uint16_t port = FreePort();
  Instance a = Load("a", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                             std::to_string(port) + "\n");
  Instance b = Load("b", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" +
                             std::to_string(port) + "\n");
  if (!a.library.Loaded() || !b.library.Loaded() || a.init(0) != 0 || b.init(0) != 0) {
    state.SkipWithError("cannot open the two instances");
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the listener accepts
  for (auto _ : state) {
    std::thread sender([&] {
      T_ZELCAN_Msg_TX tx{0x123, 0, 8, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
      for (int i = 0; i < kFrames; ++i) {
        tx.u32_ID = static_cast<uint32_t>(i & 0x7FF);
        a.send(0, &tx);
      }
    });
    int got = 0;
    T_ZELCAN_Msg_RX rx;
    while (got < kFrames && b.read_timeout(0, 2000, &rx) == 0) ++got;
    sender.join();
    if (got != kFrames) state.SkipWithError("frames lost");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
  Unload(b);
  Unload(a);
}
BENCHMARK(BM_Throughput_Zeltcp)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same frames over plain sockets: one 15-byte write a frame, the reader cuts 15 bytes.
void BM_Throughput_PlainSockets(benchmark::State &state) {
  zelplat::TcpListener listener;
  listener.Listen(0);
  zelplat::TcpConnection writer;
  writer.Connect("127.0.0.1", listener.LocalPort(), 2000);
  writer.SetNagle(false);
  zelplat::TcpSocket accepted;
  listener.Accept(2000, accepted);
  zelplat::TcpConnection reader(std::move(accepted));
  for (auto _ : state) {
    std::thread sender([&] {
      C_TCPCANMessage m;
      m.u8_Type = 'C';
      uint8_t b[15];
      for (int i = 0; i < kFrames; ++i) {
        m.u32_ID = static_cast<uint32_t>(i & 0x7FF);
        m.GetAsBuffer(b);
        writer.Write(b, 15);
      }
    });
    int got = 0;
    uint8_t b[15];
    C_TCPCANMessage m;
    while (got < kFrames) {
      if (reader.InputSize() < 15 && reader.FillInput(2000) != zelplat::NetStatus::kOk) break;
      while (reader.InputSize() >= 15) {
        reader.TakeInput(b, 15);
        m.SetFromBuffer(b);
        ++got;
      }
    }
    sender.join();
    if (got != kFrames) state.SkipWithError("frames lost");
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_Throughput_PlainSockets)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// Send, echo by a plain peer, read with time-out: median and 99th percentile in microseconds.
void BM_RoundTrip_Zeltcp(benchmark::State &state) {
  const std::uint16_t port = FreePort();
  Instance a = Load("rt", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                              std::to_string(port) + "\n");
  if (!a.library.Loaded() || a.init(0) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  zelplat::TcpConnection echo;
  echo.Connect("127.0.0.1", port, 2000);
  echo.SetNagle(false);
  std::atomic<bool> stop{false};
  std::thread echoer([&] {
    uint8_t b[15];
    while (!stop) {
      if (echo.InputSize() < 15 && echo.FillInput(50) == zelplat::NetStatus::kClosed) break;
      while (echo.InputSize() >= 15) {
        echo.TakeInput(b, 15);
        echo.Write(b, 15);
      }
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::vector<double> us;
  T_ZELCAN_Msg_TX tx{0x100, 0, 8, 0, 0, {}};
  T_ZELCAN_Msg_RX rx;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    a.send(0, &tx);
    if (a.read_timeout(0, 1000, &rx) != 0) {
      state.SkipWithError("no echo");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  stop = true;
  echoer.join();
  if (!us.empty()) {
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
  Unload(a);
}
BENCHMARK(BM_RoundTrip_Zeltcp)->Iterations(5000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A read that waits 1 s on an idle channel: CPU time of the waiting thread.
void BM_IdleWait_Zeltcp(benchmark::State &state) {
  Instance a = Load("idle", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\n");
  if (!a.library.Loaded()) {
    state.SkipWithError("cannot load");
    return;
  }
  double cpu_share = 0.0;
  for (auto _ : state) {
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    const auto t0 = std::chrono::steady_clock::now();
    T_ZELCAN_Msg_RX rx;
    a.read_timeout(0, 1000, &rx);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    const double cpu = (c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9;
    cpu_share = cpu / wall;
  }
  state.counters["cpu_percent_of_core"] = cpu_share * 100.0;
  Unload(a);
}
BENCHMARK(BM_IdleWait_Zeltcp)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// Heap bytes per frame held in the receive queue.
void BM_QueueMemory_PerFrame(benchmark::State &state) {
  constexpr std::size_t kQueued = 1000000;
  double per_frame = 0.0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    {
      C_TCPCANRecvQueue q;
      C_TCPCANMessage m;
      for (std::size_t i = 0; i < kQueued; ++i) q.Append(m);
      per_frame = static_cast<double>(mallinfo2().uordblks - before) / kQueued;
    }
  }
  state.counters["bytes_per_frame"] = per_frame;
}
BENCHMARK(BM_QueueMemory_PerFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

// A host that accepts one connection and drains it.
class SinkHost {
 public:
  SinkHost() {
    listener_.Listen(0);
    thread_ = std::thread([this] {
      zelplat::TcpSocket s;
      if (listener_.Accept(5000, s) != zelplat::NetStatus::kOk) return;
      zelplat::TcpConnection peer(std::move(s));
      std::vector<uint8_t> buffer(65536);
      while (!stop_) {
        const zelplat::NetStatus status = peer.FillInput(50);
        if (status == zelplat::NetStatus::kClosed || status == zelplat::NetStatus::kError) break;
        while (peer.InputSize() > 0) peer.TakeInput(buffer.data(), std::min(buffer.size(), peer.InputSize()));
      }
    });
  }
  ~SinkHost() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t Port() const { return listener_.LocalPort(); }

 private:
  zelplat::TcpListener listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// CANext_Send_Msg of an 8-byte frame to a connected host, with the driver keys given (the
// protocol file on or off); the library from `library`.
void SendMsg(benchmark::State &state, const std::string &name, const std::string &keys,
             const std::string &library = ZELTCP_DLL_PATH) {
  SinkHost host;
  Instance in = Load(name, "[zeltcp]\n" + keys + "[CHANNEL_0]\nTCP_MODE=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" +
                               std::to_string(host.Port()) + "\n", library);
  if (!in.library.Loaded() || in.init(0) != 0) {
    state.SkipWithError("cannot open");
    return;
  }
  T_ZELCAN_Msg_TX tx{0x705, 0, 8, 0, 0, {0x05, 1, 2, 3, 4, 5, 6, 7}};
  for (auto _ : state) {
    if (in.send(0, &tx) != 0) {
      state.SkipWithError("send failed");
      break;
    }
  }
  Unload(in);
  std::error_code ec;
  std::filesystem::remove(std::filesystem::temp_directory_path() / ("zeltcp_bench_" + name) / "zeltcp.txt", ec);
}

void BM_SendMsg_Unlogged(benchmark::State &state) { SendMsg(state, "unlogged", "DEBUG_FILE_CREATE=0\n"); }
void BM_SendMsg_Logged(benchmark::State &state) { SendMsg(state, "logged", "DEBUG_FILE_CREATE=1\n"); }
// With the CANopen interpretation column (a heartbeat text) and relative stamps.
void BM_SendMsgCANopen_Logged(benchmark::State &state) {
  SendMsg(state, "logged_canopen", "DEBUG_FILE_CREATE=1\nDEBUG_FILE_MODE=1\nDEBUG_FILE_TIMESTAMP=2\n");
}
void BM_SendMsgCANopen_Unlogged(benchmark::State &state) {
  SendMsg(state, "unlogged_canopen", "DEBUG_FILE_CREATE=0\nDEBUG_FILE_MODE=1\n");
}
// The same send on another build of the library (ZEL_BENCH_BASELINE_DLL, e.g. one built from
// an older commit), for the unlogged send against the library before the protocol file.
void BM_SendMsg_Baseline(benchmark::State &state) {
  const char *const library = std::getenv("ZEL_BENCH_BASELINE_DLL");
  if (library == nullptr || *library == '\0') {
    state.SkipWithError("ZEL_BENCH_BASELINE_DLL not set");
    return;
  }
  SendMsg(state, "baseline", "", library);
}
BENCHMARK(BM_SendMsg_Unlogged)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsg_Logged)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsgCANopen_Unlogged)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsgCANopen_Logged)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsg_Baseline)->Iterations(200000)->Unit(benchmark::kMicrosecond);

// One logging call with the file off (the check alone) and on (text, stamp and one write).
void LogCall(benchmark::State &state, const bool create) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zeltcp_bench_logcall";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "zeltcp.ini") << "[zeltcp]\nDEBUG_FILE_CREATE=" << (create ? 1 : 0) << "\n";
  {
    C_CANDLLProtocol writer(
        (dir / "zeltcp.ini").string(), "zeltcp", (dir / "zeltcp.txt").string(),
        [](void *) -> uint64_t { return 0; }, nullptr, [](void *) { return std::string(); }, nullptr);
    const T_ZELCAN_Msg_TX tx{0x705, 0, 8, 0, 0, {0x05}};
    for (auto _ : state) {
      writer.LogCANext_Send_Msg(false, 0, tx);
      benchmark::ClobberMemory();
    }
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
void BM_LogCall_FileOff(benchmark::State &state) { LogCall(state, false); }
void BM_LogCall_FileOn(benchmark::State &state) { LogCall(state, true); }
BENCHMARK(BM_LogCall_FileOff);
BENCHMARK(BM_LogCall_FileOn)->Iterations(200000);

}  // namespace
