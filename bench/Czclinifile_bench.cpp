// Load an INI file, change one key and write it back, for files of 256 KB to 4 MB: the time
// must grow linearly with the size (Complexity reports the fitted order).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Czclinifile.h"

using ZELCL::C_ZCLIniFile;

namespace {

// About `bytes` of channel-like sections of 50 keys each, with a comment now and then.
std::string MakeIni(std::size_t bytes) {
  std::string text;
  int section = 0;
  while (text.size() < bytes) {
    text += "; channel " + std::to_string(section) + "\r\n[Channel" + std::to_string(section) + "]\r\n";
    for (int k = 0; k < 50; ++k) {
      if (k % 10 == 0) text += ";about key " + std::to_string(k) + "\r\n";
      text += "PP_KEY_" + std::to_string(k) + "=" + std::to_string(section * 1000 + k) + "\r\n";
    }
    text += "\r\n";
    ++section;
  }
  return text;
}

void BM_IniLoadChangeWriteBack(benchmark::State &state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024u;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("zcl_inibench_" + std::to_string(bytes) + ".ini");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << MakeIni(bytes);
  }
  int value = 0;
  for (auto _ : state) {
    C_ZCLIniFile ini(file.string().c_str());
    ini.WriteInteger("Channel0", "PP_KEY_49", ++value);
    ini.UpdateFile();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
  std::error_code ec;
  std::filesystem::remove(file, ec);
}
BENCHMARK(BM_IniLoadChangeWriteBack)->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
