// zeltcp over loopback TCP: throughput against plain sockets, gateway mode against direct TCP
// through the fake gateway program, round-trip latency, the cost of an idle wait, the memory of a
// queued frame, and the cost of the protocol file on a send. Several instances of the library
// run in this process (each from a copy of the file), each with its own zeltcp.ini.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/Ccandlltypes.h"
#include "frame/Ctcpcanmessage.h"
#include "protocolfile/Ccandllprotocol.h"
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

// CPU time in microseconds of the calling thread and of the whole process.
double ThreadCpuUs() {
  timespec c{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c);
  return static_cast<double>(c.tv_sec) * 1e6 + static_cast<double>(c.tv_nsec) / 1e3;
}
double ProcessCpuUs() {
  timespec c{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c);
  return static_cast<double>(c.tv_sec) * 1e6 + static_cast<double>(c.tv_nsec) / 1e3;
}

// What one pass of kFrames cost: frames per second (0 when frames were lost), the CPU time of
// the whole process and of the sending thread per frame, and the context switches of the whole
// process per 1000 frames.
struct T_PassFigures {
  double f64_Fps = 0.0;
  double f64_CpuUs = 0.0;
  double f64_SendCpuUs = 0.0;
  double f64_SwitchesPerKFrame = 0.0;
};

// The voluntary and involuntary context switches of the whole process so far.
double ContextSwitches() {
  rusage c_Usage{};
  getrusage(RUSAGE_SELF, &c_Usage);
  return static_cast<double>(c_Usage.ru_nvcsw + c_Usage.ru_nivcsw);
}

// Runs pass (which reads kFrames and returns the number read) while one thread sends kFrames
// with send(i); its figures.
template <typename Send, typename Pass>
T_PassFigures MeasurePass(Send send, Pass pass) {
  const double f64_Cpu0 = ProcessCpuUs();
  const double f64_Switches0 = ContextSwitches();
  const auto t0 = std::chrono::steady_clock::now();
  double f64_SendCpuUs = 0.0;
  std::thread sender([&] {
    const double f64_Start = ThreadCpuUs();
    for (int i = 0; i < kFrames; ++i) send(i);
    f64_SendCpuUs = (ThreadCpuUs() - f64_Start) / kFrames;
  });
  const int got = pass();
  sender.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  T_PassFigures c_Figures;
  c_Figures.f64_CpuUs = (ProcessCpuUs() - f64_Cpu0) / kFrames;
  c_Figures.f64_SendCpuUs = f64_SendCpuUs;
  c_Figures.f64_SwitchesPerKFrame = (ContextSwitches() - f64_Switches0) * 1000.0 / kFrames;
  c_Figures.f64_Fps = got == kFrames ? kFrames / seconds : 0.0;
  return c_Figures;
}

// kFrames sent on from's channel 0 by one thread and read on to's by this one, each read waiting
// up to 2 s.
T_PassFigures PassFrames(Instance &from, Instance &to) {
  T_ZELCAN_Msg_TX tx{0x123, 0, 8, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
  return MeasurePass(
      [&](const int i) {
        tx.u32_ID = static_cast<uint32_t>(i & 0x7FF);
        from.send(0, &tx);
      },
      [&] {
        int got = 0;
        T_ZELCAN_Msg_RX rx;
        while (got < kFrames && to.read_timeout(0, 2000, &rx) == 0) ++got;
        return got;
      });
}

// A connected pair of plain sockets, Nagle off on the writing end.
struct PlainLink {
  PlainLink() {
    listener.Listen(0);
    writer.Connect("127.0.0.1", listener.LocalPort(), 2000);
    writer.SetNagle(false);
    zelplat::TcpSocket accepted;
    listener.Accept(2000, accepted);
    reader = std::make_unique<zelplat::TcpConnection>(std::move(accepted));
  }
  // One 15-byte write of frame i.
  void Send(const int i) {
    C_TCPCANMessage m;
    m.u8_Type = 'C';
    m.u32_ID = static_cast<uint32_t>(i & 0x7FF);
    uint8_t b[15];
    m.GetAsBuffer(b);
    writer.Write(b, 15);
  }
  zelplat::TcpListener listener;
  zelplat::TcpConnection writer;
  std::unique_ptr<zelplat::TcpConnection> reader;
};

// The same frames over plain sockets: one 15-byte write a frame by one thread, the reader cuts
// 15 bytes and unpacks each frame.
struct PlainPair {
  T_PassFigures PassFrames() {
    return MeasurePass([this](const int i) { link.Send(i); },
                       [this] {
                         int got = 0;
                         uint8_t b[15];
                         C_TCPCANMessage m;
                         while (got < kFrames) {
                           if (link.reader->InputSize() < 15 && link.reader->FillInput(2000) != zelplat::NetStatus::kOk)
                             break;
                           while (link.reader->InputSize() >= 15) {
                             link.reader->TakeInput(b, 15);
                             m.SetFromBuffer(b);
                             ++got;
                           }
                         }
                         return got;
                       });
  }
  PlainLink link;
};

// Plain sockets in zeltcp's shape: a receive thread cuts the whole frames of what has arrived and
// appends them to a locked queue (one lock take per piece, a signal only to a waiting reader);
// the reader takes one frame per call, waiting on a condition while the queue is empty.
class PlainPipeline {
 public:
  PlainPipeline() {
    receiver_ = std::thread([this] {
      zelplat::TcpConnection &in = *link_.reader;
      while (!stop_ && in.Connected()) {
        (void)in.FillInput(100);
        const std::size_t whole = in.InputSize() / 15;
        if (whole == 0) continue;
        bool wake = false;
        {
          const std::lock_guard<std::mutex> guard(lock_);
          C_TCPCANMessage m;
          for (std::size_t i = 0; i < whole; ++i) {
            m.SetFromBuffer(in.InputData() + i * 15);
            queue_.push_back(m);
          }
          wake = waiting_ > 0;
        }
        if (wake) arrived_.notify_one();
        in.DropInput(whole * 15);
      }
    });
  }
  ~PlainPipeline() {
    stop_ = true;
    receiver_.join();
  }
  T_PassFigures PassFrames() {
    return MeasurePass([this](const int i) { link_.Send(i); },
                       [this] {
                         int got = 0;
                         C_TCPCANMessage m;
                         while (got < kFrames && Take(m, std::chrono::steady_clock::now() + std::chrono::seconds(2)))
                           ++got;
                         return got;
                       });
  }

 private:
  bool Take(C_TCPCANMessage &m, const std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> guard(lock_);
    while (queue_.empty()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ++waiting_;
      (void)arrived_.wait_until(guard, deadline);
      --waiting_;
    }
    m = queue_.front();
    queue_.pop_front();
    return true;
  }

  PlainLink link_;
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<C_TCPCANMessage> queue_;
  int waiting_ = 0;  // guarded by lock_
  std::atomic<bool> stop_{false};
  std::thread receiver_;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The one-minute load average of the machine.
double LoadAverage() {
  double f64_Load = -1.0;
  return getloadavg(&f64_Load, 1) == 1 ? f64_Load : -1.0;
}

// zeltcp against plain sockets and against a plain pipeline of zeltcp's shape, one pass of each
// per iteration, in a fixed order per benchmark (zeltcp first, or plain sockets first and zeltcp
// last), so that each order is reported on its own. zeltcp: one instance listens, the other
// connects to it; frames from the listening one's sends to the other one's reads. Counters: each
// run's ratio zeltcp / plain sockets (run_1 ...) and each side's frames per second per run
// (zeltcp_fps_1, plain_fps_1, pipeline_fps_1 ...); the medians of the ratios, of each side's
// frames per second, of its CPU time per frame (whole process), of its sending thread's CPU time
// per frame and of its context switches per 1000 frames; the load average at the start.
void BM_Throughput_ZeltcpVsPlainSockets(benchmark::State &state, const bool oq_ZeltcpFirst) {
  const double f64_Load = LoadAverage();
  const std::uint16_t port = FreePort();
  Instance a = Load("a", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nTCP_LISTEN_PORT_ENABLED=1\nTCP_LISTEN_PORT=" +
                             std::to_string(port) + "\n");
  Instance b = Load("b", "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" +
                             std::to_string(port) + "\n");
  if (!a.library.Loaded() || !b.library.Loaded() || a.init(0) != 0 || b.init(0) != 0) {
    state.SkipWithError("cannot open the two instances");
    Unload(b);
    Unload(a);
    return;
  }
  // The listening instance sends once it has seen its peer.
  T_ZELCAN_Msg_TX probe{0x7FF, 0, 0, 0, 0, {}};
  T_ZELCAN_Msg_RX rx;
  bool linked = false;
  for (int i = 0; i < 200 && !linked; ++i) {
    linked = a.send(0, &probe) == 0 && b.read_timeout(0, 10, &rx) == 0;
  }
  PlainPair plain;
  PlainPipeline pipeline;
  struct T_Side {
    explicit T_Side(const char *const opcn_Name) : pcn_Name(opcn_Name) {}
    const char *pcn_Name;
    std::vector<double> c_Fps, c_Cpu, c_SendCpu, c_Switches;
    void Add(const T_PassFigures &orc_Pass) {
      c_Fps.push_back(orc_Pass.f64_Fps);
      c_Cpu.push_back(orc_Pass.f64_CpuUs);
      c_SendCpu.push_back(orc_Pass.f64_SendCpuUs);
      c_Switches.push_back(orc_Pass.f64_SwitchesPerKFrame);
    }
  };
  T_Side c_Zeltcp("zeltcp"), c_Plain("plain"), c_Pipeline("pipeline");
  std::vector<double> ratios, pipeline_ratios;
  for (auto _ : state) {
    T_PassFigures z, p, q;
    if (oq_ZeltcpFirst) z = PassFrames(a, b);
    p = plain.PassFrames();
    q = pipeline.PassFrames();
    if (!oq_ZeltcpFirst) z = PassFrames(a, b);
    if (!linked || z.f64_Fps == 0.0 || p.f64_Fps == 0.0 || q.f64_Fps == 0.0) {
      state.SkipWithError("frames lost");
      break;
    }
    c_Zeltcp.Add(z);
    c_Plain.Add(p);
    c_Pipeline.Add(q);
    ratios.push_back(z.f64_Fps / p.f64_Fps);
    pipeline_ratios.push_back(z.f64_Fps / q.f64_Fps);
    const std::string run = std::to_string(ratios.size());
    state.counters["run_" + run] = ratios.back();
    for (const T_Side *pc_Side : {&c_Zeltcp, &c_Plain, &c_Pipeline}) {
      state.counters[std::string(pc_Side->pcn_Name) + "_fps_" + run] = pc_Side->c_Fps.back();
    }
  }
  state.SetItemsProcessed(state.iterations() * 3 * kFrames);
  state.counters["load"] = f64_Load;
  if (!ratios.empty()) {
    state.counters["zeltcp_to_plain"] = Median(ratios);
    state.counters["zeltcp_to_pipeline"] = Median(pipeline_ratios);
    for (const T_Side *pc_Side : {&c_Zeltcp, &c_Plain, &c_Pipeline}) {
      const std::string name = pc_Side->pcn_Name;
      state.counters[name + "_fps"] = Median(pc_Side->c_Fps);
      state.counters[name + "_cpu_us"] = Median(pc_Side->c_Cpu);
      state.counters[name + "_send_cpu_us"] = Median(pc_Side->c_SendCpu);
      state.counters[name + "_switches_per_kframe"] = Median(pc_Side->c_Switches);
    }
  }
  Unload(b);
  Unload(a);
}
BENCHMARK_CAPTURE(BM_Throughput_ZeltcpVsPlainSockets, zeltcp_first, true)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Throughput_ZeltcpVsPlainSockets, plain_first, false)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The fake gateway program, started with a script; it ends when its client closes.
class FakeGateway {
 public:
  FakeGateway(const std::string &name, const std::string &script) {
    dir_ = std::filesystem::temp_directory_path() / ("zeltcp_bench_" + name);
    std::filesystem::create_directories(dir_);
    std::filesystem::remove(dir_ / "port");
    std::ofstream(dir_ / "script") << script;
    const std::string script_path = (dir_ / "script").string(), port_path = (dir_ / "port").string();
    const std::string events_path = (dir_ / "events").string();
    const char *argv[] = {ZELTCP_FAKEGATEWAY_PATH, "--script", script_path.c_str(), "--port-file",
                          port_path.c_str(),       "--events", events_path.c_str(), nullptr};
    if (posix_spawn(&pid_, ZELTCP_FAKEGATEWAY_PATH, nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
      pid_ = -1;
      return;
    }
    for (int i = 0; i < 500 && port_ == 0; ++i) {
      std::ifstream in(dir_ / "port");
      std::string text;
      if (std::getline(in, text) && !in.eof()) {
        port_ = static_cast<std::uint16_t>(std::stoul(text));
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~FakeGateway() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  std::uint16_t Port() const { return port_; }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
};

// The gateway's side of a login and a link to device 17; then every frame comes back.
const char *const kGatewayEcho =
    "accept\nawait \\r\\n\\r\\n\nsend hi\\r\\n\\r\\n\\r\\n\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\nawait \\r\\n\nsend OK\\r\\n->\\s\n"
    "await \\r\\n\nsend OK\\r\\n->\\s\nawait \\r\\n\nsend OK\\r\\n->\\s\n"
    "await connection_request\\r\\n\nsend OK\\r\\n->\\sconnected_to 17\\r\\n\nframes echo 3600000\n";
// The same server's echo without the conversation, for a direct TCP client.
const char *const kDirectEcho = "accept\nframes echo 3600000\n";

// One channel's frames sent by one thread of the host and their echoes read by another; frames
// per second, 0 when frames were lost.
double EchoedFramesPerSecond(Instance &in) { return PassFrames(in, in).f64_Fps; }

// Gateway mode (login, link, supervision, the link's write lock) against a direct TCP client,
// both through the fake gateway program's echo: the two channels take turns within each
// iteration, so that both see the same load of the machine. Counters: the median frames per
// second of each, and their ratio.
void BM_Throughput_GatewayVsDirectTcp(benchmark::State &state) {
  FakeGateway gw_server("gw", kGatewayEcho);
  FakeGateway direct_server("direct", kDirectEcho);
  Instance gw = Load("gwclient",
                     "[CHANNEL_0]\nTCP_MODE=1\nNUM_ID_RANGES=0\nTCP_SERVER_ADDR=127.0.0.1\n"
                     "TCP_SERVER_PORT=" +
                         std::to_string(gw_server.Port()) + "\nSELECTED_REMOTE_CLIENT_ID=17\nTRAVIK_RX_TIMEOUT=0\n");
  Instance direct = Load("directclient",
                         "[CHANNEL_0]\nTCP_MODE=0\nNUM_ID_RANGES=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\n"
                         "HOST_PORT=" +
                             std::to_string(direct_server.Port()) + "\n");
  if (!gw.library.Loaded() || !direct.library.Loaded() || gw.init(0) != 0 || direct.init(0) != 0) {
    state.SkipWithError("cannot open the channels through the fake gateway");
    Unload(gw);
    Unload(direct);
    return;
  }
  std::vector<double> gw_fps, direct_fps;
  for (auto _ : state) {
    direct_fps.push_back(EchoedFramesPerSecond(direct));
    gw_fps.push_back(EchoedFramesPerSecond(gw));
    if (gw_fps.back() == 0.0 || direct_fps.back() == 0.0) {
      state.SkipWithError("frames lost");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * 2 * kFrames);
  if (!gw_fps.empty()) {
    state.counters["gateway_fps"] = Median(gw_fps);
    state.counters["direct_fps"] = Median(direct_fps);
    state.counters["gateway_to_direct"] = Median(gw_fps) / Median(direct_fps);
  }
  Unload(gw);
  Unload(direct);
}
BENCHMARK(BM_Throughput_GatewayVsDirectTcp)->Iterations(7)->UseRealTime()->Unit(benchmark::kMillisecond);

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

// CANext_Send_Msg of an 8-byte frame to a connected host on two instances in turn, one call
// each per iteration, so that both see the same load of the machine: the median time of a call
// on each and the ratio second / first. An instance: its driver keys (the protocol file on or
// off) and the library it is loaded from.
struct SendSide {
  std::string name, keys, library;
};

void SendPair(benchmark::State &state, const SendSide &first, const SendSide &second) {
  SinkHost host_a, host_b;
  const auto ini = [](const SendSide &side, const SinkHost &host) {
    return "[zeltcp]\n" + side.keys +
           "[CHANNEL_0]\nTCP_MODE=0\nNUM_HOSTS=1\nHOST_IP=127.0.0.1\nHOST_PORT=" + std::to_string(host.Port()) + "\n";
  };
  Instance a = Load(first.name, ini(first, host_a), first.library);
  Instance b = Load(second.name, ini(second, host_b), second.library);
  if (!a.library.Loaded() || !b.library.Loaded() || a.init(0) != 0 || b.init(0) != 0) {
    state.SkipWithError("cannot open the two instances");
    Unload(a);
    Unload(b);
    return;
  }
  T_ZELCAN_Msg_TX tx{0x705, 0, 8, 0, 0, {0x05, 1, 2, 3, 4, 5, 6, 7}};
  std::vector<double> us_a, us_b;
  us_a.reserve(state.max_iterations);
  us_b.reserve(state.max_iterations);
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t r_a = a.send(0, &tx);
    const auto t1 = std::chrono::steady_clock::now();
    const int32_t r_b = b.send(0, &tx);
    const auto t2 = std::chrono::steady_clock::now();
    if (r_a != 0 || r_b != 0) {
      state.SkipWithError("send failed");
      break;
    }
    us_a.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    us_b.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  Unload(b);
  Unload(a);
  for (const SendSide *side : {&first, &second}) {
    std::error_code ec;
    std::filesystem::remove(std::filesystem::temp_directory_path() / ("zeltcp_bench_" + side->name) / "zeltcp.txt", ec);
  }
  if (us_a.empty()) return;
  const double m_a = Median(us_a), m_b = Median(us_b);
  state.counters[first.name + "_us"] = m_a;
  state.counters[second.name + "_us"] = m_b;
  state.counters["ratio"] = m_b / m_a;
}

const std::string kUnlogged = "DEBUG_FILE_CREATE=0\n";
const std::string kLogged = "DEBUG_FILE_CREATE=1\n";

void BM_SendMsg_LoggedAgainstUnlogged(benchmark::State &state) {
  SendPair(state, {"unlogged", kUnlogged, ZELTCP_DLL_PATH}, {"logged", kLogged, ZELTCP_DLL_PATH});
}
// With the CANopen interpretation column (a heartbeat text) and relative stamps.
void BM_SendMsg_LoggedAgainstUnloggedCANopen(benchmark::State &state) {
  SendPair(state, {"unlogged", kUnlogged + "DEBUG_FILE_MODE=1\n", ZELTCP_DLL_PATH},
           {"logged", kLogged + "DEBUG_FILE_MODE=1\nDEBUG_FILE_TIMESTAMP=2\n", ZELTCP_DLL_PATH});
}
// The unlogged send against the same send on another build of the library
// (ZEL_BENCH_BASELINE_DLL, e.g. one built from a commit before the protocol file).
void BM_SendMsg_UnloggedAgainstBaseline(benchmark::State &state) {
  const char *const library = std::getenv("ZEL_BENCH_BASELINE_DLL");
  if (library == nullptr || *library == '\0') {
    state.SkipWithError("ZEL_BENCH_BASELINE_DLL not set");
    return;
  }
  SendPair(state, {"baseline", "", library}, {"unlogged", kUnlogged, ZELTCP_DLL_PATH});
}
BENCHMARK(BM_SendMsg_LoggedAgainstUnlogged)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsg_LoggedAgainstUnloggedCANopen)->Iterations(200000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendMsg_UnloggedAgainstBaseline)->Iterations(200000)->Unit(benchmark::kMicrosecond);

// One logging call with the file off (the check alone) and on (text, stamp and one write).
void LogCall(benchmark::State &state, const bool create) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zeltcp_bench_logcall";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "zeltcp.ini") << "[zeltcp]\nDEBUG_FILE_CREATE=" << (create ? 1 : 0) << "\n";
  {
    C_CANDLLProtocol writer((dir / "zeltcp.ini").string(), "zeltcp", (dir / "zeltcp.txt").string(),
                            [](void *) -> uint64_t { return 0; }, nullptr, [](void *) { return std::string(); },
                            nullptr);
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
