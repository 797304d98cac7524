// C_ZCLString formatting and concatenation against the same work on std::string with
// snprintf. scripts/bench.sh prints each pair as a ratio (ours / baseline).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "Czclstring.h"

using ZELCL::C_ZCLString;

namespace {

// One protocol-file-like column: identifier, length and eight data bytes.
void BM_Format_ZCLString(benchmark::State &state) {
  unsigned id = 0x123;
  for (auto _ : state) {
    C_ZCLString s;
    s.printf("%08X %u %02X %02X %02X %02X %02X %02X %02X %02X", id++, 8u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u);
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_Format_ZCLString);

void BM_Format_StdString(benchmark::State &state) {
  unsigned id = 0x123;
  for (auto _ : state) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, "%08X %u %02X %02X %02X %02X %02X %02X %02X %02X", id++, 8u, 1u,
                                2u, 3u, 4u, 5u, 6u, 7u, 8u);
    std::string s(buffer, static_cast<std::size_t>(n));
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_Format_StdString);

// A line assembled from ten pieces, each appended.
void BM_Concat_ZCLString(benchmark::State &state) {
  const C_ZCLString piece("CAN_Send_Msg ");
  for (auto _ : state) {
    C_ZCLString s;
    for (int i = 0; i < 10; ++i) s += piece;
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_Concat_ZCLString);

void BM_Concat_StdString(benchmark::State &state) {
  const std::string piece("CAN_Send_Msg ");
  for (auto _ : state) {
    std::string s;
    for (int i = 0; i < 10; ++i) s += piece;
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_Concat_StdString);

// Appending formatted numbers, as the interpreters build their data columns.
void BM_CatPrintf_ZCLString(benchmark::State &state) {
  for (auto _ : state) {
    C_ZCLString s("DATA:");
    for (unsigned i = 0; i < 8; ++i) s.cat_printf(" %02X", i);
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_CatPrintf_ZCLString);

void BM_CatPrintf_StdString(benchmark::State &state) {
  for (auto _ : state) {
    std::string s("DATA:");
    for (unsigned i = 0; i < 8; ++i) {
      char buffer[8];
      const int n = std::snprintf(buffer, sizeof buffer, " %02X", i);
      s.append(buffer, static_cast<std::size_t>(n));
    }
    benchmark::DoNotOptimize(s.c_str());
  }
}
BENCHMARK(BM_CatPrintf_StdString);

}  // namespace
