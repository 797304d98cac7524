// zeltcp's configuration at its bounded maximum: 16 channel sections, each with the longest
// lists a count key may ask for (ranges, TCP hosts, UDP hosts). Goal: a load and a save each
// well below 100 ms (they run while the library is being loaded). The parse alone is measured
// too, to tell the INI file's share of a load from the key table's.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/Ciniparameters.h"
#include "zelplat/inifile.h"

namespace {

constexpr int kChannels = 16;

std::filesystem::path MaximalFile() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zeltcp_bench_maximal.ini";
  std::ofstream out(path, std::ios::binary);
  out << "[zeltcp]\r\nDLL_ERROR_MESSAGES_ENABLED=0\r\n";
  for (int c = 0; c < kChannels; ++c) {
    out << "[CHANNEL_" << c << "]\r\nTCP_MODE=0\r\nTCPDIRECT_CMD_TIMEOUT=1000\r\nTRAVIK_USER=someone\r\n";
    out << "NUM_ID_RANGES=" << hs32_MAX_LIST_ENTRIES << "\r\nNUM_HOSTS=" << hs32_MAX_LIST_ENTRIES
        << "\r\nNUM_UDP_HOSTS=" << hs32_MAX_LIST_ENTRIES << "\r\n";
    for (int k = 1; k <= hs32_MAX_LIST_ENTRIES; ++k) {
      const std::string n = k == 1 ? "" : std::to_string(k);
      out << "ID_LOW" << n << "=0x" << std::hex << k << std::dec << "\r\nID_HIGH" << n << "=0x7FF\r\nID_TYPE" << n
          << "=0\r\nHOST_IP" << n << "=10.0." << k / 256 << "." << k % 256 << "\r\nHOST_PORT" << n << "=" << 5000 + k
          << "\r\nUDP_HOST_IP" << n << "=10.1." << k / 256 << "." << k % 256 << "\r\nUDP_LISTENING_PORT" << n << "="
          << 6000 + k << "\r\n";
    }
  }
  return path;
}

// Reading and parsing the file only, without taking the parameters from it.
void BM_IniParse_Maximal(benchmark::State &state) {
  const std::filesystem::path path = MaximalFile();
  for (auto _ : state) {
    const zelplat::IniFile file(path.string());
    benchmark::DoNotOptimize(file);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_IniParse_Maximal)->Unit(benchmark::kMillisecond);

void BM_IniLoad_Maximal(benchmark::State &state) {
  const std::filesystem::path path = MaximalFile();
  for (auto _ : state) {
    const zelplat::IniFile file(path.string());
    T_IniParameters parameters;
    LoadIniParameters(file, "zeltcp", 1U, parameters);
    if (parameters.c_Channels.size() != static_cast<size_t>(kChannels)) {
      state.SkipWithError("channels missing");
    }
    benchmark::DoNotOptimize(parameters);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_IniLoad_Maximal)->Unit(benchmark::kMillisecond);

// Writing the maximal configuration back over the file it came from.
void BM_IniSave_Maximal(benchmark::State &state) {
  const std::filesystem::path path = MaximalFile();
  T_IniParameters parameters;
  LoadIniParameters(zelplat::IniFile(path.string()), "zeltcp", 1U, parameters);
  for (auto _ : state) {
    zelplat::IniFile file(path.string());
    if (!SaveIniParameters(file, "zeltcp", parameters)) {
      state.SkipWithError("save failed");
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_IniSave_Maximal)->Unit(benchmark::kMillisecond);

}  // namespace
